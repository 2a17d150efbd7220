// The game's view of physics, forwarded to the current engine's physics world.
#include "platform/physics.h"

#include <atomic>

#include "engine/engine.h"
#include "engine/physics_world.h"

namespace pt {
namespace {

// Creation order of colliders, the order of trigger reports. One count for the process:
// only the relative order matters, and it repeats run for run.
std::uint64_t next_serial() {
    // Atomic, so colliders constructed on different threads still get distinct numbers. The first
    // one handed out is 1.
    static std::atomic<std::uint64_t> serial{0};
    return ++serial;
}

}  // namespace

// The number is taken at construction, not on enabling, so a collider that is disabled and enabled
// again keeps its place in the order.
Collider::Collider() : serial_(next_serial()) {}

Collider::~Collider() {
    // Removal goes through the collider's own physics_ and not the current engine, so it needs no
    // engine to be current. Null means there is nothing to leave, as for a collider that was never
    // enabled.
    if (physics_) physics_->remove(*this);
}

void Collider::on_enable() {
    engine::Engine::current().physics().add(*this);
}

void Collider::on_disable() {
    if (physics_) physics_->remove(*this);
}

void Collider::on_destroy() {
    if (physics_) physics_->remove(*this);
}

// Setters write their field first and then call this, because the physics world is handed only the
// collider and has to read the new value from it. Outside a physics world there is nobody to tell,
// and the field simply keeps its value.
void Collider::fields_changed() {
    if (physics_) physics_->fields_changed(*this);
}

void Collider::set_center(Vec3 value) {
    center = value;
    fields_changed();
}

void Collider::set_trigger(bool value) {
    is_trigger = value;
    fields_changed();
}

void BoxCollider::set_size(Vec3 value) {
    size = value;
    fields_changed();
}

void SphereCollider::set_radius(float value) {
    radius = value;
    fields_changed();
}

void CapsuleCollider::set_radius(float value) {
    radius = value;
    fields_changed();
}

void CapsuleCollider::set_height(float value) {
    height = value;
    fields_changed();
}

void CapsuleCollider::set_direction(Direction value) {
    direction = value;
    fields_changed();
}

// Each shape() fills in only what its kind uses and leaves the other members at their defaults.
// The centre and the trigger flag are not part of the shape.
Collider::Shape BoxCollider::shape() const {
    Shape s;
    s.kind = Shape::Kind::box;
    s.size = size;
    return s;
}

Collider::Shape SphereCollider::shape() const {
    Shape s;
    s.kind = Shape::Kind::sphere;
    s.radius = radius;
    return s;
}

Collider::Shape CapsuleCollider::shape() const {
    Shape s;
    s.kind = Shape::Kind::capsule;
    s.radius = radius;
    s.height = height;
    // The enumerator's number becomes the axis index, so renumbering Direction would turn capsules
    // onto another axis.
    s.axis = static_cast<int>(direction);
    return s;
}

// center and is_trigger belong to the base class, yet each collider type registers them itself; a
// new type has to list them too.
void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
    t.field("center", &Collider::center)
        .field("size", &BoxCollider::size)
        .field("is_trigger", &Collider::is_trigger);
}

void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
    t.field("center", &Collider::center)
        .field("radius", &SphereCollider::radius)
        .field("is_trigger", &Collider::is_trigger);
}

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
    t.field("center", &Collider::center)
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height)
        .field("direction", &CapsuleCollider::direction)
        .field("is_trigger", &Collider::is_trigger);
}

namespace physics {

namespace {
// Both totals cover the whole process and are not reset here, so a measurement takes the
// difference of two readings. They are atomic because queries may be counted from several threads.
std::atomic<std::uint64_t> rays{0};
std::atomic<std::uint64_t> segment_batches{0};
}  // namespace

std::uint64_t ray_count() {
    return rays.load();
}

bool raycast(Vec3 origin, Vec3 direction, float max_distance, RaycastHit& hit, std::uint32_t mask,
             Triggers triggers) {
    // Only this function adds to ray_count(); sphere casts, overlaps and segment casts leave it
    // alone.
    ++rays;
    return engine::Engine::current().physics().raycast(origin, direction, max_distance, hit, mask,
                                                       triggers);
}

std::size_t overlap_sphere(Vec3 centre, float radius, std::vector<Collider*>& out,
                           std::uint32_t mask, Triggers triggers) {
    return engine::Engine::current().physics().overlap_sphere(centre, radius, out, mask, triggers);
}

// Takes no choice about triggers, unlike the other queries here, and can be told to pass over one
// object.
bool sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance, RaycastHit& hit,
                 std::uint32_t mask, const GameObject* ignored) {
    return engine::Engine::current().physics().sphere_cast(origin, radius, direction, max_distance,
                                                           hit, mask, ignored);
}

MoveResult move_character(GameObject& character, Vec3 delta, std::uint32_t mask) {
    return engine::Engine::current().physics().move_character(character, delta, mask);
}

// Answers are matched to segments by index, and hits may be longer than segments: ParticleSystem
// passes its full-size answer buffer with just the segments in use.
std::size_t cast_segments(std::span<const Segment> segments, std::span<SegmentHit> hits,
                          std::uint32_t mask, Triggers triggers) {
    // Counts calls, not segments: a particle system casting 500 particles in one step adds 1.
    ++segment_batches;
    return engine::Engine::current().physics().cast_segments(segments, hits, mask, triggers);
}

std::uint64_t segment_batch_count() {
    return segment_batches.load();
}

}  // namespace physics
}  // namespace pt
