#include "game/camera/CameraManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/device.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/time.h"

namespace {

// Each blend moves this share of the remaining way per second (k * dt, capped at 1).
constexpr float kBlendRate = 5.0f;
// The camera stops at two thirds of the way to whatever is in the way.
constexpr float kPullIn = 1.5f;
constexpr int kProbeSamples = 5;
constexpr float kProbeLength = 1.0f;
// Far clipping distance per megabyte of system memory: phones with little memory draw less of
// the town.
constexpr float kFarClipPerMegabyte = 0.015f;
// A target slower than this (units per second) is standing: the heading stays. One faster
// than a run could ever be was put somewhere else (a respawn, another target): no swing.
constexpr float kFollowMinSpeed = 0.5f;
constexpr float kFollowMaxSpeed = 50.0f;
// The heading follows a target moving up to this far round from straight away from the
// camera, less and less beyond, and not at all once it comes toward the camera.
constexpr float kFollowFullAngle = 90.0f;
constexpr float kFollowNoneAngle = 135.0f;
// The spring arm's ball is this much larger than the near plane's reach.
constexpr float kArmMargin = 0.05f;

// The low bound wins when the range is inside out, so a misconfigured state still gives one
// definite pitch.
float ClampPitch(float value, float low, float high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

}  // namespace

void CameraManager::awake() {
    singelton = this;
    // The rig's own camera: memory decides how far it draws.
    if (auto* own = game_object().get_component_in_children<pt::Camera>())
        own->far_clip = static_cast<float>(pt::device::system_memory_mb()) * kFarClipPerMegabyte;
    FindRig();
}

void CameraManager::FindRig() {
    pt::Camera* main = pt::Camera::main();
    camera_ = main;
    cameraTrans = nullptr;
    if (!main) return;
    if (pt::Transform* holder = main->transform().parent()) cameraTrans = &holder->game_object();
    cameraRest_ = main->transform().local_position();
}

void CameraManager::on_enable() {
    if (!pt::Camera::main()) pt::log::error("There is No Camera Taged as Main Camera");
    // A main camera that came after creation (a scene added later) is taken up now.
    if (!camera_ || !cameraTrans) FindRig();
    pivot = nullptr;
    if (pt::GameObject* holder = cameraTrans.get()) {
        if (pt::Transform* p = holder->transform().parent()) pivot = &p->game_object();
    }
    if (camera_ && (!cameraTrans || !pivot))
        pt::log::error("CameraManager on \"" + game_object().path() + "\": the main camera \"" +
                       camera_->game_object().path() +
                       "\" needs a camera holder and a pivot above it; the camera stays put");

    CameraState built;
    built.id = "defualt";
    built.minAngle = -5;  // a pitch from 5 to 60 degrees
    built.maxAngle = 60;
    if (pt::Camera* cam = camera_.get()) built.cameraFov = cam->field_of_view;
    if (pt::GameObject* holder = cameraTrans.get())
        built.cameraZ = holder->transform().local_position().z;
    built.updateType = UpdateType::PerFrame;
    defualtState = built;
    if (addDefualtAsNormal) {
        // The built state is the one in the list: both carry the new name.
        defualtState.id = "Normal";
        cameraStates.push_back(defualtState);
    }
    activeState = defualtState;
    activeStateID = activeState.id;
    isController = true;
    ChangeState("Normal");
    arm_.reset();
    haveLastTarget_ = false;
}

void CameraManager::update() {
    AtMoment(UpdateType::PerFrame);
}

void CameraManager::late_update() {
    AtMoment(UpdateType::AfterFrame);
}

void CameraManager::fixed_update() {
    AtMoment(UpdateType::PhysicsStep);
}

void CameraManager::AtMoment(UpdateType moment) {
    // Whatever the state, a target that has gone (the dog swapped for another actor) hands
    // the camera back to the dog from this moment on.
    pt::GameObject* current = target.get();
    if (!current || !current->active_in_hierarchy()) target = pt::find_with_tag("Player");
    if (activeState.updateType == moment) CameraStep();
}

void CameraManager::CameraStep() {
    // Nothing to follow (no active target and no dog in the scene), or no rig to move: the
    // camera stays where it is until there is.
    pt::GameObject* followed = target.get();
    pt::GameObject* pivotObject = pivot.get();
    pt::GameObject* holderObject = cameraTrans.get();
    if (!followed || !pivotObject || !holderObject) return;
    pt::Transform& pivotTransform = pivotObject->transform();
    pt::Transform& holder = holderObject->transform();
    pt::Transform& rig = transform();
    const float dt = pt::time::delta();

    const pt::Transform& followedTransform = followed->transform();
    targetPosition = followedTransform.position() + targetPosOffset;
    if (isSmoothFollow) {
        pt::Vec3 heading = followedTransform.forward();
        heading.y = 0;
        const float length = glm::length(heading);
        // A target looking straight up or down leaves only rounding noise in the plane, which
        // would give a heading at random: that counts as no heading.
        heading = length > 1e-6f ? heading / length : pt::Vec3(0, 0, 1);
        pivotTransform.set_local_rotation(pt::euler(pt::Vec3(10, 0, 0)));
        rig.set_position(followedTransform.position());
        rig.set_rotation(pt::slerp(rig.rotation(), pt::look_rotation(heading, pt::Vec3(0, 1, 0)),
                                   kBlendRate * dt));
    } else {
        Follow(dt);
        if (!holdCamera) FreeRotation(pivotTransform, dt);
    }
    Framing(pivotTransform, holder, dt);
    HangCamera(pivotTransform, holder, dt);
}

void CameraManager::Follow(float dt) {
    pt::Transform& rig = transform();
    const float c = std::clamp(moveSpeed * dt, 0.0f, 1.0f);
    rig.set_position(rig.position() + (targetPosition - rig.position()) * c);
}

void CameraManager::TakeLookInput(float dt) {
    // A frame's turn is taken once, however many camera steps the frame has.
    const auto frame = static_cast<std::uint64_t>(pt::time::frame_count()) + 1;
    pt::Vec2 look(0, 0);
    if (lookFrame_ != frame) {
        lookFrame_ = frame;
        look = pt::input::look();
    }
    x = look.x;
    y = look.y;
    sinceLook_ = x != 0 || y != 0 ? 0 : sinceLook_ + dt;
}

void CameraManager::FollowBehind(float dt) {
    const pt::Vec3 moved(targetPosition.x - lastTargetPosition_.x, 0,
                         targetPosition.z - lastTargetPosition_.z);
    const bool measured = haveLastTarget_;
    lastTargetPosition_ = targetPosition;
    haveLastTarget_ = true;
    // The player looking round is left alone for a while.
    if (!measured || followLag <= 0 || !(dt > 0) || sinceLook_ < followPause) return;
    const float speed = glm::length(moved) / dt;
    if (speed < kFollowMinSpeed || speed > kFollowMaxSpeed) return;
    const float heading = glm::degrees(std::atan2(moved.x, moved.z));
    const float turn = pt::delta_angle(lookAngle, heading);
    const float away = std::abs(turn);
    // A target walking toward the camera is watched coming, not turned round behind.
    const float weight =
        away <= kFollowFullAngle
            ? 1.0f
            : std::max(0.0f, (kFollowNoneAngle - away) / (kFollowNoneAngle - kFollowFullAngle));
    lookAngle += turn * weight * (1 - std::exp(-dt / followLag));
}

void CameraManager::HangCamera(const pt::Transform& pivotTransform, const pt::Transform& holder,
                               float dt) {
    pt::Camera* cam = camera_.get();
    const pt::GameObject* followed = target.get();
    if (!cam || !followed || cam->transform().parent() != &holder) return;
    arm_.radius = pt::near_plane_reach(*cam) + kArmMargin;
    const pt::Vec3 body = followed->transform().position() + pt::Vec3(0, armBase, 0);
    const pt::Vec3 joints[3] = {body, pivotTransform.position(),
                                holder.transform_point(cameraRest_)};
    const pt::Vec3 at = arm_.place(joints, dt, static_cast<std::uint32_t>(ignoreLayers), followed);
    pt::Transform& t = cam->transform();
    if (arm_.at_rest()) {
        if (t.local_position() != cameraRest_) t.set_local_position(cameraRest_);
    } else {
        t.set_position(at);
    }
}

void CameraManager::FreeRotation(pt::Transform& pivotTransform, float dt) {
    TakeLookInput(dt);
    const float s = isController ? turnSpeedController : turnSpeed;
    if (turnSmooth > 0) {
        smoothX = pt::smooth_damp(smoothX, x, smoothXvelocity, turnSmooth, dt);
        smoothY = pt::smooth_damp(smoothY, y, smoothYvelocity, turnSmooth, dt);
    } else {
        smoothX = x;
        smoothY = y;
    }
    lookAngle += smoothX * s;
    FollowBehind(dt);
    if (lookAngle > 360 || lookAngle < -360) lookAngle = 0;
    pt::Transform& rig = transform();
    rig.set_rotation(
        pt::slerp(rig.rotation(), pt::euler(pt::Vec3(0, lookAngle, 0)), kBlendRate * dt));
    tiltAngle -= smoothY * s;
    tiltAngle = ClampPitch(tiltAngle, -activeState.minAngle, activeState.maxAngle);
    pivotTransform.set_local_rotation(pt::euler(pt::Vec3(tiltAngle, 0, 0)));
}

void CameraManager::Framing(pt::Transform& pivotTransform, pt::Transform& holder, float dt) {
    const float c = kBlendRate * dt;
    const CameraState& positionSource = activeState.useDefualtPosition ? defualtState : activeState;
    const CameraState& zSource = activeState.useDefualtCameraZ ? defualtState : activeState;
    const CameraState& fovSource = activeState.useDefualtFov ? defualtState : activeState;

    pivotTransform.set_local_position(
        pt::lerp(pivotTransform.local_position(), positionSource.pivotPosition, c));

    const float actualZ = CollisionTest(pivotTransform, holder, zSource.cameraZ);
    pt::Vec3 local = holder.local_position();
    local.z = pt::lerp(local.z, actualZ, c);
    holder.set_local_position(local);

    // A field of view under one degree is no view at all; two is the narrowest a state gets.
    float fov = fovSource.cameraFov;
    if (fov < 1) fov = 2;
    if (pt::Camera* cam = camera_.get()) cam->field_of_view = pt::lerp(cam->field_of_view, fov, c);
}

float CameraManager::CollisionTest(const pt::Transform& pivotTransform, const pt::Transform& holder,
                                   float targetZ) const {
    const auto mask = static_cast<std::uint32_t>(ignoreLayers);
    const pt::Vec3 origin = pivotTransform.position();
    const pt::Vec3 back = -pivotTransform.forward();
    const float length = std::abs(targetZ);
    pt::physics::RaycastHit hit;

    if (pt::physics::raycast(origin, back, length, hit, mask))
        return -glm::distance(origin, hit.point) / kPullIn;

    // The line of sight is clear; now look for walls just beside it, so the camera does not
    // end up half inside one. The farthest sample with anything near it decides.
    float actualZ = targetZ;
    const float step = 0.25f * length;
    const pt::Vec3 right = holder.right();
    const pt::Vec3 up = holder.up();
    const pt::Vec3 probes[4] = {right, -right, up, -up};
    for (int i = 0; i < kProbeSamples; ++i) {
        const float along = static_cast<float>(i) * step;
        const pt::Vec3 sample = origin + back * along;
        for (const pt::Vec3& direction : probes)
            if (pt::physics::raycast(sample, direction, kProbeLength, hit, mask))
                actualZ = -along / kPullIn;
    }
    return actualZ;
}

void CameraManager::MainCameraON() {
    l_CamButton->set_active(true);
    m_CamButton->set_active(false);
    target = main_Target;
}

void CameraManager::LeftCameraON() {
    l_CamButton->set_active(false);
    r_CamButton->set_active(true);
    target = left_Target;
}

void CameraManager::RightCameraON() {
    m_CamButton->set_active(true);
    r_CamButton->set_active(false);
    target = right_Target;
}

void CameraManager::ChangeState(const std::string& id) {
    if (activeState.id == id) return;
    for (const CameraState& state : cameraStates) {
        if (state.id == id) {
            activeState = state;
            activeStateID = state.id;
            return;
        }
    }
}

void CameraManager::ChangeState(const std::string& id, bool /*doSmoothCam*/) {
    ChangeState(id);
}

void CameraManager::ChangeState(const std::string& id, bool /*doSmoothCam*/, bool iscontroller) {
    isController = iscontroller;
    ChangeState(id);
}

void CameraManager::reflect(pt::TypeBuilder<CameraManager>& t) {
    t.field("holdCamera", &CameraManager::holdCamera)
        .field("addDefualtAsNormal", &CameraManager::addDefualtAsNormal)
        .field("target", &CameraManager::target)
        .field("main_Target", &CameraManager::main_Target)
        .field("left_Target", &CameraManager::left_Target)
        .field("right_Target", &CameraManager::right_Target)
        .field("activeStateID", &CameraManager::activeStateID)
        .field("moveSpeed", &CameraManager::moveSpeed)
        .field("turnSpeed", &CameraManager::turnSpeed)
        .field("turnSpeedController", &CameraManager::turnSpeedController)
        .field("turnSmooth", &CameraManager::turnSmooth)
        .field("isController", &CameraManager::isController)
        .field("isSmoothFollow", &CameraManager::isSmoothFollow)
        .field("l_CamButton", &CameraManager::l_CamButton)
        .field("r_CamButton", &CameraManager::r_CamButton)
        .field("m_CamButton", &CameraManager::m_CamButton)
        .field("ignoreLayers", &CameraManager::ignoreLayers)
        .field("targetPosOffset", &CameraManager::targetPosOffset)
        .field("targetPosition", &CameraManager::targetPosition)
        .field("x", &CameraManager::x)
        .field("y", &CameraManager::y)
        .field("lookAngle", &CameraManager::lookAngle)
        .field("tiltAngle", &CameraManager::tiltAngle)
        .field("followLag", &CameraManager::followLag)
        .field("followPause", &CameraManager::followPause)
        .field("armBase", &CameraManager::armBase)
        .field("cameraStates", &CameraManager::cameraStates)
        .op("MainCameraON", &CameraManager::MainCameraON)
        .op("LeftCameraON", &CameraManager::LeftCameraON)
        .op("RightCameraON", &CameraManager::RightCameraON)
        .op("ChangeState",
            static_cast<void (CameraManager::*)(const std::string&)>(&CameraManager::ChangeState))
        .op("ChangeState", static_cast<void (CameraManager::*)(const std::string&, bool)>(
                               &CameraManager::ChangeState))
        .op("ChangeState", static_cast<void (CameraManager::*)(const std::string&, bool, bool)>(
                               &CameraManager::ChangeState));
}
