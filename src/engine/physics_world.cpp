#include "engine/physics_world.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/world.h"
#include "platform/log.h"

namespace pt::engine {
namespace {

// Broad-phase groups. A solid whose object takes no collision reports only pairs with
// triggers and listening solids, so the pair cache never fills with walls touching floors,
// which nothing would report.
constexpr int solid_group = 1;
constexpr int trigger_group = 2;
constexpr int listening_group = 4;

int group_of(bool trigger, bool listening) {
    return trigger ? trigger_group : listening ? listening_group : solid_group;
}

int mask_of(int group) {
    return group == solid_group ? trigger_group | listening_group
                                : solid_group | trigger_group | listening_group;
}

// Whether any behaviour of the object takes collision reports.
bool listens(const GameObject& object) {
    for (const auto& c : object.components())
        if (c->type().moments & moment::collision) return true;
    return false;
}

// Volumes thinner than this are thickened to it: Bullet's shapes need some extent.
constexpr float min_extent = 1e-4f;
// Rays and query spheres are cut to this reach, so an "endless" ray stays a number Bullet can
// handle.
constexpr float max_reach = 1e5f;
// The gap a moving character keeps to what blocks it, so that its next move starts clear.
constexpr float skin = 0.01f;
// Queries between steps keep following a collider for this many steps after it last changed.
constexpr std::uint64_t awake_steps = 50;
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

// Whether two volumes overlap, and where most deeply. Bullet also hands back near misses
// (positive distances): a trigger counts only points of penetration, a solid also a touch.
struct OverlapTest : btCollisionWorld::ContactResultCallback {
    OverlapTest(const btCollisionObject* a, bool touch_counts) : a(a), touch_counts(touch_counts) {}
    const btCollisionObject* a;  // the side whose way out `normal` is
    bool touch_counts;
    bool overlapping = false;
    btScalar deepest = 0;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        const btScalar d = p.getDistance();
        if (d > 0 || (d == 0 && !touch_counts)) return 0;
        if (overlapping && d >= deepest) return 0;
        overlapping = true;
        deepest = d;
        point = to_vec((p.m_positionWorldOnA + p.m_positionWorldOnB) * btScalar(0.5));
        // Bullet's normal lies on the second object and faces the first.
        const Vec3 n = to_vec(p.m_normalWorldOnB);
        normal = w1->getCollisionObject() == a ? -n : n;
        return 0;
    }
};

}  // namespace

struct PhysicsWorld::Entry {
    Collider* collider = nullptr;
    std::uint64_t registration = 0;  // 0: a free slot
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btConvexShape> volume;
    // What the volume was last built from, to notice changes.
    Mat4 matrix{0.0f};
    Collider::Shape shape;
    Vec3 center{0, 0, 0};
    Vec3 dims{-1, -1, -1};
    bool trigger = false;
    bool listening = false;  // its object takes collision reports
    int group = 0;           // the broad-phase group it was put in
    bool in_world = false;
    bool reported_unusable = false;
    // Changed in the last steps: queries between steps read it again.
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
    // Declared in this order so that the collision world goes first.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};

    std::vector<Entry> entries;
    std::vector<std::uint32_t> free_slots;
    std::uint64_t registrations = 0;
    std::uint64_t steps = 0;
    std::vector<std::uint32_t> awake;          // slots of the awake entries
    std::uint64_t seen_transform_changes = 0;  // Transform::change_count() at the last full sync
    // Overlapping pairs, sorted: those of the last step, and those found now.
    std::vector<Pair> active, found;
    struct Event {
        Pair pair;
        Report kind;
    };
    std::vector<Event> events;
    std::vector<std::uint32_t> scratch;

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
        if (!e || (e->trigger && triggers == physics::Triggers::ignore)) return false;
        int layer = e->collider->game_object().layer();
        return ((mask >> layer) & 1u) != 0;
    }
};

PhysicsWorld::PhysicsWorld(World& world) : world_(world), s_(std::make_unique<State>()) {}

PhysicsWorld::~PhysicsWorld() {
    // Colliders may outlive the physics world at shutdown; they must not reach back into it.
    for (Entry& e : s_->entries) {
        if (!e.collider) continue;
        if (e.in_world) s_->world.removeCollisionObject(e.object.get());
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
    }
    Entry& e = s_->entries[slot];
    e = Entry{};
    e.collider = &collider;
    e.registration = ++s_->registrations;
    e.object = std::make_unique<btCollisionObject>();
    e.object->setUserIndex(static_cast<int>(slot));
    e.trigger = collider.is_trigger;
    e.listening = listens(collider.game_object());
    collider.physics_ = this;
    collider.slot_ = slot;
    refresh(e, true);
    note_change(slot);
}

