// Colliders, trigger and collision reports, ray casts and moving characters.
//
// A collider is a volume on a scene object: a box, a sphere or a capsule, offset by `center`
// in the object's own space and scaled with the object. It takes part while its object is
// active and the collider is enabled. A solid collider blocks ray casts and moving characters;
// a trigger collider blocks nothing and reports overlaps instead.
//
// Trigger reports: in every fixed step, for each pair of colliders on different objects of
// which at least one is a trigger and which overlap, the behaviours of both objects receive
// on_trigger_enter (the first overlapping step), on_trigger_stay (every later one) and
// on_trigger_exit (the first step without overlap), each with the OTHER collider.
//
// Collision reports: likewise for each pair of SOLID colliders on different objects whose
// volumes overlap or touch, the behaviours of both objects receive on_collision_enter,
// on_collision_stay and on_collision_exit, each with a Collision naming the other collider.
// Only pairs in which at least one object has a behaviour that takes collision reports are
// looked at, so scenery resting on scenery costs nothing. Nothing is pushed apart: objects go
// where their transforms say, and the reports tell them they met.
//
// Pairs are reported in the order of their colliders' creation, so runs repeat exactly. A pair
// whose collider is disabled, deactivated or destroyed ends without an exit report; enabled
// again, it starts a new pair with an enter report.
//
// A report of a stay goes only to behaviours that override on_trigger_stay or
// on_collision_stay; enter and exit go to every behaviour that overrides one of the three.
//
// Objects are moved by setting their transforms. The physics world reads every collider's
// fields and every transform that changed at each fixed step, so changes (a move, a new size,
// the trigger flag) take effect at the next step; pairs of colliders that did not change are
// not tested again. Queries between steps see every collider where its transform puts it now,
// with the fields written through its setters (set_size, set_radius, set_trigger, ...); a
// field written directly is seen by queries from the next step on, except on a collider that
// joined since the last step (one set up just after it was added). Enabling and disabling
// count at once.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace pt {

namespace engine {
class PhysicsWorld;
}

class Collider : public Behaviour {
  public:
    // Offset of the volume from the object's origin, in the object's own (scaled) space.
    Vec3 center{0, 0, 0};
    // A trigger blocks nothing and reports overlaps to the behaviours of both objects.
    bool is_trigger = false;

    ~Collider() override;

    // Write a field and have queries see it at once (see above).
    void set_center(Vec3 value);
    void set_trigger(bool value);

    // What the physics world builds the volume from. Sizes are before the object's scale.
    struct Shape {
        enum class Kind { box, sphere, capsule };
        Kind kind = Kind::box;
        Vec3 size{1, 1, 1};  // box: full edge lengths
        float radius = 0.5f;
        float height = 2.0f;  // capsule: end to end, caps included
        int axis = 1;         // capsule: 0 x, 1 y, 2 z
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    virtual Shape shape() const = 0;

    // Registration follows the collider's life; subclasses cannot take these moments over.
    void on_enable() final;
    void on_disable() final;
    void on_destroy() final;

  protected:
    Collider();
    // Tells the physics world that a field changed, so the next query reads it again.
    void fields_changed();

