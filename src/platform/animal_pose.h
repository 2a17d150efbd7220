// An animal's body in motion, worked out every frame from what its animal controller is doing
// and how fast it goes: the pose its skinned mesh is drawn in. It only reads the controller
// (and, for an animal moved by something else, its animator's flags and how far it moved),
// never changes it.
//
// - Walking and running: each leg steps in turn (a four-beat walk, a trot when running), its
//   foot set down and kept still on the ground while the body passes over it, so the stride
//   follows the ground speed and the feet do not slide; the body bobs with the steps.
// - Standing: breathing, a glance round now and then, the tail wagging (faster when moving).
// - The head turns toward `look_at` (or the nearest marked object) when it is near and ahead,
//   else glances round.
// - Jumping (in the air): the legs tucked in; sitting: the hind legs folded under a lowered
//   rump; an attack: the head drawn back, then snapping forward, over the attack's length.
// - An animal moved by something else (an enemy on a navigation agent, without a controller)
//   winds up and lunges over and over while its animator's "Shoot" is on: a crouch back, then
//   the strike.
// - Death (the controller's animal is dead, or the animator's "Die" was fired): it falls onto
//   its side with its legs stiff, and `on_fallen` is invoked once when it lies still.
// - A bird (a skeleton with wings) flaps while it flies, its legs tucked up, and sits with its
//   wings folded, now and then stretching them.
//
// Bones it looks for, by name (others are left at rest): hips, chest, head, tail1, tail2,
// leg_fl / shin_fl, leg_fr, leg_bl, leg_br and their shins, or for a bird wing_l, wing_r,
// leg_l / shin_l, leg_r / shin_r. Each shin's foot is the point on the ground right below it
// in the rest pose.
#pragma once

#include <array>

#include "platform/event_hook.h"
#include "platform/math.h"
#include "platform/object.h"

namespace pt {

class AnimalController;
class Animator;
class SkinnedMeshRenderer;
struct Skeleton;

class AnimalPose : public Behaviour {
  public:
    // The body posed; empty: the first skinned renderer among its object's children.
    Ref<SkinnedMeshRenderer> body;
    // The controller read; empty: the one on its object, if any.
    Ref<AnimalController> controller;
    // What the head turns toward while it is within `look_range` and ahead.
    Ref<GameObject> look_at;
    // With no `look_at`: the head turns toward the nearest object the marker HUD marks (the
    // place or thing the player is sent to), when one is within `look_range`.
    bool look_at_markers = false;
    float look_range = 8.0f;
    // Metres covered by one cycle of steps at a walk (in the mesh's own size); 0: worked out
    // from the legs' length. Running lengthens it.
    float stride = 0.0f;
    // Invoked once when a death's fall has ended: the animal lies still.
    EventHook on_fallen;

    void set_look_at(GameObject* target) { look_at = target; }

    // Where a foot is in the world (legs: 0 front left, 1 front right, 2 back left, 3 back
    // right; a bird has 0 and 1), and whether it is planted on the ground right now.
    Vec3 foot(int leg);
    bool planted(int leg) const;
    // How far the gait has gone, in cycles of steps.
    float gait_phase() const { return phase_; }
    bool fallen() const { return fallen_; }

    void on_enable() override;
    void late_update() override;
    static void reflect(TypeBuilder<AnimalPose>& t);

  private:
    struct Leg {
        int thigh = -1, shin = -1;
        Vec3 hip{0}, knee{0}, foot{0};          // at rest, in the mesh's space
        float offset = 0;                       // its place in the gait's cycle
        float thigh_pitch = 0, shin_pitch = 0;  // the bones' angles at rest, up from forward
        bool front = false;
        bool planted = true;
    };
    struct State {
        float speed = 0;  // over the ground, in the mesh's units per second
        bool grounded = true, sitting = false, dead = false, attacking = false, winding = false;
        bool flying = false;
        float attack_length = 0.5f;
    };

    bool find_rig();
    State read_state(float dt);
    // Advances the motion by dt; with `build`, writes the bones' matrices too.
    void pose(const State& s, float dt, bool build);
    void plant(const State& s);
    void pose_legs(const State& s, Vec3 front_shift, Vec3 back_shift, std::vector<Mat4>& out);
    void pose_bird(const State& s, float dt, std::vector<Mat4>& out);
    float head_turn(float dt);
    const GameObject* seen_target() const;

    const Skeleton* skeleton_ = nullptr;
    std::array<Leg, 4> legs_{};
    int legs_count_ = 0;
    int hips_ = -1, chest_ = -1, head_ = -1, tail1_ = -1, tail2_ = -1, wing_l_ = -1, wing_r_ = -1;
    float leg_length_ = 0.5f;
    float width_ = 0.2f;
    std::vector<Mat4> rest_;
    float phase_ = 0, time_ = 0, run_blend_ = 0, sit_blend_ = 0, air_blend_ = 0;
    float attack_time_ = -1, wind_time_ = 0, fall_ = 0, head_yaw_ = 0, wag_ = 0, flap_ = 0;
    float wings_open_ = 0;  // a resting bird's wings, opened now and then
    int last_attack_ = -1;
    bool fallen_ = false, rig_tried_ = false;
    Vec3 last_position_{0};
    bool has_last_ = false;
    float mesh_scale_ = 1;  // the body's size in the world against the mesh's own
    State last_state_;
    bool posed_ = false;  // the body's matrices are this frame's
    Ref<Animator> animator_;
};

}  // namespace pt
