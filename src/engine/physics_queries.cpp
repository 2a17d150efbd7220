/*
 * Answers rays, segment batches, swept balls and sphere overlaps against the colliders in the
 * shared physics state. Each ray or segment goes through nearest(), which picks a source of
 * candidates by length and lets one Nearest object judge them all, so the answer does not depend
 * on the source or its order. Swept balls go through first_ball_touch(), which uses the grids at
 * every length, while sphere overlaps are left to Bullet's contact test. Slots index the state's
 * entries and hot records alike, and a collider's serial settles ties and orders results.
 */
#include "engine/physics_queries.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace pt::engine {
namespace {

using shapes::finite;
using shapes::to_bt;
using shapes::to_vec;

// Rays and query spheres are cut to this reach, so an "endless" ray stays a number Bullet can
// handle.
constexpr float max_reach = 1e5f;

// Segments up to this long (a ground probe, a step's bullet) look for what they may meet in
// the physics world's grids, where a few cells hold it; longer ones walk Bullet's tree.
constexpr float short_segment = 2.0f;

// The nearest accepted collider on a segment among those offered, each tested exactly for
// its shape. Of two hits at the same distance a solid wins over a trigger, and the earlier
// made collider over a later one, whatever order they are offered in.
struct Nearest {
    Nearest(const PhysicsState& s, Vec3 start, Vec3 end, std::uint32_t m, physics::Triggers t)
        : state(s), from(start), delta(end - start), mask(m), triggers(t) {}
    // Offers may come in any order and more than once: a candidate replaces the best only if it is
    // nearer, or equally far and preferred by wins_tie().
    void consider(std::uint32_t slot) {
        if (!state.accepts(slot, mask, triggers)) return;
        const PhysicsEntry& e = state.entries[slot];
        const PhysicsHot& h = state.hot[slot];
        float f = 0;
        Vec3 n;
        // Hits at the distance of the nearest so far are looked at too, for the rule above.
        const float limit = std::nextafter(fraction, 2.0f);
        // Both tests report no hit for a segment that starts inside the volume, so a ray cast from
        // within a collider passes out of it unseen.
        const bool hit = h.round.valid
                             ? shapes::ray_round(h.round, from, delta, limit, f, n)
                             : shapes::ray_box(e.origin, e.turn, e.dims, from, delta, limit, f, n);
        // The tie rule needs an earlier find to compare with. Without one, a hit at fraction 1,
        // the segment's very end, is taken as it is.
        if (!hit || (f == fraction && found && !wins_tie(slot))) return;
        fraction = f;
        normal = n;
        found = slot;
    }
    // Call only once something is found, as it reads the best slot so far. A solid made tenth
    // beats a trigger made first; between two of a kind the lower serial wins.
    bool wins_tie(std::uint32_t slot) const {
        const PhysicsHot& now = state.hot[slot];
        const PhysicsHot& best = state.hot[*found];
        if (now.trigger != best.trigger) return !now.trigger;
        return now.serial < best.serial;
    }
    const PhysicsState& state;
    Vec3 from, delta;
    std::uint32_t mask;
    physics::Triggers triggers;
    // Shrinks with each nearer hit, so later candidates are tested against an ever shorter
    // segment.
    float fraction = 1;
    Vec3 normal{0, 0, 0};
    std::optional<std::uint32_t> found;
};

// Bullet's tree offers the volumes whose boxes the segment passes through.
struct TreeWalk : btBroadphaseRayCallback {
    explicit TreeWalk(Nearest& n) : nearest(n) {
        // What Bullet's tree reads of a ray to skip the branches it misses.
        btVector3 dir = to_bt(n.delta);
        dir.normalize();
        for (int i = 0; i < 3; ++i) {
            // An axis the ray does not move along gets a huge number in place of a division by
            // zero.
            m_rayDirectionInverse[i] =
                dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        // The segment's length: for a delta of (3, 0, 4) the direction is (0.6, 0, 0.8) and the
        // product 1.8 + 3.2 = 5.
        m_lambda_max = dir.dot(to_bt(n.delta));
    }
    bool process(const btBroadphaseProxy* proxy) override {
        const int slot =
            static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex();
        if (slot >= 0) nearest.consider(static_cast<std::uint32_t>(slot));
        // The walk goes on after a hit, since the tree does not offer volumes in order of
        // distance.
        return true;
    }
    Nearest& nearest;
};

// A sweep touch whose surface does not face the motion (the ball moves along or away from it)
// does not block.
constexpr float facing_tolerance = 1e-4f;

// Whether a transform is the ancestor itself or lies anywhere below it. With no ancestor nothing
// is within, so nothing is ignored.
bool within(const Transform& t, const Transform* ancestor) {
    if (!ancestor) return false;
    for (const Transform* p = &t; p; p = p->parent())
        if (p == ancestor) return true;
    return false;
}

}  // namespace

// Gathers candidates from the box around the whole move and keeps the earliest blocking touch. On
// a miss `fraction` is left at 1, while `normal` and `slot` stay as the caller had them.
bool first_ball_touch(const PhysicsState& s, Vec3 from, Vec3 delta, float radius,
                      std::uint32_t mask, const Transform* ignored, float& fraction, Vec3& normal,
                      std::uint32_t* slot) {
    const Vec3 to = from + delta;
    // The box must hold the ball, not just its centre's path; the extra millimetre-sized margin
    // keeps rounding from dropping a volume the ball barely reaches.
    const Vec3 pad(radius + 1e-3f);
    const Aabb box{glm::min(from, to) - pad, glm::max(from, to) + pad};
    const Vec3 dir = glm::normalize(delta);
    fraction = 1;
    bool found = false;
    std::uint32_t best = 0;
    auto consider = [&](std::uint32_t candidate) {
        if (!s.accepts(candidate, mask, physics::Triggers::ignore)) return;
        const PhysicsEntry& e = s.entries[candidate];
        const PhysicsHot& h = s.hot[candidate];
        if (within(e.collider->transform(), ignored)) return;
        float f = 0;
        Vec3 n;
        // The shape tests want a fraction below the limit, so the limit is one float step above
        // the best: an equal hit then gets through to the serial rule below.
        const float limit = std::nextafter(fraction, 2.0f);
        const bool hit = h.round.valid
                             ? shapes::sweep_ball_round(from, delta, radius, h.round, limit, f, n)
                             : shapes::sweep_ball_box(from, delta, radius, e.origin, e.turn, e.dims,
                                                      limit, f, n);
        // Dropped before it is recorded, so a surface the ball slides along cannot hide one
        // further on. On a floor with normal (0, 1, 0), moving along x gives 0 and is let go;
        // moving straight down gives -1 and blocks, at fraction 0 if already touching.
        if (!hit || glm::dot(n, dir) > -facing_tolerance) return;
        if (found && f == fraction && h.serial > s.hot[best].serial) return;
        fraction = f;
        normal = n;
        best = candidate;
        found = true;
    };
    s.quiet_grid.search(box, consider);  // triggers never block
    s.listener_grid.search(box, consider);
    if (found && slot) *slot = best;
    return found;
}

// Writes `fraction` and `normal` only on a hit. The returned entry points into the state's
// entries, which can move when colliders are registered, so read it at once.
const PhysicsEntry* PhysicsQueries::nearest(Vec3 from, Vec3 to, std::uint32_t mask,
                                            physics::Triggers triggers, float& fraction,
                                            Vec3& normal) const {
    Nearest nearest(s_, from, to, mask, triggers);
    if (glm::length(to - from) <= short_segment) {
        const Aabb box{glm::min(from, to), glm::max(from, to)};
        auto offer = [&nearest](std::uint32_t slot) { nearest.consider(slot); };
        s_.quiet_grid.search(box, offer);
        s_.listener_grid.search(box, offer);
        if (triggers == physics::Triggers::hit) s_.trigger_grid.search(box, offer);
    } else {
        TreeWalk walk(nearest);
        // Solids and triggers live in separate Bullet worlds. Both walks feed the same Nearest, so
        // a trigger competes with the solids already found.
        s_.solids.broadphase.rayTest(to_bt(from), to_bt(to), walk);
        if (triggers == physics::Triggers::hit)
            s_.triggers.broadphase.rayTest(to_bt(from), to_bt(to), walk);
    }
    if (!nearest.found) return nullptr;
    fraction = nearest.fraction;
    normal = nearest.normal;
    return &s_.entries[*nearest.found];
}

bool PhysicsQueries::raycast(Vec3 origin, Vec3 direction, float max_distance,
                             physics::RaycastHit& hit, std::uint32_t mask,
                             physics::Triggers triggers) const {
    const float length = glm::length(direction);
    // The comparisons are negated so that NaN fails them too. An infinite `max_distance` passes
    // and is cut to the reach below.
    if (!(length > 0) || !std::isfinite(length) || !finite(origin) || !(max_distance > 0))
        return false;
    const Vec3 dir = direction / length;
    const float reach = std::min(max_distance, max_reach);
    float fraction = 0;
    Vec3 normal;
    const PhysicsEntry* e = nearest(origin, origin + dir * reach, mask, triggers, fraction, normal);
    if (!e) return false;
    hit.collider = e->collider;
    // The fraction is of the reach, not of the direction given: a direction of (0, 0, 4) with a
    // maximum of 10 and a hit at 0.25 gives 2.5.
    hit.distance = fraction * reach;
    hit.point = origin + dir * hit.distance;
    hit.normal = normal;
    return true;
}

std::size_t PhysicsQueries::cast_segments(std::span<const physics::Segment> segments,
                                          std::span<physics::SegmentHit> hits, std::uint32_t mask,
                                          physics::Triggers triggers) const {
    // Results stand at their segment's index; whatever the longer span has beyond the shorter
    // one's end is left alone.
    const std::size_t count = std::min(segments.size(), hits.size());
    std::size_t hit_count = 0;
    for (std::size_t i = 0; i < count; ++i) {
        physics::SegmentHit& hit = hits[i];
        // Reset first, so a miss or a skipped segment leaves an empty result and not one from an
        // earlier batch.
        hit = physics::SegmentHit{};
        const Vec3 from = segments[i].from, to = segments[i].to;
        const float length = glm::length(to - from);
        // A segment beyond the reach is skipped, not shortened as a ray is, so a reported fraction
        // is always of the segment the caller gave.
        if (!(length > 0) || !(length <= max_reach) || !finite(from) || !finite(to)) continue;
        float fraction = 0;
        Vec3 normal;
        const PhysicsEntry* e = nearest(from, to, mask, triggers, fraction, normal);
        if (!e) continue;
        hit.collider = e->collider;
        hit.fraction = fraction;
        hit.point = from + (to - from) * hit.fraction;
        hit.normal = normal;
        ++hit_count;
    }
    return hit_count;
}

bool PhysicsQueries::sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance,
                                 physics::RaycastHit& hit, std::uint32_t mask,
                                 const Transform* ignored) const {
    const Vec3 dir = glm::normalize(direction);
    const float reach = std::min(max_distance, max_reach);
    float fraction = 1;
    Vec3 normal;
    std::uint32_t slot = 0;
    if (!first_ball_touch(s_, origin, dir * reach, std::min(radius, max_reach), mask, ignored,
                          fraction, normal, &slot))
        return false;
    hit.collider = s_.entries[slot].collider;
    hit.distance = fraction * reach;
    // Where the ball's centre is when it touches, not the point of contact on the surface.
    hit.point = origin + dir * hit.distance;
    hit.normal = normal;
    return true;
}

