// The free-look camera rig that follows the dog. The game only switches its re-centring:
// while on, the rig turns back behind its target's heading.
#pragma once

#include "platform/object.h"

namespace pt {

class FreeLookRig : public Behaviour {
  public:
    bool recentering = false;
    Ref<GameObject> follow;
    float recenter_speed = 90;  // degrees per second of game time

    // The rig's heading around its target, degrees in [0, 360) once it has turned.
    float yaw() const { return yaw_; }
    void set_yaw(float degrees) { yaw_ = degrees; }
    // While re-centring, turns the yaw the short way toward the follow target's heading (the
    // direction its forward points, seen from above), at recenter_speed.
    void late_update() override;
    static void reflect(TypeBuilder<FreeLookRig>& t);

  private:
    float yaw_ = 0;
};

}  // namespace pt
