#include "engine/physics_world.h"

#include <algorithm>
#include <string>

#include "engine/physics_mover.h"
#include "engine/physics_pairs.h"
#include "engine/physics_queries.h"
#include "engine/physics_state.h"
#include "engine/world.h"
#include "platform/log.h"

namespace pt::engine {
namespace {

using shapes::dimensions;
using shapes::finite;
using shapes::make_shape;
using shapes::Round;
using shapes::to_bt;
using Entry = PhysicsEntry;
using Hot = PhysicsHot;
using Queries = BulletQueries;

constexpr std::uint32_t none = PhysicsEntry::none;
// Bounding boxes are this much larger than their volumes (plus a millionth of their distance
// from the origin), so that volumes that just touch always have boxes that overlap.
constexpr float box_margin = 5e-3f;

// The reports the behaviours of an object take (moment::trigger, collision and their stays).
std::uint32_t hears(const GameObject& object) {
    std::uint32_t m = 0;
    for (const auto& c : object.components()) m |= c->type().moments;
    return m &
           (moment::trigger | moment::collision | moment::trigger_stay | moment::collision_stay);
}

// Bullet's tree is only as quick as it is balanced: rebuilt whole after many joined (a scene
// loaded), else tidied a little in every step. A deep tree would also make each query
// allocate.
void rebuild_if_new(Queries& q, std::size_t updates);
// ... and the moves of a whole step are tidied at once: tidying after every query that
// follows a move would cost more than the queries.
void tidy(Queries& q);

}  // namespace

PhysicsWorld::PhysicsWorld(World& world)
    : s_(std::make_unique<PhysicsState>()),
      pairs_(std::make_unique<PairReports>(world, *s_)),
      queries_(std::make_unique<PhysicsQueries>(*s_)),
      mover_(std::make_unique<CharacterMover>(*s_)) {}

PhysicsWorld::~PhysicsWorld() {
    // Colliders may outlive the physics world at shutdown; they must not reach back into it.
    for (std::uint32_t slot = 0; slot < s_->entries.size(); ++slot) {
        Entry& e = s_->entries[slot];
        if (!e.collider) continue;
        if (e.bullet) e.bullet->world.removeCollisionObject(e.object.get());
        e.collider->transform().physics_ = nullptr;
        e.collider->physics_ = nullptr;
    }
}

std::size_t PhysicsWorld::collider_count() const {
    return s_->collider_count();
}

void PhysicsWorld::add(Collider& collider) {
    if (collider.physics_ == this) return;
    if (collider.physics_) collider.physics_->remove(collider);
    std::uint32_t slot;
    if (!s_->free_slots.empty()) {
        slot = s_->free_slots.back();
        s_->free_slots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(s_->entries.size());
        s_->entries.emplace_back();
        s_->hot.emplace_back();
        // Every slot may come back to the free list: it grows with the slots, so that a
        // collider leaving (a bullet, a killed animal) never allocates.
        s_->free_slots.reserve(s_->entries.capacity());
    }
    Entry& e = s_->entries[slot];
    e = Entry{};
    e.collider = &collider;
    e.object = std::make_unique<btCollisionObject>();
    e.object->setUserIndex(static_cast<int>(slot));
    Hot& h = s_->hot[slot];
    h = Hot{};
    h.registration = ++s_->registrations;
    h.serial = collider.serial_;
    h.owner = &collider.game_object();
    h.hears = hears(collider.game_object());
    h.listening = h.hears & moment::collision;
    h.layer = static_cast<std::uint8_t>(collider.game_object().layer());
    collider.physics_ = this;
    collider.slot_ = slot;
    watch(slot);
    mark(slot, &Entry::joined, s_->joined);
    refresh(slot, true);
}

void PhysicsWorld::remove(Collider& collider) {
    if (collider.physics_ != this) return;
    const std::uint32_t slot = collider.slot_;
    Entry& e = s_->entries[slot];
    if (e.bullet) e.bullet->world.removeCollisionObject(e.object.get());
    leave_grids(slot);
    unwatch(slot);
    // Its pairs end here, without exit reports: the next step no longer finds its registration,
    // and reports already planned for this step are dropped for the same reason.
    e = Entry{};
    s_->hot[slot] = Hot{};
    s_->free_slots.push_back(slot);
    collider.physics_ = nullptr;
}

// The colliders a transform carries form a list through their entries, so that a move is
// passed on to them without a look at the object's components.
void PhysicsWorld::watch(std::uint32_t slot) {
    Entry& e = s_->entries[slot];
    Transform& t = e.collider->transform();
    e.next_on_transform = t.physics_ == this ? t.physics_first_ : none;
    t.physics_ = this;
    t.physics_first_ = slot;
}

void PhysicsWorld::unwatch(std::uint32_t slot) {
    Entry& e = s_->entries[slot];
    Transform& t = e.collider->transform();
    if (t.physics_ != this) return;
    std::uint32_t* link = &t.physics_first_;
    while (*link != none && *link != slot) link = &s_->entries[*link].next_on_transform;
    if (*link == slot) *link = e.next_on_transform;
    if (t.physics_first_ == none) t.physics_ = nullptr;
}

void PhysicsWorld::layer_changed(const Transform& transform) {
    for (std::uint32_t slot = transform.physics_first_; slot != none;
         slot = s_->entries[slot].next_on_transform)
        s_->hot[slot].layer =
            static_cast<std::uint8_t>(s_->entries[slot].collider->game_object().layer());
}

void PhysicsWorld::fields_changed(const Collider& collider) {
    if (collider.physics_ == this) mark(collider.slot_, &Entry::moved, s_->moved);
}

void PhysicsWorld::transform_moved(const Transform& transform) {
    for (std::uint32_t slot = transform.physics_first_; slot != none;
         slot = s_->entries[slot].next_on_transform)
        mark(slot, &Entry::moved, s_->moved);
}

// A collider that takes part goes to the grid of its kind, and leaves the others.
void PhysicsWorld::place_in_grid(std::uint32_t slot) {
    const Hot& h = s_->hot[slot];
    BroadPhase& home =
        h.trigger ? s_->trigger_grid : (h.listening ? s_->listener_grid : s_->quiet_grid);
    for (BroadPhase* g : {&s_->trigger_grid, &s_->listener_grid, &s_->quiet_grid})
        if (g != &home) g->remove(slot);
    home.place(slot, s_->entries[slot].box);
}

void PhysicsWorld::leave_grids(std::uint32_t slot) {
    for (BroadPhase* g : {&s_->trigger_grid, &s_->listener_grid, &s_->quiet_grid}) g->remove(slot);
}

void PhysicsWorld::mark(std::uint32_t slot, bool PhysicsEntry::*flag,
                        std::vector<std::uint32_t>& list) {
    Entry& e = s_->entries[slot];
    if (e.*flag) return;
    e.*flag = true;
    list.push_back(slot);
}

void PhysicsWorld::retest(std::uint32_t slot) {
    Hot& h = s_->hot[slot];
    if (h.retest) return;
    h.retest = true;
    s_->retest.push_back(slot);
}

void PhysicsWorld::listeners_changed(GameObject& object) {
    const std::uint32_t now = hears(object);
    for (const auto& component : object.components()) {
        auto* c = dynamic_cast<Collider*>(component.get());
        if (!c || c->physics_ != this) continue;
        Hot& h = s_->hot[c->slot_];
        h.hears = now;
        if (h.listening || !(now & moment::collision)) continue;
        h.listening = true;  // its solid pairs are looked for from the next step
        if (s_->quiet_grid.contains(c->slot_)) place_in_grid(c->slot_);
        retest(c->slot_);
    }
}

// Brings an entry's volume in line with its collider's fields and, when it moved, its
// transform. True when something changed: its pairs are then looked for again at the next
// step, and Bullet's copy is updated before the next query.
bool PhysicsWorld::refresh(std::uint32_t slot, bool force) {
    Entry& e = s_->entries[slot];
    Hot& h = s_->hot[slot];
    Collider& c = *e.collider;
    const Collider::Shape shape = c.shape();
    const bool same_fields = shape == e.shape && c.center == e.center && c.is_trigger == h.trigger;
    if (!force && !e.moved && same_fields) return false;
    e.moved = false;
    const Transform& t = c.transform();
    const Mat4& m = t.local_to_world();
    if (!force && same_fields && m == e.matrix) return false;
    e.matrix = m;
    e.shape = shape;
    e.center = c.center;
    h.trigger = c.is_trigger;
    retest(slot);

    const Vec3 origin = Vec3(m * Vec4(c.center, 1.0f));
    const Quat rotation = t.rotation();
    const Vec3 scale = t.lossy_scale();
    // Most colliders only move: how they are turned and sized stays what it was.
    const bool turned = force || !same_fields || rotation != e.rotation || scale != e.scale;
    if (turned) {
        e.rotation = rotation;
        e.scale = scale;
        e.turn = glm::mat3_cast(rotation);
    }
    const Vec3 dims = turned ? dimensions(shape, glm::abs(scale)) : e.dims;
    const glm::mat3& turn = e.turn;
    e.origin = origin;
    Vec3 reach = dims;
    h.round = Round{};
    if (shape.kind == Collider::Shape::Kind::sphere) {
        h.round = Round{true, origin, origin, dims.x};
        reach = Vec3(dims.x);
    } else if (shape.kind == Collider::Shape::Kind::capsule) {
        Vec3 half(0, 0, 0);
        half[std::clamp(shape.axis, 0, 2)] = dims.y * 0.5f;
        const Vec3 along = turn * half;
        h.round = Round{true, origin - along, origin + along, dims.x};
        reach = glm::abs(along) + Vec3(dims.x);
    } else {
        if (turned)
            e.reach = glm::abs(turn[0]) * dims.x + glm::abs(turn[1]) * dims.y +
                      glm::abs(turn[2]) * dims.z;
        reach = e.reach;
    }
    const Vec3 far = glm::abs(origin) + reach;
    reach += Vec3(box_margin + 1e-6f * std::max({far.x, far.y, far.z}));
    e.box = Aabb{origin - reach, origin + reach};

    if (!finite(origin) || !finite(rotation) || !finite(dims) || !finite(e.box.min) ||
        !finite(e.box.max)) {
        // Left out until its numbers are sane again; its pairs end in the next step.
        if (e.bullet) e.bullet->world.removeCollisionObject(e.object.get());
        e.bullet = nullptr;
        e.usable = h.usable = false;
        e.rotation = Quat(0, 0, 0, 0);  // turned and sized afresh once it is mended
        leave_grids(slot);
        if (!e.reported_unusable)
            log::error("Physics: the collider of \"" + c.game_object().path() +
                       "\" has a position, rotation or size that is not a number; it is left "
                       "out until that is mended");
        e.reported_unusable = true;
        return true;
    }
    e.reported_unusable = false;
    e.usable = h.usable = true;
    if (!e.volume || dims != e.dims) {
        // Rebuilt rather than rescaled: sizes change rarely, and a fresh shape is exact.
        e.volume = make_shape(shape, dims);
        e.dims = dims;
        e.object->setCollisionShape(e.volume.get());
    }
    if (turned)
        e.object->setWorldTransform(btTransform(
            btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), to_bt(origin)));
    else
        e.object->setWorldTransform(
            btTransform(e.object->getWorldTransform().getBasis(), to_bt(origin)));
    place_in_grid(slot);
    mark(slot, &Entry::stale, s_->stale);
    return true;
}

