#include "engine/physics_world.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

#include "engine/broad_phase.h"
#include "engine/world.h"
#include "platform/log.h"

namespace pt::engine {
namespace {

// The reports the behaviours of an object take (moment::trigger, collision and their stays).
std::uint32_t hears(const GameObject& object) {
    std::uint32_t m = 0;
    for (const auto& c : object.components()) m |= c->type().moments;
    return m &
           (moment::trigger | moment::collision | moment::trigger_stay | moment::collision_stay);
}

constexpr std::uint32_t none = 0xFFFFFFFFu;
// Volumes thinner than this are thickened to it: Bullet's shapes need some extent.
constexpr float min_extent = 1e-4f;
// Bounding boxes are this much larger than their volumes (plus a millionth of their distance
// from the origin), so that volumes that just touch always have boxes that overlap.
constexpr float box_margin = 5e-3f;
// Rays and query spheres are cut to this reach, so an "endless" ray stays a number Bullet can
// handle.
constexpr float max_reach = 1e5f;
// The gap a moving character keeps to what blocks it, so that its next move starts clear.
constexpr float skin = 0.01f;
// Queries between steps read again the fields of the colliders that joined or changed a
// field (size, centre, trigger flag) in this many last steps: a collider is often set up just
// after it joins. Moves need no such care: transforms tell of them.
constexpr std::uint64_t awake_steps = 50;
// How much farther than its radius a query must pass by a sphere or a capsule (in metres, and
// per metre of radius) to be sure of missing it without asking Bullet.
constexpr float pass_slack = 1e-3f;
// Slides per move: enough to follow a wall into a corner.
constexpr int slide_iterations = 4;
// A sweep hit whose surface does not face the motion (the character moves along or away
// from it) does not block.
constexpr float facing_tolerance = 1e-4f;

enum Report { enter, stay, exit };

btVector3 to_bt(Vec3 v) {
    return btVector3(v.x, v.y, v.z);
}

Vec3 to_vec(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The scaled parameters of a volume: a box's half extents, a sphere's radius in x, a
// capsule's radius in x and the length of its straight part in y.
Vec3 dimensions(const Collider::Shape& shape, Vec3 scale) {
    switch (shape.kind) {
        case Collider::Shape::Kind::box:
            return glm::max(glm::abs(shape.size) * scale * 0.5f, Vec3(min_extent));
        case Collider::Shape::Kind::sphere: {
            float s = std::max({scale.x, scale.y, scale.z});
            return Vec3(std::max(std::abs(shape.radius) * s, min_extent), 0, 0);
        }
        case Collider::Shape::Kind::capsule: {
            int axis = std::clamp(shape.axis, 0, 2);
            float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            float radius = std::max(std::abs(shape.radius) * across, min_extent);
            float length = std::abs(shape.height) * scale[axis];
            return Vec3(radius, std::max(length - 2 * radius, 0.0f), 0);
        }
    }
    return Vec3(min_extent);
}

std::unique_ptr<btConvexShape> make_shape(const Collider::Shape& shape, Vec3 d) {
    switch (shape.kind) {
        case Collider::Shape::Kind::box:
            return std::make_unique<btBoxShape>(to_bt(d));
        case Collider::Shape::Kind::sphere:
            return std::make_unique<btSphereShape>(d.x);
        case Collider::Shape::Kind::capsule:
            switch (std::clamp(shape.axis, 0, 2)) {
                case 0:
                    return std::make_unique<btCapsuleShapeX>(d.x, d.y);
                case 2:
                    return std::make_unique<btCapsuleShapeZ>(d.x, d.y);
                default:
                    return std::make_unique<btCapsuleShape>(d.x, d.y);
            }
    }
    return std::make_unique<btSphereShape>(min_extent);
}

// A sphere or a capsule as the points within `radius` of the segment from a to b (a sphere's
// segment is a point): two of them overlap when their segments come closer than their radii.
struct Round {
    bool valid = false;  // false for boxes
    Vec3 a{0, 0, 0}, b{0, 0, 0};
    float radius = 0;
};

// The squared distance between the segments p0-p1 and q0-q1.
float segment_distance2(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1) {
    const Vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0, t = 0;
    if (a <= 1e-12f && e <= 1e-12f) {
        // Both points.
    } else if (a <= 1e-12f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= 1e-12f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2), denom = a * e - b * b;
            s = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const Vec3 gap = (p0 + d1 * s) - (q0 + d2 * t);
    return glm::dot(gap, gap);
}

// Whether two convex volumes overlap (touching is not enough): Bullet's distance between
// them, margins included, is below zero. No manifold or algorithm is made for it.
bool convex_overlap(const btConvexShape* a, const btTransform& ta, const btConvexShape* b,
                    const btTransform& tb) {
    struct Deepest : btDiscreteCollisionDetectorInterface::Result {
        bool found = false;
        btScalar depth = BT_LARGE_FLOAT;
        void setShapeIdentifiersA(int, int) override {}
        void setShapeIdentifiersB(int, int) override {}
        void addContactPoint(const btVector3&, const btVector3&, btScalar d) override {
            found = true;
            depth = std::min(depth, d);
        }
    } result;
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver depth;
    btGjkPairDetector gjk(a, b, &simplex, &depth);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = ta;
    input.m_transformB = tb;
    const btScalar margins = a->getMargin() + b->getMargin();
    input.m_maximumDistanceSquared = margins * margins;
    gjk.getClosestPoints(input, result, nullptr);
    return result.found && result.depth < 0;
}

// Whether two volumes touch, and where most deeply. Bullet also hands back near misses
// (positive distances); a touch counts.
struct ContactTest : btCollisionWorld::ContactResultCallback {
    explicit ContactTest(const btCollisionObject* a) : a(a) {}
    const btCollisionObject* a;  // the side whose way out `normal` is
    bool touching = false;
    btScalar deepest = 0;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        const btScalar d = p.getDistance();
        if (d > 0) return 0;
        if (touching && d >= deepest) return 0;
        touching = true;
        deepest = d;
        point = to_vec((p.m_positionWorldOnA + p.m_positionWorldOnB) * btScalar(0.5));
        // Bullet's normal lies on the second object and faces the first.
        const Vec3 n = to_vec(p.m_normalWorldOnB);
        normal = w1->getCollisionObject() == a ? -n : n;
        return 0;
    }
};

}  // namespace

// What a search for pairs reads of every collider it meets, kept apart from the rest so that
// searches through thousands of colliders stay within the processor's caches.
struct PhysicsWorld::Hot {
    Round round;
    std::uint64_t registration = 0;  // 0: a free slot
    std::uint64_t serial = 0;        // the collider's, the order of reports
    const GameObject* owner = nullptr;
    std::uint32_t hears = 0;  // the reports its object's behaviours take
    bool trigger = false;
    bool listening = false;  // its object takes collision reports
    // Its pairs are looked for again at the next step (and it was, in this step's search).
    bool retest = false;
    bool searched = false;
};

// One of Bullet's collision worlds, serving queries only: its broad phase finds no pairs.
// Declared in this order so that the collision world goes first.
struct PhysicsWorld::Queries {
    Queries(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config)
        : world(&dispatcher, &broadphase, &config) {
        broadphase.m_deferedcollide = true;
    }
    btNullPairCache no_pairs;
    btDbvtBroadphase broadphase{&no_pairs};
    btCollisionWorld world;
    std::size_t joined_since_rebuild = 0;  // colliders its tree took in since it was rebuilt
    std::size_t updated_since_tidy = 0;    // boxes it moved since it was last tidied
};

struct PhysicsWorld::Entry {
    Collider* collider = nullptr;
    std::uint32_t next_on_transform = none;  // the next collider its transform carries
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btConvexShape> volume;
    // What the volume was last built from, to notice changes.
    Mat4 matrix{0.0f};
    Collider::Shape shape;
    Vec3 center{0, 0, 0};
    Vec3 dims{-1, -1, -1};
    Aabb box;
    bool usable = false;  // its numbers are sane: it takes part
    bool reported_unusable = false;
    Queries* bullet = nullptr;  // the Bullet world serving its queries, once it is in one
    // Work waiting for it: its transform changed since it was read; Bullet's copy is behind.
    bool moved = false;
    bool stale = false;
    // Joined or changed a field lately: queries read its fields again.
    bool awake = false;
    std::uint64_t changed_at = 0;
};

struct PhysicsWorld::Pair {
    std::uint64_t serial_a = 0, serial_b = 0;  // a was created first
    std::uint32_t slot_a = 0, slot_b = 0;
    std::uint64_t reg_a = 0, reg_b = 0;
    // Two solids: a collision pair. A trigger flag flipped mid-overlap makes it another pair,
    // so the old kind exits and the new one enters.
    bool solid = false;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};  // a's way out of b
    bool operator<(const Pair& o) const {
        if (serial_a != o.serial_a) return serial_a < o.serial_a;
        if (serial_b != o.serial_b) return serial_b < o.serial_b;
        return solid < o.solid;
    }
};