  private:
    friend class engine::PhysicsWorld;
    engine::PhysicsWorld* physics_ = nullptr;  // where it is registered, while it is
    std::uint32_t slot_ = 0;
    std::uint64_t serial_ = 0;  // creation order: the order of reports
};

// What each side of a collision report receives.
struct Collision {
    // The other object's collider. Valid during the call; keep a Ref<Collider> to hold on to it.
    Collider* collider = nullptr;
    // Where the volumes meet: the middle of their deepest overlap. On exit, where they last met.
    Vec3 point{0, 0, 0};
    // The other collider's surface normal there, facing away from it: the way out for this
    // object. The two sides of a pair receive opposite normals.
    Vec3 normal{0, 0, 0};
};

class BoxCollider : public Collider {
  public:
    Vec3 size{1, 1, 1};  // edge lengths, before the object's scale
    void set_size(Vec3 value);
    Shape shape() const override;
    static void reflect(TypeBuilder<BoxCollider>& t);
};

// Under a non-uniform scale the radius follows the largest axis of the scale.
class SphereCollider : public Collider {
  public:
    float radius = 0.5f;
    void set_radius(float value);
    Shape shape() const override;
    static void reflect(TypeBuilder<SphereCollider>& t);
};

// A capsule along one of the object's axes. `height` is the whole length, caps included; a
// height under twice the radius gives a sphere. The radius follows the larger scale of the
// two other axes, the height the scale of its own axis.
class CapsuleCollider : public Collider {
  public:
    enum class Direction { x, y, z };
    float radius = 0.5f;
    float height = 2.0f;
    Direction direction = Direction::y;
    void set_radius(float value);
    void set_height(float value);
    void set_direction(Direction value);
    Shape shape() const override;
    static void reflect(TypeBuilder<CapsuleCollider>& t);
};
PT_ENUM_NAMES(CapsuleCollider::Direction, "x", "y", "z")

namespace physics {

inline constexpr std::uint32_t all_layers = 0xFFFFFFFFu;

// The mask of the given layers (0 to 31): physics::layer_mask({8, 9}). Numbers outside that
// range name no layer and are left out.
constexpr std::uint32_t layer_mask(std::initializer_list<int> layers) {
    std::uint32_t mask = 0;
    for (int layer : layers)
        if (layer >= 0 && layer < 32) mask |= 1u << layer;
    return mask;
}
// Each layer once; numbers that are no layer left out. Checked wherever this header builds.
static_assert(layer_mask({0}) == 1u);
static_assert(layer_mask({8, 9, 8}) == 0x300u);
static_assert(layer_mask({31}) == 0x80000000u);
static_assert(layer_mask({-1, 32, 40}) == 0u);

// Whether a query sees trigger colliders. Queries ignore them unless asked.
enum class Triggers { ignore, hit };

struct RaycastHit {
    // Valid during the call that obtained it; keep a Ref<Collider> to hold on to it.
    Collider* collider = nullptr;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};  // the surface normal at the point, facing the ray's origin
    float distance = 0;    // along the normalised direction
};

// The nearest collider on the ray from `origin` along `direction` (normalised here) within
// `max_distance`, on a layer of the mask. A collider that contains the origin is not hit.
// False, with `hit` untouched, when nothing is hit or the direction is zero or not a number.
bool raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit,
             std::uint32_t mask = all_layers, Triggers triggers = Triggers::ignore);
// How many ray casts have been asked for since the program started, hit or not: lets tests
// hold a behaviour to its budget of rays per step.
std::uint64_t ray_count();

// The colliders overlapping a sphere, on a layer of the mask, in creation order. Fills `out`
// (cleared first) and returns how many there are.
std::size_t overlap_sphere(Vec3 centre, float radius, std::vector<Collider*>& out,
                           std::uint32_t mask = all_layers, Triggers triggers = Triggers::ignore);

// The first solid collider (on a layer of the mask) that a ball of `radius` meets moving from
// `origin` along `direction` (normalised here) within `max_distance`: hit.distance is how far
// its centre got, hit.point where the centre is then, hit.normal the surface's outward normal
// at the touch. A ball that already touches a solid and moves into it stops at 0; one moving
// along or away from what it touches is not stopped. Triggers are never met. Exact for every
// shape, like raycast. False, with `hit` untouched, when nothing is met or the numbers are
// not sane (a radius that is not above 0, a zero direction). The colliders of `ignored` and its
// children never stop it (a character's own body and what it carries).
bool sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance, RaycastHit& hit,
                 std::uint32_t mask = all_layers, const GameObject* ignored = nullptr);

// One straight piece of a path (a bullet's flight in one step) for cast_segments.
struct Segment {
    Vec3 from{0, 0, 0};
    Vec3 to{0, 0, 0};
};

struct SegmentHit {
    // Valid during the call that obtained it; nullptr when the segment hit nothing.
    Collider* collider = nullptr;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};  // facing the segment's start
    float fraction = 0;    // where along the segment, from 0 (from) to 1 (to)
};

// Casts many segments in one query: each is a ray from `from` to `to` that reports the nearest
// collider on a layer of the mask, as raycast does (a collider containing `from` is not hit).
// The world is brought up to date once for the whole batch, so a hundred bullets cost one sync
// and a hundred tree walks, not a hundred syncs. `hits` must be at least as long as `segments`;
// hits[i] answers segments[i] (a segment of no length, one longer than 100 000 units or one that
// is not a number hits nothing). Returns how
// many segments hit something. Allocates nothing.
std::size_t cast_segments(std::span<const Segment> segments, std::span<SegmentHit> hits,
                          std::uint32_t mask = all_layers, Triggers triggers = Triggers::ignore);
// How many batches cast_segments has been asked for since the program started.
std::uint64_t segment_batch_count();

struct MoveResult {
    Vec3 moved{0, 0, 0};   // how far the character actually went
    bool blocked = false;  // whether a solid collider stopped or deflected it
    Vec3 normal{0, 0, 0};  // the last surface it touched, when blocked
};

// Moves a character by `delta`, sliding along the solid colliders (on a layer of the mask) in
// its way instead of passing through them. The character's volume is its first solid,
// enabled collider; the colliders of the character and its children never block it. Without
// such a collider the character simply moves by `delta`.
MoveResult move_character(GameObject& character, Vec3 delta, std::uint32_t mask = all_layers);

}  // namespace physics
}  // namespace pt
