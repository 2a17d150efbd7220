// The physics world's queries: rays, batches of segments, overlapping spheres and swept
// balls, answered from Bullet's query worlds and the physics world's grids once the physics
// world has brought them up to date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/physics_state.h"

namespace pt::engine {

// The first solid (on a layer of the mask) that a ball of `radius` moving from `from` by
// `delta` touches, each volume met exactly, looked for in the grids near its way: its slot,
// where along the move (0 to 1) and the volume's outward normal there. Colliders of `ignored`
// and its children never block (a character's own). Moving along or away from a surface the
// ball already touches is no touch, so a ball resting against a wall can leave it. Of two at
// the same distance the earlier made wins. Used by the character mover and sphere_cast.
bool first_ball_touch(const PhysicsState& s, Vec3 from, Vec3 delta, float radius,
                      std::uint32_t mask, const Transform* ignored, float& fraction, Vec3& normal,
                      std::uint32_t* slot = nullptr);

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
    bool sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance,
                     physics::RaycastHit& hit, std::uint32_t mask, const Transform* ignored) const;

  private:
    // The nearest accepted collider on the segment from `from` to `to`: its entry and where
    // along the segment (0 to 1), with the surface's normal. Nullptr when there is none.
    const PhysicsEntry* nearest(Vec3 from, Vec3 to, std::uint32_t mask, physics::Triggers triggers,
                                float& fraction, Vec3& normal) const;

    PhysicsState& s_;
};

}  // namespace pt::engine
