// Gone the moment the dog touches it: removed at the end of that frame.
#pragma once

#include "platform/object.h"
#include "platform/physics.h"

class diableOnCliision : public pt::Behaviour {
  public:
    void on_trigger_enter(pt::Collider& other) override;
    // No fields: the dog's touch is all it needs.
    static void reflect(pt::TypeBuilder<diableOnCliision>&) {}
};