// Every collider's fields, and the transforms that told of a move: fields written without
// their setters are seen here.
void PhysicsWorld::sync_fields() {
    ++s_->steps;
    for (std::uint32_t slot = 0; slot < s_->entries.size(); ++slot)
        if (s_->entries[slot].collider) refresh(slot, false);
    s_->moved.clear();
    for (std::uint32_t slot : s_->joined) s_->entries[slot].joined = false;
    s_->joined.clear();
    // Without queries Bullet's copies are never brought up: forget the slots reused since.
    if (s_->stale.size() > 2 * s_->entries.size()) {
        std::erase_if(s_->stale, [this](std::uint32_t slot) { return !s_->entries[slot].stale; });
        std::sort(s_->stale.begin(), s_->stale.end());
        s_->stale.erase(std::unique(s_->stale.begin(), s_->stale.end()), s_->stale.end());
    }
}

// A query sees every collider where its transform puts it now, with the fields its setters
// wrote: only those marked since the last query are read again, and the colliders that
// joined since the last step (one is often set up just after it was added). Bullet's world
// takes in what changed since the last query.
void PhysicsWorld::sync_for_query() {
    ++query_stats_.syncs;
    query_stats_.reads += s_->joined.size() + s_->moved.size();
    for (std::size_t i = 0; i < s_->joined.size(); ++i) {
        const std::uint32_t slot = s_->joined[i];
        if (s_->entries[slot].collider && s_->entries[slot].joined) refresh(slot, false);
    }
    for (std::size_t i = 0; i < s_->moved.size(); ++i) {
        const std::uint32_t slot = s_->moved[i];
        if (s_->entries[slot].collider && s_->entries[slot].moved) refresh(slot, false);
    }
    s_->moved.clear();
    flush_queries();
}

