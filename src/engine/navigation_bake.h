// Baking: walkable geometry and settings in, navigation mesh tiles out. Build-time work only:
// nothing here knows the scene, the engine or the agents, and what it returns is plain bytes
// that the run-time mesh (navigation_mesh.h) copies into memory of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pt::engine {

// The surface's settings, in world units and degrees.
struct BakeSettings {
    float agent_radius = 0.5f;
    float agent_height = 2.0f;
    float agent_climb = 0.4f;
    float agent_slope = 45.0f;
    float cell_size = 0.25f;
    float cell_height = 0.2f;
    float tile_size = 32.0f;
};

// A volume carved out of the mesh: the convex outline of its points seen from above, between
// two heights.
struct BakeObstacle {
    std::vector<float> outline;  // x, y, z per point, in order around the outline
    float ymin = 0;
    float ymax = 0;
};

// Everything a bake depends on. Geometry is in world space.
struct BakeInput {
    BakeSettings settings;
    std::vector<float> vertices;  // x, y, z per vertex
    std::vector<int> triangles;   // three vertex indices per triangle (a, b, c), wound so that
                                  // (b - a) x (c - a) points out of the solid
    std::vector<BakeObstacle> obstacles;
};

// A baked mesh: the tile grid and the bytes of each tile.
struct BakedNavMesh {
    float origin[3] = {0, 0, 0};
    float tile_width = 0;  // tiles are square
    int max_tiles = 0;
    int max_polygons = 0;  // per tile
    int polygons = 0;      // in all
    std::vector<std::vector<unsigned char>> tiles;
};

// What is wrong with a bake's input: the surface field at fault (empty when the fault lies in
// the scene rather than a setting) and what is wrong, for the designer.
struct BakeError {
    std::string field;
    std::string message;
};

// The first setting that cannot make a mesh, or nothing.
std::optional<BakeError> check_bake_settings(const BakeSettings& settings);

// Bakes the input; empty, with `error` filled, when it cannot make a mesh.
std::shared_ptr<const BakedNavMesh> bake_navmesh(const BakeInput& input, BakeError& error);

}  // namespace pt::engine
