// Camera rigs: the free-look rig that follows the dog, and the spring arm a follow camera
// hangs on so that it never ends up inside a wall.
#pragma once

#include <cstdint>
#include <span>

#include "platform/math.h"
#include "platform/object.h"

namespace pt {

class Camera;

// The free-look camera rig that follows the dog. The game only switches its re-centring:
// while on, the rig turns back behind its target's heading.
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

// How far the corners of a camera's near plane lie from its centre, for the screen's shape as
// it is now: a ball this large around the camera holds all of what it could clip.
float near_plane_reach(const Camera& camera);

// The arm a follow camera hangs on: a path of joints from the followed body (a point inside
// it) out through the pivot to where the camera would rest. Each step the camera stands as far
// along the path as a ball of `radius` gets without touching a solid collider on a layer of the
// mask, so no part of its near plane is ever inside one and nothing solid stands between it
// and the body: it comes in at once when something is in the way, and eases back out, taking
// about `return_time` seconds, once the way is clear. Plain data for the component that owns
// the camera, which calls place() once per camera step.
class SpringArm {
  public:
    float radius = 0.2f;
    float return_time = 0.25f;

    // Where the camera stands this step. `joints` has at least two points; `dt` is the step's
    // game time. The colliders of `body` (the followed one, with what it carries) never stop
    // the arm.
    Vec3 place(std::span<const Vec3> joints, float dt, std::uint32_t mask,
               const GameObject* body = nullptr);
    // How far along the path the camera stood at the last place(), and how far a ball could go.
    float length() const { return length_; }
    float free_length() const { return free_; }
    // Whether the camera stood at the end of the path: nothing was in the way.
    bool at_rest() const { return length_ >= total_; }
    // Forgets where the camera stood: the next place() starts from the farthest free place.
    void reset() { length_ = -1; }

  private:
    float length_ = -1;
    float free_ = 0;
    float total_ = 0;
};

}  // namespace pt