struct PhysicsWorld::State {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    // Solids and triggers in worlds of their own: most queries pass triggers by, and need not
    // wade through them.
    Queries solids{dispatcher, config};
    Queries triggers{dispatcher, config};

    // The broad phase in two: the colliders that can make a pair on their own (triggers and
    // listening solids), and the quiet solids (most of the scenery), which pair only with the
    // first kind and so never need to look among themselves.
    BroadPhase reporting, quiet;
    std::vector<Entry> entries;
    std::vector<Hot> hot;  // by slot, like entries
    std::vector<std::uint32_t> free_slots;
    std::uint64_t registrations = 0;
    std::uint64_t steps = 0;
    // Slots with work waiting (see Entry); a slot may appear twice after it was reused.
    std::vector<std::uint32_t> moved, stale, retest, awake;
    // Overlapping pairs, sorted: those of the last step; those carried over from it and those
    // found again in this one; and this step's, the two merged.
    std::vector<Pair> active, carried, fresh, found;
    struct Event {
        Pair pair;
        Report kind;
    };
    std::vector<Event> events;
    std::vector<std::uint32_t> scratch;
    std::vector<std::uint64_t> keys, scratch_keys;
    std::vector<Pair> sorted;

    // The entry of a collision object in the world; nullptr for a query's own probe.
    const Entry* entry_of(const btCollisionObject* object) const {
        int slot = object->getUserIndex();
        if (slot < 0 || static_cast<std::size_t>(slot) >= entries.size()) return nullptr;
        const Entry& e = entries[static_cast<std::size_t>(slot)];
        return e.object.get() == object && e.collider ? &e : nullptr;
    }
    bool accepts(const btBroadphaseProxy* proxy, std::uint32_t mask,
                 physics::Triggers triggers) const {
        const Entry* e = entry_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!e || (hot[e->collider->slot_].trigger && triggers == physics::Triggers::ignore))
            return false;
        int layer = e->collider->game_object().layer();
        return ((mask >> layer) & 1u) != 0;
    }
    // Whether what lies within `widen` of the segment from a to b can touch an accepted
    // proxy's volume: false only for a sphere or a capsule it clearly passes by, which spares
    // Bullet's exact but costly test (the land's hills are spheres far larger than the animals
    // on them, and their boxes reach far beyond their curves).
    bool may_touch(const btBroadphaseProxy* proxy, Vec3 a, Vec3 b, float widen) const {
        const int slot =
            static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex();
        const Round& r = hot[static_cast<std::size_t>(slot)].round;
        if (!r.valid) return true;
        const float reach = r.radius + widen + pass_slack * (1 + r.radius + widen);
        return segment_distance2(a, b, r.a, r.b) <= reach * reach;
    }
};

