#include "engine/physics_queries.h"

#include <algorithm>

namespace pt::engine {
namespace {

using shapes::finite;
using shapes::to_bt;
using shapes::to_vec;

// Rays and query spheres are cut to this reach, so an "endless" ray stays a number Bullet can
// handle.
constexpr float max_reach = 1e5f;

// Bullet's nearest hit among the colliders a query accepts, passing by the round volumes the
// ray clearly misses.
struct Ray : btCollisionWorld::ClosestRayResultCallback {
    Ray(const btVector3& from, const btVector3& to, const PhysicsState& s, std::uint32_t m,
        physics::Triggers t)
        : ClosestRayResultCallback(from, to), state(s), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return state.accepts(proxy, mask, triggers) &&
               state.may_touch(proxy, to_vec(m_rayFromWorld), to_vec(m_rayToWorld), 0);
    }
    const PhysicsState& state;
    std::uint32_t mask;
    physics::Triggers triggers;
};

}  // namespace

const PhysicsEntry* PhysicsQueries::nearest(Vec3 from, Vec3 to, std::uint32_t mask,
                                            physics::Triggers triggers, float& fraction,
                                            Vec3& normal) const {
    const btVector3 a = to_bt(from), b = to_bt(to);
    Ray ray(a, b, s_, mask, triggers);
    // The same result carried through both worlds keeps the nearest hit of either.
    s_.solids.world.rayTest(a, b, ray);
    if (triggers == physics::Triggers::hit) s_.triggers.world.rayTest(a, b, ray);
    if (!ray.hasHit()) return nullptr;
    const PhysicsEntry* e = s_.entry_of(ray.m_collisionObject);
    if (!e) return nullptr;
    fraction = ray.m_closestHitFraction;
    normal = to_vec(ray.m_hitNormalWorld.normalized());
    return e;
}

bool PhysicsQueries::raycast(Vec3 origin, Vec3 direction, float max_distance,
                             physics::RaycastHit& hit, std::uint32_t mask,
                             physics::Triggers triggers) const {
    const float length = glm::length(direction);
    if (!(length > 0) || !std::isfinite(length) || !finite(origin) || !(max_distance > 0))
        return false;
    const Vec3 dir = direction / length;
    const float reach = std::min(max_distance, max_reach);
    float fraction = 0;
    Vec3 normal;
    const PhysicsEntry* e = nearest(origin, origin + dir * reach, mask, triggers, fraction, normal);
    if (!e) return false;
    hit.collider = e->collider;
    hit.distance = fraction * reach;
    hit.point = origin + dir * hit.distance;
    hit.normal = normal;
    return true;
}

std::size_t PhysicsQueries::cast_segments(std::span<const physics::Segment> segments,
                                          std::span<physics::SegmentHit> hits, std::uint32_t mask,
                                          physics::Triggers triggers) const {
    const std::size_t count = std::min(segments.size(), hits.size());
    std::size_t hit_count = 0;
    for (std::size_t i = 0; i < count; ++i) {
        physics::SegmentHit& hit = hits[i];
        hit = physics::SegmentHit{};
        const Vec3 from = segments[i].from, to = segments[i].to;
        const float length = glm::length(to - from);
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
        const PhysicsState& state;
        const btCollisionObject& probe;
        std::uint32_t mask;
        physics::Triggers triggers;
        std::vector<std::uint32_t>& found;
    };
    s_.scratch.clear();
    Overlaps overlaps(s_, probe, mask, triggers, s_.scratch);
    s_.solids.world.contactTest(&probe, overlaps);
    if (triggers == physics::Triggers::hit) s_.triggers.world.contactTest(&probe, overlaps);

    auto serial = [this](std::uint32_t slot) { return s_.hot[slot].serial; };
    std::sort(s_.scratch.begin(), s_.scratch.end(),
              [&](std::uint32_t a, std::uint32_t b) { return serial(a) < serial(b); });
    s_.scratch.erase(std::unique(s_.scratch.begin(), s_.scratch.end()), s_.scratch.end());
    for (std::uint32_t slot : s_.scratch) out.push_back(s_.entries[slot].collider);
    return out.size();
}

}  // namespace pt::engine
