// Keeps the display from dimming or locking while the game runs: set once, when the game starts
// (the first scene carries it).
#pragma once

#include "platform/object.h"

class NeverSleep : public pt::Behaviour {
  public:
    void awake() override;
};