PhysicsWorld::PhysicsWorld(World& world) : world_(world), s_(std::make_unique<State>()) {}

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
    return s_->entries.size() - s_->free_slots.size();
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
    collider.physics_ = this;
    collider.slot_ = slot;
    watch(slot);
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

void PhysicsWorld::transform_moved(const Transform& transform) {
    for (std::uint32_t slot = transform.physics_first_; slot != none;
         slot = s_->entries[slot].next_on_transform)
        mark(slot, &Entry::moved, s_->moved);
}

// A collider that takes part goes to the grid of its kind, and leaves the other one.
void PhysicsWorld::place_in_grid(std::uint32_t slot) {
    const Hot& h = s_->hot[slot];
    const bool reports = h.trigger || h.listening;
    (reports ? s_->quiet : s_->reporting).remove(slot);
    (reports ? s_->reporting : s_->quiet).place(slot, s_->entries[slot].box);
}

void PhysicsWorld::leave_grids(std::uint32_t slot) {
    s_->reporting.remove(slot);
    s_->quiet.remove(slot);
}

void PhysicsWorld::mark(std::uint32_t slot, bool Entry::*flag, std::vector<std::uint32_t>& list) {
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
        if (s_->quiet.contains(c->slot_)) place_in_grid(c->slot_);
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
    if (force || !same_fields) {
        e.changed_at = s_->steps;
        mark(slot, &Entry::awake, s_->awake);
    }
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
    const Vec3 dims = dimensions(shape, glm::abs(t.lossy_scale()));
    const glm::mat3 turn = glm::mat3_cast(rotation);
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
        reach =
            glm::abs(turn[0]) * dims.x + glm::abs(turn[1]) * dims.y + glm::abs(turn[2]) * dims.z;
    }
    const Vec3 far = glm::abs(origin) + reach;
    reach += Vec3(box_margin + 1e-6f * std::max({far.x, far.y, far.z}));
    e.box = Aabb{origin - reach, origin + reach};

    if (!finite(origin) || !finite(rotation) || !finite(dims) || !finite(e.box.min) ||
        !finite(e.box.max)) {
        // Left out until its numbers are sane again; its pairs end in the next step.
        if (e.bullet) e.bullet->world.removeCollisionObject(e.object.get());
        e.bullet = nullptr;
        e.usable = false;
        leave_grids(slot);
        if (!e.reported_unusable)
            log::error("Physics: the collider of \"" + c.game_object().path() +
                       "\" has a position, rotation or size that is not a number; it is left "
                       "out until that is mended");
        e.reported_unusable = true;
        return true;
    }
    e.reported_unusable = false;
    e.usable = true;
    if (!e.volume || dims != e.dims) {
        // Rebuilt rather than rescaled: sizes change rarely, and a fresh shape is exact.
        e.volume = make_shape(shape, dims);
        e.dims = dims;
        e.object->setCollisionShape(e.volume.get());
    }
    e.object->setWorldTransform(
        btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), to_bt(origin)));
    place_in_grid(slot);
    mark(slot, &Entry::stale, s_->stale);
    return true;
}

