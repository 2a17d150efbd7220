// Removes its object a set time after its first frame (a spent effect, a passing prop).
#pragma once

#include "platform/object.h"

class SeldDestroy : public pt::Behaviour {
  public:
    float delay = 0;  // seconds of game time

    void start() override;
    static void reflect(pt::TypeBuilder<SeldDestroy>& t);
};