void PhysicsWorld::remove(Collider& collider) {
    if (collider.physics_ != this) return;
    const std::uint32_t slot = collider.slot_;
    Entry& e = s_->entries[slot];
    if (e.in_world) s_->world.removeCollisionObject(e.object.get());
    if (e.awake) std::erase(s_->awake, slot);
    // Its pairs end here, without exit reports; reports already planned for this step see the
    // registration gone and are dropped too.
    const std::uint64_t reg = e.registration;
    std::erase_if(s_->active, [&](const Pair& p) {
        return (p.slot_a == slot && p.reg_a == reg) || (p.slot_b == slot && p.reg_b == reg);
    });
    e = Entry{};
    s_->free_slots.push_back(slot);
    collider.physics_ = nullptr;
}

void PhysicsWorld::listeners_changed(GameObject& object) {
    if (!listens(object)) return;
    for (const auto& component : object.components()) {
        auto* c = dynamic_cast<Collider*>(component.get());
        if (!c || c->physics_ != this) continue;
        Entry& e = s_->entries[c->slot_];
        if (e.listening) continue;
        e.listening = true;
        refresh(e, true);  // into the listening group
        note_change(c->slot_);
    }
}

void PhysicsWorld::note_change(std::uint32_t slot) {
    Entry& e = s_->entries[slot];
    e.changed_at = s_->steps;
    if (!e.awake) {
        e.awake = true;
        s_->awake.push_back(slot);
    }
}

void PhysicsWorld::sync_all() {
    ++s_->steps;
    refresh_all();
    std::erase_if(s_->awake, [this](std::uint32_t slot) {
        Entry& e = s_->entries[slot];
        if (s_->steps - e.changed_at <= awake_steps) return false;
        e.awake = false;
        return true;
    });
}

void PhysicsWorld::refresh_all() {
    s_->seen_transform_changes = Transform::change_count();
    for (std::uint32_t slot = 0; slot < s_->entries.size(); ++slot)
        if (s_->entries[slot].collider && refresh(s_->entries[slot], false)) note_change(slot);
}

// A query sees every object where it is now. When no transform has changed since the last full
// look, only the colliders that changed lately (size, trigger flag) need one.
void PhysicsWorld::sync_for_query() {
    if (Transform::change_count() != s_->seen_transform_changes) {
        refresh_all();
    } else {
        sync_awake();
    }
}

void PhysicsWorld::sync_awake() {
    for (std::uint32_t slot : s_->awake)
        if (refresh(s_->entries[slot], false)) s_->entries[slot].changed_at = s_->steps;
}

bool PhysicsWorld::refresh(Entry& e, bool force) {
    Collider& c = *e.collider;
    const Transform& t = c.transform();
    const Mat4& m = t.local_to_world();
    const Collider::Shape shape = c.shape();
    const bool trigger = c.is_trigger;
    const int group = group_of(trigger, e.listening);
    if (!force && m == e.matrix && shape == e.shape && c.center == e.center && group == e.group)
        return false;
    const bool regroup = group != e.group || !e.in_world;
    e.matrix = m;
    e.shape = shape;
    e.center = c.center;
    e.trigger = trigger;
    e.group = group;

    const Vec3 origin = Vec3(m * Vec4(c.center, 1.0f));
    const Quat rotation = t.rotation();
    const Vec3 dims = dimensions(shape, glm::abs(t.lossy_scale()));
    if (!finite(origin) || !finite(rotation) || !finite(dims)) {
        // Left out until its numbers are sane again; its pairs end in the next step.
        if (e.in_world) s_->world.removeCollisionObject(e.object.get());
        e.in_world = false;
        if (!e.reported_unusable)
            log::error("Physics: the collider of \"" + c.game_object().path() +
                       "\" has a position, rotation or size that is not a number; it is left "
                       "out until that is mended");
        e.reported_unusable = true;
        return true;
    }
    e.reported_unusable = false;
    if (!e.volume || dims != e.dims) {
        // Rebuilt rather than rescaled: sizes change rarely, and a fresh shape is exact. The
        // pair cache holds no narrow-phase state that could point at the old one.
        e.volume = make_shape(shape, dims);
        e.dims = dims;
        e.object->setCollisionShape(e.volume.get());
    }
    e.object->setWorldTransform(
        btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w), to_bt(origin)));
    if (regroup) {
        if (e.in_world) s_->world.removeCollisionObject(e.object.get());
        s_->world.addCollisionObject(e.object.get(), group, mask_of(group));
        e.in_world = true;
    } else {
        s_->world.updateSingleAabb(e.object.get());
    }
    return true;
}

void PhysicsWorld::step() {
    sync_all();
    find_overlaps();
    deliver();
}