void PhysicsWorld::flush_queries() {
    if (s_->stale.empty()) return;
    std::size_t updates[2] = {0, 0};
    for (std::uint32_t slot : s_->stale) {
        Entry& e = s_->entries[slot];
        if (!e.stale) continue;
        e.stale = false;
        if (!e.collider || !e.usable) continue;
        const bool trigger = s_->hot[slot].trigger;
        Queries& home = trigger ? s_->triggers : s_->solids;
        ++updates[trigger];
        if (e.bullet == &home) {
            home.world.updateSingleAabb(e.object.get());
            continue;
        }
        // Joins, or moves over after its trigger flag flipped.
        if (e.bullet) e.bullet->world.removeCollisionObject(e.object.get());
        home.world.addCollisionObject(e.object.get());
        e.bullet = &home;
        ++home.joined_since_rebuild;
    }
    s_->stale.clear();
    rebuild_if_new(s_->solids, updates[0]);
    rebuild_if_new(s_->triggers, updates[1]);
}

void PhysicsWorld::step() {
    tidy(s_->solids);
    tidy(s_->triggers);
    sync_fields();
    pairs_->find(stats_);
    pairs_->deliver();
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance,
                           physics::RaycastHit& hit, std::uint32_t mask,
                           physics::Triggers triggers) {
    const float length = glm::length(direction);
    if (!(length > 0) || !std::isfinite(length) || !finite(origin) || !(max_distance > 0))
        return false;
    sync_for_query();
    return queries_->raycast(origin, direction, max_distance, hit, mask, triggers);
}

