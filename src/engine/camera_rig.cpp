#include "platform/camera_rig.h"

#include <cmath>

#include "platform/time.h"

namespace pt {
namespace {

// An angle in [0, 360).
float wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    return d >= 360.0f ? 0.0f : d;
}

}  // namespace

void FreeLookRig::late_update() {
    if (!recentering) return;
    GameObject* target = follow.get();  // no target: nothing to turn behind
    if (!target) return;
    const Vec3 forward = target->transform().forward();
    // A target looking straight up or down has no heading to turn to.
    if (std::abs(forward.x) < 1e-6f && std::abs(forward.z) < 1e-6f) return;
    const float heading = glm::degrees(std::atan2(forward.x, forward.z));
    // The short way round: the difference in (-180, 180].
    float difference = wrap360(heading - yaw_);
    if (difference > 180.0f) difference -= 360.0f;
    const float speed = recenter_speed > 0 ? recenter_speed : 0.0f;
    const float step = speed * time::delta();
    if (std::abs(difference) <= step) {
        yaw_ = wrap360(heading);
    } else {
        yaw_ = wrap360(yaw_ + (difference > 0 ? step : -step));
    }
}

void FreeLookRig::reflect(TypeBuilder<FreeLookRig>& t) {
    t.field("recentering", &FreeLookRig::recentering)
        .field("follow", &FreeLookRig::follow)
        .field("recenter_speed", &FreeLookRig::recenter_speed);
}

}  // namespace pt
