// What a surface bakes: the ground and the obstacles of its scene, gathered from colliders
// and mesh renderers into a bake input, in world space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/navigation_bake.h"
#include "platform/math.h"

namespace pt {
class GameObject;
class MeshRenderer;
class NavMeshSurface;
}  // namespace pt

namespace pt::engine {

// The triangles of a mesh renderer's mesh, in its object's own space (three indices per
// triangle, wound so that (b - a) x (c - a) points out). False when there are none; with a
// reason in `error` when the mesh cannot be read. Meshes belong to drawing, so drawing installs
// the source (window/mesh_data.cpp), and the bake walks on what is seen; with no source
// installed mesh renderers add nothing to a bake. Returns the source installed before.
using MeshTriangles = bool (*)(const MeshRenderer& renderer, std::vector<Vec3>& vertices,
                               std::vector<std::uint32_t>& indices, std::string& error);
MeshTriangles set_mesh_triangles(MeshTriangles source);

// Gathers the geometry of the active objects under `roots` for the surface: solid colliders
// and mesh renderers on its layers. Objects with a navigation agent, and everything under
// them, are left out. An object whose geometry cannot be used is left out and named in
// `left_out`.
void collect_geometry(const NavMeshSurface& surface, const std::vector<GameObject*>& roots,
                      BakeInput& out, std::vector<std::string>& left_out);

}  // namespace pt::engine
