#include "engine/physics_mover.h"

#include <algorithm>
#include <limits>

#include "engine/physics_queries.h"

namespace pt::engine {
namespace {

using shapes::to_bt;
using shapes::to_vec;

// The gap a moving character keeps to what blocks it, so that its next move starts clear.
constexpr float skin = 0.01f;
// Slides per move: enough to follow a wall into a corner.
constexpr int slide_iterations = 4;
// A sweep hit whose surface does not face the motion (the character moves along or away
// from it) does not block.
constexpr float facing_tolerance = 1e-4f;

struct Sweep : btCollisionWorld::ClosestConvexResultCallback {
    Sweep(const btVector3& from, const btVector3& to, const PhysicsState& s, std::uint32_t m,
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
        const PhysicsEntry* e =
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
    const PhysicsState& state;
    std::uint32_t mask;
    const Transform& character;
    Vec3 dir;
    float widen;  // how far the moving volume reaches from its centre's path
};

// Moves up to this long of a round body are swept exactly against what the physics world's
// grids hold near them; longer ones, and boxes, by Bullet's general sweep.
constexpr float short_move = 2.0f;

}  // namespace

bool CharacterMover::sweep_ball(const Transform& character, Vec3 from, Vec3 delta, float radius,
                                std::uint32_t mask, float& fraction, Vec3& normal) const {
    return first_ball_touch(s_, from, delta, radius, mask, &character, fraction, normal);
}

physics::MoveResult CharacterMover::move(Transform& character, std::uint32_t body, Vec3 delta,
                                         std::uint32_t mask) const {
    physics::MoveResult result;
    const PhysicsEntry& e = s_.entries[body];
    const btTransform start = e.object->getWorldTransform();
    const btConvexShape* volume = e.volume.get();
    const Vec3 origin = to_vec(start.getOrigin());
    // A round volume lies within its radius and half its length of its centre, which is the
    // origin of its transform; a box is not looked at so closely.
    const shapes::Round& round = s_.hot[body].round;
    const float widen = round.valid ? round.radius + 0.5f * glm::length(round.b - round.a)
                                    : std::numeric_limits<float>::infinity();
    const bool ball = round.valid && round.a == round.b;
    Vec3 pos = origin;
    Vec3 remaining = delta;
    for (int i = 0; i < slide_iterations; ++i) {
        const float length = glm::length(remaining);
        if (length < 1e-6f) break;
        const Vec3 dir = remaining / length;
        btTransform from = start, to = start;
        from.setOrigin(to_bt(pos));
        to.setOrigin(to_bt(pos + remaining));
        const bool exact = ball && length <= short_move;
        float fraction = 1;
        Vec3 normal;
        if (exact) {
            if (!sweep_ball(character, pos, remaining, round.radius, mask, fraction, normal)) {
                pos += remaining;
                break;
            }
        } else {
            Sweep sweep(from.getOrigin(), to.getOrigin(), s_, mask, character, dir, widen);
            s_.solids.world.convexSweepTest(volume, from, to, sweep);  // triggers never block
            if (!sweep.hasHit()) {
                pos += remaining;
                break;
            }
            fraction = sweep.m_closestHitFraction;
            normal = to_vec(sweep.m_hitNormalWorld.normalized());
        }
        const float travel = std::max(0.0f, fraction * length - skin);
        pos += dir * travel;
        remaining -= dir * travel;
        remaining -= normal * glm::dot(remaining, normal);  // what is left slides along it
        result.blocked = true;
        result.normal = normal;
    }
    result.moved = pos - origin;
    // The queries that follow find it where it went: its transform tells of the move.
    character.set_position(character.position() + result.moved);
    return result;
}

}  // namespace pt::engine
