#include "platform/camera_rig.h"

#include <algorithm>
#include <cmath>

#include "platform/physics.h"
#include "platform/render.h"
#include "platform/time.h"

namespace pt {
namespace {

// An angle in [0, 360).
float wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    return d >= 360.0f ? 0.0f : d;
}

// The gap the camera keeps to what stopped the ball, so that rounding never puts it a hair
// inside.
constexpr float skin = 0.02f;
// The slowest the camera eases back out, in units per second.
constexpr float min_return_speed = 1.0f;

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

float near_plane_reach(const Camera& camera) {
    const float w = static_cast<float>(std::max(screen::width(), 1));
    const float h = static_cast<float>(std::max(screen::height(), 1));
    // As the renderer makes its projection: the same limits on the field of view and the clip.
    const float fov = std::clamp(camera.field_of_view, 1.0f, 179.0f);
    const float near_clip = std::max(camera.near_clip, 0.001f);
    const float up = std::tan(glm::radians(fov) / 2);
    const float aspect = w / h;
    return near_clip * std::sqrt(1 + up * up * (1 + aspect * aspect));
}

Vec3 SpringArm::place(std::span<const Vec3> joints, float dt, std::uint32_t mask,
                      const GameObject* body) {
    if (joints.empty()) return Vec3(0);
    // How far a ball gets along the path, leg by leg, and how long the path is.
    float total = 0;
    free_ = -1;
    for (std::size_t i = 0; i + 1 < joints.size(); ++i) {
        const Vec3 leg = joints[i + 1] - joints[i];
        const float length = glm::length(leg);
        if (!(length > 1e-5f)) continue;
        physics::RaycastHit hit;
        if (free_ < 0 && radius > 0 &&
            physics::sphere_cast(joints[i], radius, leg, length, hit, mask, body))
            free_ = total + std::max(0.0f, hit.distance - skin);
        total += length;
    }
    if (free_ < 0) free_ = total;
    total_ = total;

    // In at once, out gently: the camera never stands beyond the free place.
    if (length_ < 0 || length_ > free_) {
        length_ = free_;
    } else if (length_ < free_) {
        // Most of the way in about return_time, and never slower than a walk at the end, so
        // it does come to rest.
        const float step = std::max(dt, 0.0f);
        const float k = return_time > 0 ? 1 - std::exp(-step / return_time) : 1;
        length_ =
            std::min(free_, length_ + std::max((free_ - length_) * k, min_return_speed * step));
    }

    // The point that far along the path.
    float left = length_;
    for (std::size_t i = 0; i + 1 < joints.size(); ++i) {
        const Vec3 leg = joints[i + 1] - joints[i];
        const float length = glm::length(leg);
        if (!(length > 1e-5f)) continue;
        if (left < length) return joints[i] + leg * (left / length);
        left -= length;
    }
    return joints.back();
}

}  // namespace pt
