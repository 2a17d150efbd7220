// Something the dog takes by touching it (food, a prop): it goes a few seconds after the dog
// has touched it, food a little later than the rest.
#pragma once

#include "platform/object.h"
#include "platform/physics.h"

class Disable : public pt::Behaviour {
  public:
    bool isFood = false;

    void on_trigger_enter(pt::Collider& other) override;
    static void reflect(pt::TypeBuilder<Disable>& t);
};