void PhysicsWorld::find_overlaps() {
    stats_ = {};
    stats_.colliders = collider_count();
    s_->world.computeOverlappingPairs();
    btOverlappingPairCache& cache = *s_->broadphase.getOverlappingPairCache();
    const int count = cache.getNumOverlappingPairs();
    stats_.broad_pairs = static_cast<std::size_t>(count);
    btBroadphasePair* pairs = cache.getOverlappingPairArrayPtr();
    s_->found.clear();
    for (int i = 0; i < count; ++i) {
        btBroadphaseProxy* p0 = pairs[i].m_pProxy0;
        btBroadphaseProxy* p1 = pairs[i].m_pProxy1;
        // The cache lets go of pairs that drifted apart a few at a time.
        if (!TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax))
            continue;
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        const Entry* a = s_->entry_of(o0);
        const Entry* b = s_->entry_of(o1);
        if (!a || !b) continue;
        const bool solid = !a->trigger && !b->trigger;
        // The groups already keep apart two solids that nobody listens to; checked here too so
        // that such a pair could never be reported.
        if (solid && !a->listening && !b->listening) continue;
        if (&a->collider->game_object() == &b->collider->game_object()) continue;
        if (b->collider->serial_ < a->collider->serial_) std::swap(a, b);
        ++stats_.narrow_checks;
        OverlapTest test(a->object.get(), solid);
        s_->world.contactPairTest(o0, o1, test);
        if (!test.overlapping) continue;
        s_->found.push_back(Pair{a->collider->serial_, b->collider->serial_, a->collider->slot_,
                                 b->collider->slot_, a->registration, b->registration, solid,
                                 test.point, test.normal});
        ++(solid ? stats_.touching : stats_.overlapping);
    }
    std::sort(s_->found.begin(), s_->found.end());

    // Last step's pairs against this step's, both sorted: exits, enters and stays in pair order.
    s_->events.clear();
    const auto& before = s_->active;
    const auto& now = s_->found;
    std::size_t i = 0, j = 0;
    while (i < before.size() || j < now.size()) {
        if (j == now.size() || (i < before.size() && before[i] < now[j])) {
            s_->events.push_back({before[i++], exit});
        } else if (i == before.size() || now[j] < before[i]) {
            s_->events.push_back({now[j++], enter});
        } else {
            // The same two colliders, but one has left and come back since: a new pair.
            const bool same = before[i].reg_a == now[j].reg_a && before[i].reg_b == now[j].reg_b;
            s_->events.push_back({now[j++], same ? stay : enter});
            ++i;
        }
    }
    s_->active.swap(s_->found);
}

bool PhysicsWorld::still_paired(const Pair& p) const {
    return s_->entries[p.slot_a].registration == p.reg_a &&
           s_->entries[p.slot_b].registration == p.reg_b;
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
        if (!(c->type().moments & (p.solid ? moment::collision : moment::trigger))) continue;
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
            return state.accepts(proxy, mask, triggers);
        }
        const State& state;
        std::uint32_t mask;
        physics::Triggers triggers;
    };
    const btVector3 from = to_bt(origin), to = to_bt(origin + dir * reach);
    Ray ray(from, to, *s_, mask, triggers);
    s_->world.rayTest(from, to, ray);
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
    s_->world.contactTest(&probe, overlaps);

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
    Entry* body = nullptr;
    std::uint32_t body_slot = 0;
    for (const auto& component : character.components()) {
        auto* c = dynamic_cast<Collider*>(component.get());
        if (!c || c->physics_ != this || c->is_trigger) continue;
        Entry& e = s_->entries[c->slot_];
        // It may have been at rest and moved since: sweep it from where it is now.
        if (refresh(e, false)) note_change(c->slot_);
        if (e.in_world) {
            body = &e;
            body_slot = c->slot_;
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
              const Transform& c, Vec3 d)
            : ClosestConvexResultCallback(from, to), state(s), mask(m), character(c), dir(d) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            if (!state.accepts(proxy, mask, physics::Triggers::ignore)) return false;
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
    };

    const btTransform start = body->object->getWorldTransform();
    const btConvexShape* volume = body->volume.get();
    const Vec3 origin = to_vec(start.getOrigin());
    Vec3 pos = origin;
    Vec3 remaining = delta;
    for (int i = 0; i < slide_iterations; ++i) {
        const float length = glm::length(remaining);
        if (length < 1e-6f) break;
        const Vec3 dir = remaining / length;
        btTransform from = start, to = start;
        from.setOrigin(to_bt(pos));
        to.setOrigin(to_bt(pos + remaining));
        Sweep sweep(from.getOrigin(), to.getOrigin(), *s_, mask, transform, dir);
        s_->world.convexSweepTest(volume, from, to, sweep);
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
    transform.set_position(transform.position() + result.moved);
    // The queries that follow find it where it went.
    if (refresh(*body, false)) note_change(body_slot);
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
            return state.accepts(proxy, mask, triggers);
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
        s_->world.rayTest(a, b, ray);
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
