// A prop that turns about its own vertical axis in game time: it slows down with the game
// and all but stops while it is paused.
#pragma once

#include "platform/object.h"

class Rotator : public pt::Behaviour {
  public:
    float speed = 0;  // degrees per second of game time

    void update() override;
    static void reflect(pt::TypeBuilder<Rotator>& t);
};
