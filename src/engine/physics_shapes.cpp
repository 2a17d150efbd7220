#include "engine/physics_shapes.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <limits>

namespace pt::engine::shapes {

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

namespace {

using DVec3 = glm::dvec3;

// Where a ray (unit direction, distances along it) enters a ball, or a negative number.
double enter_ball(DVec3 from, DVec3 dir, DVec3 centre, double radius) {
    const DVec3 oc = from - centre;
    const double b = glm::dot(oc, dir);
    const double c = glm::dot(oc, oc) - radius * radius;
    const double h = b * b - c;
    return h < 0 ? -1 : -b - std::sqrt(h);
}

}  // namespace

bool ray_round(const Round& round, Vec3 from, Vec3 delta, float limit, float& fraction,
               Vec3& normal) {
    const double length = glm::length(DVec3(delta));
    if (!(length > 0)) return false;
    const DVec3 o(from), dir = DVec3(delta) / length, a(round.a), b(round.b);
    const double r = round.radius;
    const DVec3 axis = b - a;
    const double axis2 = glm::dot(axis, axis);
    // The point of the axis nearest a point, as a fraction of the axis.
    auto along = [&](DVec3 p) {
        return axis2 > 0 ? std::clamp(glm::dot(p - a, axis) / axis2, 0.0, 1.0) : 0.0;
    };
    const DVec3 from_axis = o - (a + axis * along(o));
    if (glm::dot(from_axis, from_axis) < r * r) return false;  // starts inside
    // The first entry into the union of the two end balls and the side of the cylinder
    // between them; entering through a flat end of the cylinder means entering a ball first.
    double best = std::numeric_limits<double>::infinity();
    for (const DVec3& end : {a, b})
        if (const double t = enter_ball(o, dir, end, r); t >= 0) best = std::min(best, t);
    if (axis2 > 0) {
        const DVec3 oa = o - a;
        const double bard = glm::dot(axis, dir), baoa = glm::dot(axis, oa);
        const double qa = axis2 - bard * bard;
        const double qb = axis2 * glm::dot(dir, oa) - baoa * bard;
        const double qc = axis2 * glm::dot(oa, oa) - baoa * baoa - r * r * axis2;
        const double h = qb * qb - qa * qc;
        if (qa > 1e-12 * axis2 && h >= 0) {
            const double t = (-qb - std::sqrt(h)) / qa;
            const double y = baoa + t * bard;
            if (t >= 0 && y >= 0 && y <= axis2) best = std::min(best, t);
        }
    }
    if (!(best < limit * length)) return false;
    const DVec3 point = o + dir * best;
    const DVec3 out = point - (a + axis * along(point));
    const double out_length = glm::length(out);
    normal = out_length > 0 ? Vec3(out / out_length) : Vec3(-dir);
    fraction = static_cast<float>(best / length);
    return fraction < limit;
}

bool ray_box(Vec3 centre, const glm::mat3& turn, Vec3 half, Vec3 from, Vec3 delta, float limit,
             float& fraction, Vec3& normal) {
    // In the box's own frame, where it is the slabs |x| <= half.x and so on.
    const glm::mat3 back = glm::transpose(turn);
    const Vec3 o = back * (from - centre), d = back * delta;
    if (std::abs(o.x) < half.x && std::abs(o.y) < half.y && std::abs(o.z) < half.z)
        return false;  // starts inside
    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    int face = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-12f) {
            if (std::abs(o[i]) > half[i]) return false;  // alongside the slab, outside it
            continue;
        }
        float t0 = (-half[i] - o[i]) / d[i], t1 = (half[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            face = i;
        }
        leave = std::min(leave, t1);
    }
    if (face < 0 || enter > leave || enter < 0 || !(enter < limit)) return false;
    Vec3 n(0, 0, 0);
    n[face] = d[face] > 0 ? -1.0f : 1.0f;
    normal = turn * n;
    fraction = enter;
    return true;
}

bool sweep_ball_round(Vec3 from, Vec3 delta, float radius, const Round& round, float limit,
                      float& fraction, Vec3& normal) {
    // Already touching: the way out is from the nearest point of the volume's core.
    const Vec3 axis = round.b - round.a;
    const float axis2 = glm::dot(axis, axis);
    const float at = axis2 > 0 ? std::clamp(glm::dot(from - round.a, axis) / axis2, 0.0f, 1.0f) : 0;
    const Vec3 out = from - (round.a + axis * at);
    const float reach = round.radius + radius;
    if (glm::dot(out, out) <= reach * reach) {
        const float length = glm::length(out);
        normal = length > 1e-6f ? out / length : Vec3(0, 1, 0);
        fraction = 0;
        return limit > 0;
    }
    // Else the ball's centre is a ray against the volume grown by the ball's radius.
    const Round grown{true, round.a, round.b, reach};
    return ray_round(grown, from, delta, limit, fraction, normal);
}

