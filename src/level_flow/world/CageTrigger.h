// The volume around one cage: when the dog ("Player") walks in, the live Cage offers this
// cage (its number in Cage's lists).
#pragma once

#include "platform/object.h"
#include "platform/physics.h"

class CageTrigger : public pt::Behaviour {
  public:
    int cageNo = 0;

    void on_trigger_enter(pt::Collider& other) override;

    static void reflect(pt::TypeBuilder<CageTrigger>& t);
};
