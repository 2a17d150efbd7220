// What a debug overlay draws of navigation: the meshes' polygons and the agents' paths. Plain
// data in world space; reading it changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace pt::engine {

// One navigation mesh, made once when the mesh is.
struct NavDebugMesh {
    int polygons = 0;
    std::vector<Vec3> triangles;          // three points per triangle of the walkable surface
    std::vector<Vec3> edges;              // two points per polygon edge
    std::vector<std::uint8_t> on_border;  // per edge: 1 where the mesh ends (a wall, a drop)
};

// One agent's way ahead: from where it stands through its next corners.
struct NavDebugPath {
    static constexpr int max_corners = 8;
    Vec3 position{0, 0, 0};
    std::array<Vec3, max_corners> corners{};
    int corner_count = 0;
    bool partial = false;  // the destination cannot be reached; the path ends nearest to it
};

}  // namespace pt::engine
