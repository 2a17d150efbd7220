#include "engine/physics_shapes.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>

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