// Every collider's fields, and the transforms that told of a move.
void PhysicsWorld::sync_fields() {
    ++s_->steps;
    for (std::uint32_t slot = 0; slot < s_->entries.size(); ++slot)
        if (s_->entries[slot].collider) refresh(slot, false);
    s_->moved.clear();
    std::erase_if(s_->awake, [this](std::uint32_t slot) {
        Entry& e = s_->entries[slot];
        if (e.awake && s_->steps - e.changed_at <= awake_steps) return false;
        e.awake = false;
        return true;
    });
    // Without queries Bullet's copies are never brought up: forget the slots reused since.
    if (s_->stale.size() > 2 * s_->entries.size()) {
        std::erase_if(s_->stale, [this](std::uint32_t slot) { return !s_->entries[slot].stale; });
        std::sort(s_->stale.begin(), s_->stale.end());
        s_->stale.erase(std::unique(s_->stale.begin(), s_->stale.end()), s_->stale.end());
    }
}

// A query sees every collider where its transform puts it now: those that moved are read
// again, and those that joined or changed lately, and Bullet's world takes in what changed
// since the last query.
void PhysicsWorld::sync_for_query() {
    for (std::size_t i = 0; i < s_->awake.size(); ++i) {
        const std::uint32_t slot = s_->awake[i];
        if (s_->entries[slot].collider && s_->entries[slot].awake) refresh(slot, false);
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

// Bullet's tree is only as quick as it is balanced: rebuilt whole after many joined (a scene
// loaded), else tidied a little in every step. A deep tree would also make each query
// allocate.
void PhysicsWorld::rebuild_if_new(Queries& q, std::size_t updates) {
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

// ... and the moves of a whole step are tidied at once: tidying after every query that
// follows a move would cost more than the queries.
void PhysicsWorld::tidy(Queries& q) {
    if (q.updated_since_tidy == 0) return;
    q.broadphase.m_sets[0].optimizeIncremental(1 + static_cast<int>(q.updated_since_tidy / 16));
    q.updated_since_tidy = 0;
}

void PhysicsWorld::step() {
    tidy(s_->solids);
    tidy(s_->triggers);
    sync_fields();
    find_overlaps();
    deliver();
}

// Tests one pair of which the first changed, and keeps it when it overlaps.
void PhysicsWorld::test_pair(std::uint32_t changed, std::uint32_t other) {
    const Hot& e = s_->hot[changed];
    const Hot& o = s_->hot[other];
    const bool solid = !e.trigger && !o.trigger;
    if (solid && !e.listening && !o.listening) return;
    ++stats_.broad_pairs;
    if (e.owner == o.owner) return;
    std::uint32_t a = changed, b = other;
    if (o.serial < e.serial) std::swap(a, b);
    const Hot& ha = s_->hot[a];
    const Hot& hb = s_->hot[b];
    ++stats_.narrow_checks;
    Pair pair{ha.serial, hb.serial, a, b, ha.registration, hb.registration, solid};
    if (!solid && ha.round.valid && hb.round.valid) {
        const float r = ha.round.radius + hb.round.radius;
        if (!(segment_distance2(ha.round.a, ha.round.b, hb.round.a, hb.round.b) < r * r)) return;
        s_->fresh.push_back(pair);
        return;
    }
    const Entry& ea = s_->entries[a];
    const Entry& eb = s_->entries[b];
    if (solid) {
        ContactTest test(ea.object.get());
        s_->solids.world.contactPairTest(ea.object.get(), eb.object.get(), test);
        if (!test.touching) return;
        pair.point = test.point;
        pair.normal = test.normal;
    } else if (!convex_overlap(ea.volume.get(), ea.object->getWorldTransform(), eb.volume.get(),
                               eb.object->getWorldTransform())) {
        return;
    }
    s_->fresh.push_back(pair);
}

// This step's new pairs into pair order: by their serials, packed with each pair's place into
// one number for a radix sort while they fit, as they do but after billions of colliders.
void PhysicsWorld::sort_fresh() {
    std::vector<Pair>& fresh = s_->fresh;
    std::uint64_t largest = 0;
    for (const Pair& p : fresh) largest = std::max(largest, p.serial_b);
    const int serial_bits = std::bit_width(largest);
    const int place_bits = std::bit_width(fresh.size());
    if (fresh.size() < 64 || 2 * serial_bits + place_bits > 64) {
        std::sort(fresh.begin(), fresh.end());
        return;
    }
    std::vector<std::uint64_t>& keys = s_->keys;
    keys.clear();
    for (std::size_t i = 0; i < fresh.size(); ++i)
        keys.push_back(((fresh[i].serial_a << serial_bits | fresh[i].serial_b) << place_bits) | i);
    radix_sort(keys, s_->scratch_keys, place_bits, place_bits + 2 * serial_bits);
    s_->sorted.clear();
    const std::uint64_t place_mask = (std::uint64_t(1) << place_bits) - 1;
    for (std::uint64_t k : keys) s_->sorted.push_back(fresh[k & place_mask]);
    fresh.swap(s_->sorted);
}

void PhysicsWorld::find_overlaps() {
    stats_ = {};
    stats_.colliders = collider_count();
    // Pairs of two colliders that did not change are what they were.
    s_->carried.clear();
    for (const Pair& p : s_->active) {
        if (!still_paired(p)) continue;
        if (s_->hot[p.slot_a].retest || s_->hot[p.slot_b].retest) continue;
        s_->carried.push_back(p);
    }
    // Many at once: near ones one after another, so each search finds its cells still cached.
    if (s_->retest.size() > 256)
        s_->reporting.sort_by_place(s_->retest, s_->keys, s_->scratch_keys, &s_->quiet);
    // Those of the colliders that changed are looked for again, each pair once.
    s_->fresh.clear();
    for (std::uint32_t slot : s_->retest) {
        Hot& h = s_->hot[slot];
        // Only colliders that take part are in the broad phase.
        if (!h.retest || h.searched) continue;
        const bool reports = s_->reporting.contains(slot);
        if (!reports && !s_->quiet.contains(slot)) continue;
        h.searched = true;
        ++stats_.retested;
        auto pair_with = [&](std::uint32_t other) {
            if (other == slot) return;
            if (s_->hot[other].retest && other < slot) return;  // its own search finds this pair
            test_pair(slot, other);
        };
        // Both searches of a pair of changed colliders find each other, whichever grids they
        // are in, so the rule above tests every pair once.
        const Aabb& box = reports ? s_->reporting.box(slot) : s_->quiet.box(slot);
        s_->reporting.search(box, pair_with);
        if (reports) s_->quiet.search(box, pair_with);
    }
    for (std::uint32_t slot : s_->retest) s_->hot[slot].retest = s_->hot[slot].searched = false;
    s_->retest.clear();
    sort_fresh();
    s_->found.clear();
    std::merge(s_->carried.begin(), s_->carried.end(), s_->fresh.begin(), s_->fresh.end(),
               std::back_inserter(s_->found));
    for (const Pair& p : s_->found) ++(p.solid ? stats_.touching : stats_.overlapping);

    // Last step's pairs against this step's, both sorted: exits, enters and stays in pair order.
    // A pair whose collider has left since ends without a word, and a report that no behaviour
    // of either object takes is not made.
    s_->events.clear();
    auto report_if_heard = [this](const Pair& p, Report kind) {
        const std::uint32_t wanted = kind == stay
                                         ? (p.solid ? moment::collision_stay : moment::trigger_stay)
                                         : (p.solid ? moment::collision : moment::trigger);
        if ((s_->hot[p.slot_a].hears | s_->hot[p.slot_b].hears) & wanted)
            s_->events.push_back({p, kind});
    };
    const auto& before = s_->active;
    const auto& now = s_->found;
    std::size_t i = 0, j = 0;
    while (i < before.size() || j < now.size()) {
        if (j == now.size() || (i < before.size() && before[i] < now[j])) {
            if (still_paired(before[i])) report_if_heard(before[i], exit);
            ++i;
        } else if (i == before.size() || now[j] < before[i]) {
            report_if_heard(now[j++], enter);
        } else {
            // The same two colliders, but one has left and come back since: a new pair.
            const bool same = before[i].reg_a == now[j].reg_a && before[i].reg_b == now[j].reg_b;
            report_if_heard(now[j++], same ? stay : enter);
            ++i;
        }
    }
    s_->active.swap(s_->found);
}

bool PhysicsWorld::still_paired(const Pair& p) const {
    return s_->hot[p.slot_a].registration == p.reg_a && s_->hot[p.slot_b].registration == p.reg_b;
}

void PhysicsWorld::deliver() {
    // Index loop and copies: handlers may register colliders, which can move the entries.
    for (std::size_t i = 0; i < s_->events.size(); ++i) {
        const State::Event ev = s_->events[i];
        if (report(ev.pair, ev.kind, true)) report(ev.pair, ev.kind, false);
    }
}

// Reports one side of a pair to the behaviours of its object. False once the pair has ended
// (a handler disabled, deactivated or destroyed one of its colliders).
bool PhysicsWorld::report(const Pair& p, int kind, bool first_side) {
    if (!still_paired(p)) return false;
    const std::uint32_t self = first_side ? p.slot_a : p.slot_b;
    const std::uint32_t other = first_side ? p.slot_b : p.slot_a;
    const Id object = s_->entries[self].collider->game_object().id();
    for (std::size_t i = 0;; ++i) {
        if (!still_paired(p)) return false;
        // Looked up again after every call: a handler may have added components.
        GameObject* o = world_.find_object(object);
        if (!o || i >= o->components().size()) return true;
        Component* c = o->components()[i].get();
        // Stays go only to behaviours that take them: most want the enter and the exit alone.
        const std::uint32_t wanted = kind == stay
                                         ? (p.solid ? moment::collision_stay : moment::trigger_stay)
                                         : (p.solid ? moment::collision : moment::trigger);
        if (!(c->type().moments & wanted)) continue;
        auto* b = static_cast<Behaviour*>(c);  // only behaviours have moments
        if (!b->is_active_and_enabled()) continue;
        Collider& with = *s_->entries[other].collider;
        if (p.solid) {
            const Collision hit{&with, p.point, first_side ? p.normal : -p.normal};
            switch (kind) {
                case enter:
                    world_.guarded(b, "collision enter", [&] { b->on_collision_enter(hit); });
                    break;
                case stay:
                    world_.guarded(b, "collision stay", [&] { b->on_collision_stay(hit); });
                    break;
                default:
                    world_.guarded(b, "collision exit", [&] { b->on_collision_exit(hit); });
                    break;
            }
            continue;
        }
        switch (kind) {
            case enter:
                world_.guarded(b, "trigger enter", [&] { b->on_trigger_enter(with); });
                break;
            case stay:
                world_.guarded(b, "trigger stay", [&] { b->on_trigger_stay(with); });
                break;
            default:
                world_.guarded(b, "trigger exit", [&] { b->on_trigger_exit(with); });
                break;
        }
    }
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance,
                           physics::RaycastHit& hit, std::uint32_t mask,
                           physics::Triggers triggers) {
    const float length = glm::length(direction);
    if (!(length > 0) || !std::isfinite(length) || !finite(origin) || !(max_distance > 0))
        return false;
    const Vec3 dir = direction / length;
    const float reach = std::min(max_distance, max_reach);
    sync_for_query();

    struct Ray : btCollisionWorld::ClosestRayResultCallback {
        Ray(const btVector3& from, const btVector3& to, const State& s, std::uint32_t m,
            physics::Triggers t)
            : ClosestRayResultCallback(from, to), state(s), mask(m), triggers(t) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return state.accepts(proxy, mask, triggers) &&
                   state.may_touch(proxy, to_vec(m_rayFromWorld), to_vec(m_rayToWorld), 0);
        }
        const State& state;
        std::uint32_t mask;
        physics::Triggers triggers;
    };
    const btVector3 from = to_bt(origin), to = to_bt(origin + dir * reach);
    Ray ray(from, to, *s_, mask, triggers);
    // The same result carried through both worlds keeps the nearest hit of either.
    s_->solids.world.rayTest(from, to, ray);
    if (triggers == physics::Triggers::hit) s_->triggers.world.rayTest(from, to, ray);
    if (!ray.hasHit()) return false;
    const Entry* e = s_->entry_of(ray.m_collisionObject);
    if (!e) return false;
    hit.collider = e->collider;
    hit.distance = ray.m_closestHitFraction * reach;
    hit.point = origin + dir * hit.distance;
    hit.normal = to_vec(ray.m_hitNormalWorld.normalized());
    return true;
}

std::size_t PhysicsWorld::overlap_sphere(Vec3 centre, float radius, std::vector<Collider*>& out,
                                         std::uint32_t mask, physics::Triggers triggers) {
    out.clear();
    if (!finite(centre) || !(radius > 0) || !std::isfinite(radius)) return 0;
    sync_for_query();
    btSphereShape sphere(std::min(radius, max_reach));
    btCollisionObject probe;  // never in the world, so never one of the results
    probe.setCollisionShape(&sphere);
    probe.setUserIndex(-1);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(centre)));

    struct Overlaps : btCollisionWorld::ContactResultCallback {
        Overlaps(const State& s, const btCollisionObject& p, std::uint32_t m, physics::Triggers t,
                 std::vector<std::uint32_t>& f)
            : state(s), probe(p), mask(m), triggers(t), found(f) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return state.accepts(proxy, mask, triggers);
        }
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int,
                                 int, const btCollisionObjectWrapper* w1, int, int) override {
            const btCollisionObject* other = w0->getCollisionObject() == &probe
                                                 ? w1->getCollisionObject()
                                                 : w0->getCollisionObject();
            if (point.getDistance() < 0 && state.entry_of(other))
                found.push_back(static_cast<std::uint32_t>(other->getUserIndex()));
            return 0;
        }
        const State& state;
        const btCollisionObject& probe;
        std::uint32_t mask;
        physics::Triggers triggers;
        std::vector<std::uint32_t>& found;
    };
    s_->scratch.clear();
    Overlaps overlaps(*s_, probe, mask, triggers, s_->scratch);
    s_->solids.world.contactTest(&probe, overlaps);
    if (triggers == physics::Triggers::hit) s_->triggers.world.contactTest(&probe, overlaps);

    auto serial = [this](std::uint32_t slot) { return s_->entries[slot].collider->serial_; };
    std::sort(s_->scratch.begin(), s_->scratch.end(),
              [&](std::uint32_t a, std::uint32_t b) { return serial(a) < serial(b); });
    s_->scratch.erase(std::unique(s_->scratch.begin(), s_->scratch.end()), s_->scratch.end());
    for (std::uint32_t slot : s_->scratch) out.push_back(s_->entries[slot].collider);
    return out.size();
}

