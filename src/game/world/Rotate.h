// A prop that spins about its own axes in real time, so it keeps turning while the game is
// paused or slowed (menu and pause-screen decorations), until it is stopped for good.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

class Rotate : public pt::Behaviour {
  public:
    // Degrees per second per unit of speed, about the object's own X, Y and Z.
    pt::Vec3 rot{0, 0, 0};
    float speed = 0;

    void update() override;
    // Stops the spinning for the rest of the object's life.
    void StopRotation() { stopped = true; }
    static void reflect(pt::TypeBuilder<Rotate>& t);

  private:
    bool stopped = false;
};
