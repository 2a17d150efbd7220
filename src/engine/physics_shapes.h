// The volumes of the physics world as numbers: how a collider's shape and scale become a
// Bullet shape, the round volumes (spheres and capsules) as a segment and a radius, and the
// exact tests between them that spare Bullet's general ones.
#pragma once

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>

#include "platform/physics.h"

namespace pt::engine::shapes {

// Volumes thinner than this are thickened to it: Bullet's shapes need some extent.
inline constexpr float min_extent = 1e-4f;

inline btVector3 to_bt(Vec3 v) {
    return btVector3(v.x, v.y, v.z);
}

inline Vec3 to_vec(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}

inline bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline bool finite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// The scaled parameters of a volume: a box's half extents, a sphere's radius in x, a
// capsule's radius in x and the length of its straight part in y.
Vec3 dimensions(const Collider::Shape& shape, Vec3 scale);

std::unique_ptr<btConvexShape> make_shape(const Collider::Shape& shape, Vec3 dims);

// A sphere or a capsule as the points within `radius` of the segment from a to b (a sphere's
// segment is a point): two of them overlap when their segments come closer than their radii.
struct Round {
    bool valid = false;  // false for boxes
    Vec3 a{0, 0, 0}, b{0, 0, 0};
    float radius = 0;
};

// The squared distance between the segments p0-p1 and q0-q1.
float segment_distance2(Vec3 p0, Vec3 p1, Vec3 q0, Vec3 q1);

// Where the segment from `from` to `from + delta` first enters a volume, as a fraction of it
// below `limit`, with the volume's outward normal there. A segment that starts inside the
// volume does not hit it. These are exact, where Bullet's general ray test closes in on the
// surface step by step.
bool ray_round(const Round& round, Vec3 from, Vec3 delta, float limit, float& fraction,
               Vec3& normal);
// A box of half extents `half` about `centre`, turned by `turn`.
bool ray_box(Vec3 centre, const glm::mat3& turn, Vec3 half, Vec3 from, Vec3 delta, float limit,
             float& fraction, Vec3& normal);

// Where a ball of `radius` moving from `from` by `delta` first touches a volume (a round one,
// or else a box of half extents `half` about `centre`, turned by `turn`), as a fraction of the
// move below `limit`, with the volume's outward normal at the touch. A ball that already
// touches or overlaps the volume touches it at 0, with the normal pointing from the volume's
// nearest point to the ball's centre.
bool sweep_ball_round(Vec3 from, Vec3 delta, float radius, const Round& round, float limit,
                      float& fraction, Vec3& normal);
bool sweep_ball_box(Vec3 from, Vec3 delta, float radius, Vec3 centre, const glm::mat3& turn,
                    Vec3 half, float limit, float& fraction, Vec3& normal);

// Whether a ball and a box (half extents `half` about `centre`, turned by `turn`) overlap;
// touching is not enough.
bool ball_box_overlap(Vec3 ball, float radius, Vec3 centre, const glm::mat3& turn, Vec3 half);
// Whether two boxes overlap (touching is not enough): no axis of either box, nor any cross of
// an edge of one with an edge of the other, keeps them apart.
bool box_box_overlap(Vec3 centre_a, const glm::mat3& turn_a, Vec3 half_a, Vec3 centre_b,
                     const glm::mat3& turn_b, Vec3 half_b);

// Whether two convex volumes overlap (touching is not enough): Bullet's distance between
// them, margins included, is below zero. No manifold or algorithm is made for it.
bool convex_overlap(const btConvexShape* a, const btTransform& ta, const btConvexShape* b,
                    const btTransform& tb);

// Whether two volumes touch, and where most deeply. Bullet also hands back near misses
// (positive distances); a touch counts.
struct ContactTest : btCollisionWorld::ContactResultCallback {
    explicit ContactTest(const btCollisionObject* side) : a(side) {}
    const btCollisionObject* a;  // the side whose way out `normal` is
    bool touching = false;
    btScalar deepest = 0;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override;
};

}  // namespace pt::engine::shapes
