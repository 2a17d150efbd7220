#include "game/camera/CameraArm.h"

#include "platform/render.h"
#include "platform/time.h"
#include "platform/transform.h"

namespace {
constexpr float kArmMargin = 0.05f;  // the ball is this much larger than the near plane
}

void CameraArm::awake() {
    rest_ = transform().local_position();
}

void CameraArm::late_update() {
    pt::Transform* carrier = transform().parent();
    const auto* cam = game_object().get_component<pt::Camera>();
    if (!carrier || !cam) return;
    arm_.radius = pt::near_plane_reach(*cam) + kArmMargin;
    // From inside the body straight up to the camera's height, then back to its place, so the
    // ground behind a low camera does not pull it in.
    const pt::Vec3 joints[3] = {carrier->transform_point(pt::Vec3(0, bodyHeight, 0)),
                                carrier->transform_point(pt::Vec3(0, rest_.y, 0)),
                                carrier->transform_point(rest_)};
    const pt::Vec3 at =
        arm_.place(joints, pt::time::delta(), static_cast<std::uint32_t>(solidLayers),
                   &carrier->game_object());
    if (arm_.at_rest()) {
        if (transform().local_position() != rest_) transform().set_local_position(rest_);
    } else {
        transform().set_position(at);
    }
}

void CameraArm::reflect(pt::TypeBuilder<CameraArm>& t) {
    t.field("bodyHeight", &CameraArm::bodyHeight).field("solidLayers", &CameraArm::solidLayers);
}
