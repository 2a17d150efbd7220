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

    float yaw() const { return yaw_; }
    void set_yaw(float degrees) { yaw_ = degrees; }
    void late_update() override;
    static void reflect(TypeBuilder<FreeLookRig>& t);

private:
    float yaw_ = 0;
};

}  // namespace pt
