// A camera carried by the animal it follows (the quest's dog) at a fixed place behind and above
// it. It hangs on a spring arm from the animal's body to that place, so it comes in at once in
// front of a trunk, a rock or a wall that stands in the way and eases back out when the way is
// clear: its near plane is never inside a solid and the animal is never hidden.
#pragma once

#include <cstdint>

#include "platform/camera_rig.h"
#include "platform/math.h"
#include "platform/object.h"

class CameraArm : public pt::Behaviour {
  public:
    // Height above the carrier's feet of the point inside its body the arm starts from.
    float bodyHeight = 0.5f;
    // The layers the arm is stopped by (all by default; leave out the animals' own).
    int solidLayers = -1;

    void awake() override;
    void late_update() override;
    static void reflect(pt::TypeBuilder<CameraArm>& t);

  private:
    pt::Vec3 rest_{0, 0, 0};  // where the camera stands when nothing is in the way
    pt::SpringArm arm_;
};