physics::MoveResult PhysicsWorld::move_character(GameObject& character, Vec3 delta,
                                                 std::uint32_t mask) {
    physics::MoveResult result;
    if (!finite(delta)) return result;
    sync_for_query();
    const Entry* body = nullptr;
    for (const auto& component : character.components()) {
        auto* c = dynamic_cast<Collider*>(component.get());
        if (!c || c->physics_ != this || c->is_trigger) continue;
        const Entry& e = s_->entries[c->slot_];
        if (e.bullet) {
            body = &e;
            break;
        }
    }
    Transform& transform = character.transform();
    if (!body) {
        transform.set_position(transform.position() + delta);
        result.moved = delta;
        return result;
    }

    struct Sweep : btCollisionWorld::ClosestConvexResultCallback {
        Sweep(const btVector3& from, const btVector3& to, const State& s, std::uint32_t m,
              const Transform& c, Vec3 d, float w)
            : ClosestConvexResultCallback(from, to),
              state(s),
              mask(m),
              character(c),
              dir(d),
              widen(w) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!state.accepts(proxy, mask, physics::Triggers::ignore)) return false;
            if (!state.may_touch(proxy, to_vec(m_convexFromWorld), to_vec(m_convexToWorld), widen))
                return false;
            const Entry* e =
                state.entry_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            for (const Transform* t = &e->collider->transform(); t; t = t->parent())
                if (t == &character) return false;  // the character never blocks itself
            return true;
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                                 bool normal_in_world) override {
            btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                r.m_hitNormalLocal;
            // Moving along or away from a surface it already touches: not a block.
            if (n.dot(to_bt(dir)) > -facing_tolerance) return m_closestHitFraction;
            return ClosestConvexResultCallback::addSingleResult(r, normal_in_world);
        }
        const State& state;
        std::uint32_t mask;
        const Transform& character;
        Vec3 dir;
        float widen;  // how far the moving volume reaches from its centre's path
    };

    const btTransform start = body->object->getWorldTransform();
    const btConvexShape* volume = body->volume.get();
    const Vec3 origin = to_vec(start.getOrigin());
    // A round volume lies within its radius and half its length of its centre, which is the
    // origin of its transform; a box is not looked at so closely.
    const Round& round = s_->hot[body->collider->slot_].round;
    const float widen = round.valid ? round.radius + 0.5f * glm::length(round.b - round.a)
                                    : std::numeric_limits<float>::infinity();
    Vec3 pos = origin;
    Vec3 remaining = delta;
    for (int i = 0; i < slide_iterations; ++i) {
        const float length = glm::length(remaining);
        if (length < 1e-6f) break;
        const Vec3 dir = remaining / length;
        btTransform from = start, to = start;
        from.setOrigin(to_bt(pos));
        to.setOrigin(to_bt(pos + remaining));
        Sweep sweep(from.getOrigin(), to.getOrigin(), *s_, mask, transform, dir, widen);
        s_->solids.world.convexSweepTest(volume, from, to, sweep);  // triggers never block
        if (!sweep.hasHit()) {
            pos += remaining;
            break;
        }
        const Vec3 normal = to_vec(sweep.m_hitNormalWorld.normalized());
        const float travel = std::max(0.0f, sweep.m_closestHitFraction * length - skin);
        pos += dir * travel;
        remaining -= dir * travel;
        remaining -= normal * glm::dot(remaining, normal);  // what is left slides along it
        result.blocked = true;
        result.normal = normal;
    }
    result.moved = pos - origin;
    // The queries that follow find it where it went: its transform tells of the move.
    transform.set_position(transform.position() + result.moved);
    return result;
}

