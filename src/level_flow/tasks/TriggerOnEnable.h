// Fires a hook a fixed time after its object's first frame, so a task's objects can start a
// timeline, switch an actor or advance the task list on their own. Once per object
// lifetime: showing the object again later does not repeat it.
#pragma once

#include "platform/event_hook.h"
#include "platform/object.h"

class TriggerOnEnable : public pt::Behaviour {
  public:
    // The relay is armed; when clear it never fires.
    bool isWork = true;
    // Whole seconds of game time after the first frame.
    int delay = 0;
    pt::EventHook playOnStart;

    void start() override;
    // The delayed call.
    void DelayTrigger();

    static void reflect(pt::TypeBuilder<TriggerOnEnable>& t);
};
