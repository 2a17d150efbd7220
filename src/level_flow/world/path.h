// A marker on the dog's route: when the dog runs through it, it bursts (an optional effect
// is spawned where it stood) and vanishes a moment later.
#pragma once

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/physics.h"

class path : public pt::Behaviour {
  public:
    // Effect template spawned at the marker; none is fine.
    pt::Ref<pt::GameObject> blast;

    void on_trigger_enter(pt::Collider& other) override;
    static void reflect(pt::TypeBuilder<path>& t);
};
