// The ways of a whole mesh to one target: one search from the target outward over the
// mesh's polygons (the way a flow field is made) tells every polygon its next polygon toward
// the target, so that the many enemies chasing the dog in one step cost one search, not one
// each. A way is measured as a string pulled tight would lie: from each edge crossed to the
// nearest point of the next edge, which keeps ways round large polygons short.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace pt::engine {

class NavMesh;

class TargetTree {
  public:
    // Whether the tree was made for this target polygon and point.
    bool serves(std::uint32_t target_ref, Vec3 target) const {
        return built_ && target_ref == target_ref_ && target == target_;
    }
    // Searches the whole mesh outward from the target.
    void build(NavMesh& mesh, std::uint32_t target_ref, Vec3 target);
    // The polygons from `start` on `start_ref` to the target, start first, into `out`. The
    // first step is chosen for the start point itself, since a large polygon's cheapest way
    // out depends on where in it one stands. False when the start does not reach the target
    // or the way is longer than `capacity`.
    bool way(const NavMesh& mesh, std::uint32_t start_ref, Vec3 start, std::uint32_t* out,
             int capacity, int& count) const;

  private:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    // The links between polygons, by polygon index, made once: the mesh never changes.
    void link_up(NavMesh& mesh);
    bool leads_through(std::uint32_t from, std::uint32_t through, std::uint32_t goal) const;

    bool built_ = false;
    std::uint32_t target_ref_ = 0;
    Vec3 target_{0, 0, 0};
    std::vector<std::uint32_t> link_first_;     // per polygon: its first link; one more at the end
    std::vector<std::uint32_t> link_to_;        // the polygon a link leads to
    std::vector<Vec3> link_left_, link_right_;  // the ends of the edge it crosses
    std::vector<std::uint32_t> next_;           // per polygon: the next polygon toward the target
    std::vector<float> cost_;
    std::vector<Vec3> at_;  // where the way enters the polygon
    std::vector<std::pair<float, std::uint32_t>> open_;
};

}  // namespace pt::engine
