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
class NavMeshSurface;
}  // namespace pt

namespace pt::engine {

// Gathers the geometry of the active objects under `roots` for the surface: solid colliders
// and mesh renderers on its layers. Objects with a navigation agent, and everything under
// them, are left out. An object whose geometry cannot be used is left out and named in
// `left_out`.
void collect_geometry(const NavMeshSurface& surface, const std::vector<GameObject*>& roots,
                      BakeInput& out, std::vector<std::string>& left_out);

}  // namespace pt::engine