bool sweep_ball_box(Vec3 from, Vec3 delta, float radius, Vec3 centre, const glm::mat3& turn,
                    Vec3 half, float limit, float& fraction, Vec3& normal) {
    const glm::mat3 back = glm::transpose(turn);
    const Vec3 o = back * (from - centre), d = back * delta;
    const Vec3 nearest = glm::clamp(o, -half, half);
    const Vec3 gap = o - nearest;
    if (glm::dot(gap, gap) <= radius * radius) {  // already touching
        const float length = glm::length(gap);
        Vec3 n(0, 0, 0);
        if (length > 1e-6f) {
            n = gap / length;
        } else {  // the centre is inside: out through the nearest face
            const Vec3 depth = half - glm::abs(o);
            const int face =
                depth.x <= depth.y && depth.x <= depth.z ? 0 : (depth.y <= depth.z ? 1 : 2);
            n[face] = o[face] < 0 ? -1.0f : 1.0f;
        }
        normal = turn * n;
        fraction = 0;
        return limit > 0;
    }
    // The centre as a ray against the box grown by the radius; where it enters beside an edge
    // or a corner, against the rounded edges there (capsules along them).
    float t = 0;
    Vec3 n;
    // A centre already within the grown box is beside an edge or a corner (beside a face it
    // would touch): the rounded edges there decide.
    const Vec3 grown = half + Vec3(radius);
    const bool within =
        std::abs(o.x) < grown.x && std::abs(o.y) < grown.y && std::abs(o.z) < grown.z;
    if (!within && !ray_box(Vec3(0), glm::mat3(1.0f), grown, o, d, limit, t, n)) return false;
    const Vec3 p = o + d * t;
    int below = 0, above = 0;
    for (int a = 0; a < 3; ++a) {
        if (p[a] < -half[a]) below |= 1 << a;
        if (p[a] > half[a]) above |= 1 << a;
    }
    const int outside = below | above;
    auto corner = [&](int bits) {
        return Vec3(bits & 1 ? half.x : -half.x, bits & 2 ? half.y : -half.y,
                    bits & 4 ? half.z : -half.z);
    };
    if (outside & (outside - 1)) {
        // Beside an edge (two axes out) or a corner (three): the ball meets the edges there,
        // each a capsule of its radius. An edge runs along an axis c between the corners on
        // the sides the point is beyond; beside an edge only the axis within counts.
        float best = limit;
        bool hit = false;
        for (int c = 0; c < 3; ++c) {
            if (outside != 7 && (outside & (1 << c))) continue;
            const Round edge{true, corner(above & ~(1 << c)), corner(above | (1 << c)), radius};
            float f = 0;
            Vec3 en;
            if (ray_round(edge, o, d, best, f, en)) {
                best = f;
                n = en;
                hit = true;
            }
        }
        if (!hit) return false;
        t = best;
    } else if (within) {
        // Beside a face after all (a rounding's width from touching it): it touches there.
        n = Vec3(0, 0, 0);
        const int a = outside == 2 ? 1 : (outside == 4 ? 2 : 0);
        n[a] = p[a] < 0 ? -1.0f : 1.0f;
    }
    fraction = t;
    normal = turn * n;
    return true;
}

bool ball_box_overlap(Vec3 ball, float radius, Vec3 centre, const glm::mat3& turn, Vec3 half) {
    const Vec3 local = glm::transpose(turn) * (ball - centre);
    const Vec3 outside = glm::max(glm::abs(local) - half, Vec3(0));
    return glm::dot(outside, outside) < radius * radius;
}

bool box_box_overlap(Vec3 centre_a, const glm::mat3& turn_a, Vec3 half_a, Vec3 centre_b,
                     const glm::mat3& turn_b, Vec3 half_b) {
    // B in A's frame: r[i][j] is the cosine between A's axis i and B's axis j.
    float r[3][3], abs_r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(turn_a[i], turn_b[j]);
            // Near-parallel edges make near-zero crosses: the slack keeps them from deciding.
            abs_r[i][j] = std::abs(r[i][j]) + 1e-6f;
        }
    const Vec3 d = centre_b - centre_a;
    const Vec3 t(glm::dot(d, turn_a[0]), glm::dot(d, turn_a[1]), glm::dot(d, turn_a[2]));
    for (int i = 0; i < 3; ++i) {
        const float rb =
            half_b[0] * abs_r[i][0] + half_b[1] * abs_r[i][1] + half_b[2] * abs_r[i][2];
        if (std::abs(t[i]) >= half_a[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra =
            half_a[0] * abs_r[0][j] + half_a[1] * abs_r[1][j] + half_a[2] * abs_r[2][j];
        if (std::abs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) >= ra + half_b[j])
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float ra = half_a[i1] * abs_r[i2][j] + half_a[i2] * abs_r[i1][j];
            const float rb = half_b[j1] * abs_r[i][j2] + half_b[j2] * abs_r[i][j1];
            if (std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) >= ra + rb) return false;
        }
    }
    return true;
}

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

btScalar ContactTest::addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                                      const btCollisionObjectWrapper* w1, int, int) {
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

}  // namespace pt::engine::shapes
