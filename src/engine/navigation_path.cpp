#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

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
    dtPolyRef* polys = mesh.search_path();
    int count = 0;
    if (dtStatusFailed(mesh.query().findPath(start_ref_, end_ref_, &start_.x, &end_.x,
                                             &mesh.filter(), polys, &count,
                                             mesh.search_capacity())) ||
        count == 0)
        return corners_;
    Vec3 end = end_;
    if (polys[count - 1] != end_ref_)  // the target's island is out of reach: end nearest to it
        mesh.query().closestPointOnPoly(polys[count - 1], &end_.x, &end.x, nullptr);
    corners_.resize(max_corners);  // allocates the first time only
    int n = 0;
    mesh.query().findStraightPath(&start_.x, &end.x, polys, count, &corners_[0].x, nullptr, nullptr,
                                  &n, max_corners);
    corners_.resize(static_cast<std::size_t>(n));
    return corners_;
}

}  // namespace pt