// Appends to `out` in order of creation and returns its whole size, including what it already
// held.
std::size_t PhysicsQueries::overlap_sphere(Vec3 centre, float radius, std::vector<Collider*>& out,
                                           std::uint32_t mask, physics::Triggers triggers) {
    btSphereShape sphere(std::min(radius, max_reach));
    btCollisionObject probe;  // never in the world, so never one of the results
    probe.setCollisionShape(&sphere);
    probe.setUserIndex(-1);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(centre)));

    struct Overlaps : btCollisionWorld::ContactResultCallback {
        Overlaps(const PhysicsState& s, const btCollisionObject& p, std::uint32_t m,
                 physics::Triggers t, std::vector<std::uint32_t>& f)
            : state(s), probe(p), mask(m), triggers(t), found(f) {}
        // Turns away colliders of the wrong layer or kind before Bullet works out their contacts.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return state.accepts(proxy, mask, triggers);
        }
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int,
                                 int, const btCollisionObjectWrapper* w1, int, int) override {
            // The probe may be either of the two objects, so the collider is whichever one is not
            // it.
            const btCollisionObject* other = w0->getCollisionObject() == &probe
                                                 ? w1->getCollisionObject()
                                                 : w0->getCollisionObject();
            // Only real penetration counts: Bullet also reports points at or just above zero
            // distance. It calls once per contact point, so one collider can be noted several
            // times.
            if (point.getDistance() < 0 && state.entry_of(other))
                found.push_back(static_cast<std::uint32_t>(other->getUserIndex()));
            return 0;
        }
        const PhysicsState& state;
        const btCollisionObject& probe;
        std::uint32_t mask;
        physics::Triggers triggers;
        std::vector<std::uint32_t>& found;
    };
    // The buffer is shared through the state and reused between calls, so it must start empty.
    s_.scratch.clear();
    Overlaps overlaps(s_, probe, mask, triggers, s_.scratch);
    s_.solids.world.contactTest(&probe, overlaps);
    if (triggers == physics::Triggers::hit) s_.triggers.world.contactTest(&probe, overlaps);

    auto serial = [this](std::uint32_t slot) { return s_.hot[slot].serial; };
    // Sorting by serial also brings repeats together, which the removal below relies on: slots 7,
    // 2, 7 with serials 1, 5, 1 become 7, 7, 2 and then 7, 2.
    std::sort(s_.scratch.begin(), s_.scratch.end(),
              [&](std::uint32_t a, std::uint32_t b) { return serial(a) < serial(b); });
    s_.scratch.erase(std::unique(s_.scratch.begin(), s_.scratch.end()), s_.scratch.end());
    for (std::uint32_t slot : s_.scratch) out.push_back(s_.entries[slot].collider);
    return out.size();
}

}  // namespace pt::engine
