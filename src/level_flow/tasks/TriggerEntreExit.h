// Enter and exit hooks for a volume: when an object of the target kind enters, onTriggerEntre
// is invoked (while isEntrework is set); when it leaves, onTriggerExit (while isExitwork is
// set). Objects of other kinds are ignored. Unlike Targets it stays armed and fires on every
// arrival and departure.
#pragma once

#include "level_flow/tasks/Tags.h"
#include "platform/event_hook.h"
#include "platform/object.h"
#include "platform/physics.h"

class TriggerEntreExit : public pt::Behaviour {
  public:
    Tags targetTag = Tags::Player;
    bool isEntrework = true;
    bool isExitwork = true;
    pt::EventHook onTriggerEntre;
    pt::EventHook onTriggerExit;

    void on_trigger_enter(pt::Collider& other) override;
    void on_trigger_exit(pt::Collider& other) override;

    static void reflect(pt::TypeBuilder<TriggerEntreExit>& t);
};
