// The physics world's queries: rays, batches of segments and overlapping spheres, answered
// from Bullet's query worlds once the physics world has brought them up to date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/physics_state.h"

namespace pt::engine {

class PhysicsQueries {
  public:
    explicit PhysicsQueries(PhysicsState& state) : s_(state) {}

    bool raycast(Vec3 origin, Vec3 direction, float max_distance, physics::RaycastHit& hit,
                 std::uint32_t mask, physics::Triggers triggers) const;
    std::size_t cast_segments(std::span<const physics::Segment> segments,
                              std::span<physics::SegmentHit> hits, std::uint32_t mask,
                              physics::Triggers triggers) const;
    std::size_t overlap_sphere(Vec3 centre, float radius, std::vector<Collider*>& out,
                               std::uint32_t mask, physics::Triggers triggers);

  private:
    // The nearest accepted collider on the segment from `from` to `to`: its entry and where
    // along the segment (0 to 1), with the surface's normal. Nullptr when there is none.
    const PhysicsEntry* nearest(Vec3 from, Vec3 to, std::uint32_t mask, physics::Triggers triggers,
                                float& fraction, Vec3& normal) const;

    PhysicsState& s_;
};

}  // namespace pt::engine
