// Moving characters: a character's volume swept through the solids of Bullet's query world,
// sliding along what blocks it, never through it.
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
    const PhysicsState& s_;
};

}  // namespace pt::engine
