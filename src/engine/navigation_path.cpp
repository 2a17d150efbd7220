#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>

#include "engine/navigation_mesh.h"
#include "platform/navigation.h"

namespace pt {

// The corners are handed to Detour as one array of floats.
static_assert(sizeof(Vec3) == 3 * sizeof(float));

NavMeshPath::NavMeshPath() = default;

NavMeshPath::~NavMeshPath() = default;

void NavMeshPath::clear() {
    status_ = NavPathStatus::invalid;
    searched_ = false;
    corners_.clear();
}

const std::vector<Vec3>& NavMeshPath::corners() {
    if (searched_ || status_ == NavPathStatus::invalid) return corners_;
    searched_ = true;
    corners_.clear();
    if (!mesh_ || !mesh_->live) return corners_;
    engine::NavMesh& mesh = *mesh_;
    const int count = mesh.find_way(start_ref_, start_, end_ref_, end_);
    if (count == 0) return corners_;
    const dtPolyRef* polys = mesh.search_path();
    Vec3 end = end_;
    if (polys[count - 1] != end_ref_)  // the target's island is out of reach: end nearest to it
        mesh.query().closestPointOnPoly(polys[count - 1], &end_.x, &end.x, nullptr);
    // Pulled straight in the mesh's room for corners, and kept in a list of just their size.
    Vec3* room = mesh.corner_scratch();
    int n = 0;
    mesh.query().findStraightPath(&start_.x, &end.x, polys, count, &room[0].x, nullptr, nullptr, &n,
                                  max_corners);
    const auto size = static_cast<std::size_t>(n);
    if (size > corners_.capacity())
        corners_.reserve(std::max({size, 2 * corners_.capacity(), std::size_t(8)}));
    corners_.assign(room, room + n);
    return corners_;
}

}  // namespace pt
