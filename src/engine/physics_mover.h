// Moving characters: a character's volume swept through the solids, sliding along what blocks
// it, never through it. A round body's short moves are swept exactly against what the grids
// hold near its way; other volumes and long moves by Bullet's general sweep.
#pragma once

#include <cstdint>

#include "engine/physics_state.h"

namespace pt::engine {

class CharacterMover {
  public:
    explicit CharacterMover(const PhysicsState& state) : s_(state) {}

    // Moves `character`, whose volume is the collider in `body` (a solid in the query world),
    // by up to `delta`, and sets its position to where it got.
    physics::MoveResult move(Transform& character, std::uint32_t body, Vec3 delta,
                             std::uint32_t mask) const;

  private:
    bool sweep_ball(const Transform& character, Vec3 from, Vec3 delta, float radius,
                    std::uint32_t mask, float& fraction, Vec3& normal) const;

    const PhysicsState& s_;
};

}  // namespace pt::engine