std::size_t PhysicsWorld::cast_segments(std::span<const physics::Segment> segments,
                                        std::span<physics::SegmentHit> hits, std::uint32_t mask,
                                        physics::Triggers triggers) {
    const std::size_t count = std::min(segments.size(), hits.size());
    if (count == 0) return 0;
    sync_for_query();  // once for the whole batch

    struct Ray : btCollisionWorld::ClosestRayResultCallback {
        Ray(const btVector3& from, const btVector3& to, const State& s, std::uint32_t m,
            physics::Triggers t)
            : ClosestRayResultCallback(from, to), state(s), mask(m), triggers(t) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return state.accepts(proxy, mask, triggers) &&
                   state.may_touch(proxy, to_vec(m_rayFromWorld), to_vec(m_rayToWorld), 0);
        }
        const State& state;
        std::uint32_t mask;
        physics::Triggers triggers;
    };
    std::size_t hit_count = 0;
    for (std::size_t i = 0; i < count; ++i) {
        physics::SegmentHit& hit = hits[i];
        hit = physics::SegmentHit{};
        const Vec3 from = segments[i].from, to = segments[i].to;
        const float length = glm::length(to - from);
        if (!(length > 0) || !(length <= max_reach) || !finite(from) || !finite(to)) continue;
        const btVector3 a = to_bt(from), b = to_bt(to);
        Ray ray(a, b, *s_, mask, triggers);
        s_->solids.world.rayTest(a, b, ray);
        if (triggers == physics::Triggers::hit) s_->triggers.world.rayTest(a, b, ray);
        if (!ray.hasHit()) continue;
        const Entry* e = s_->entry_of(ray.m_collisionObject);
        if (!e) continue;
        hit.collider = e->collider;
        hit.fraction = ray.m_closestHitFraction;
        hit.point = from + (to - from) * hit.fraction;
        hit.normal = to_vec(ray.m_hitNormalWorld.normalized());
        ++hit_count;
    }
    return hit_count;
}

}  // namespace pt::engine