std::size_t PhysicsWorld::overlap_sphere(Vec3 centre, float radius, std::vector<Collider*>& out,
                                         std::uint32_t mask, physics::Triggers triggers) {
    out.clear();
    if (!finite(centre) || !(radius > 0) || !std::isfinite(radius)) return 0;
    sync_for_query();
    return queries_->overlap_sphere(centre, radius, out, mask, triggers);
}

bool PhysicsWorld::sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance,
                               physics::RaycastHit& hit, std::uint32_t mask,
                               const GameObject* ignored) {
    const float length = glm::length(direction);
    if (!(length > 0) || !std::isfinite(length) || !finite(origin) || !(radius > 0) ||
        !std::isfinite(radius) || !(max_distance > 0))
        return false;
    sync_for_query();
    return queries_->sphere_cast(origin, radius, direction, max_distance, hit, mask,
                                 ignored ? &ignored->transform() : nullptr);
}

std::size_t PhysicsWorld::cast_segments(std::span<const physics::Segment> segments,
                                        std::span<physics::SegmentHit> hits, std::uint32_t mask,
                                        physics::Triggers triggers) {
    if (std::min(segments.size(), hits.size()) == 0) return 0;
    sync_for_query();  // once for the whole batch
    return queries_->cast_segments(segments, hits, mask, triggers);
}

physics::MoveResult PhysicsWorld::move_character(GameObject& character, Vec3 delta,
                                                 std::uint32_t mask) {
    if (!finite(delta)) return {};
    sync_for_query();
    // The character's volume: its first solid collider that is in the query world.
    for (const auto& component : character.components()) {
        auto* c = dynamic_cast<Collider*>(component.get());
        if (!c || c->physics_ != this || c->is_trigger || !s_->entries[c->slot_].bullet) continue;
        return mover_->move(character.transform(), c->slot_, delta, mask);
    }
    Transform& transform = character.transform();
    transform.set_position(transform.position() + delta);
    physics::MoveResult result;
    result.moved = delta;
    return result;
}

namespace {

void rebuild_if_new(Queries& q, std::size_t updates) {
    btDbvt& tree = q.broadphase.m_sets[0];
    if (q.joined_since_rebuild > 64 && 2 * q.joined_since_rebuild > std::size_t(tree.m_leaves)) {
        tree.optimizeTopDown();
        q.joined_since_rebuild = 0;
        q.updated_since_tidy = 0;
    } else {
        q.updated_since_tidy += updates;
        // Queries without steps between them (a paused game) still see a tidy tree.
        if (q.updated_since_tidy > 64 + std::size_t(tree.m_leaves)) tidy(q);
    }
}

void tidy(Queries& q) {
    if (q.updated_since_tidy == 0) return;
    q.broadphase.m_sets[0].optimizeIncremental(1 + static_cast<int>(q.updated_since_tidy / 16));
    q.updated_since_tidy = 0;
}

}  // namespace

}  // namespace pt::engine
