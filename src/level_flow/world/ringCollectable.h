// One ring of a ring task, on the ring's object together with its trigger volume, its sound
// and its mesh. When the dog ("Player") runs through it, it bursts: the blast is spawned
// where the ring is, the sound plays, the ring's mesh (and that of its first child) is
// switched off, onTriger is invoked, the ring's volume is switched off so it counts once,
// and the live RingCounter counts it. Three seconds later the ring stops reacting for good;
// its hidden object stays in the scene. Nothing but the dog sets a ring off.
#pragma once

#include "platform/event_hook.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/physics.h"

class ringCollectable : public pt::Behaviour {
  public:
    // Effect spawned where the ring was passed; may be left empty.
    pt::Ref<pt::GameObject> blast;
    pt::EventHook onTriger;

    void on_trigger_enter(pt::Collider& other) override;
    // The delayed call that retires the ring's behaviour.
    void RemoveCollectable();

    static void reflect(pt::TypeBuilder<ringCollectable>& t);
};
