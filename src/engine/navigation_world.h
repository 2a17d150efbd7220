// The engine's navigation: the surfaces and the meshes they baked, the bakes kept in memory and
// on disk, the agents, and what a debug overlay draws of them.
//
// Where bakes are looked for, in order: the bakes made by this engine (a scene loaded again),
// the content folder's navmesh/ (bakes shipped with the game, never written), the cache folder
// (written). Without a cache folder bakes are kept in memory only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/navigation_debug.h"
#include "platform/math.h"

namespace pt {
class GameObject;
class NavMeshAgent;
class NavMeshPath;
class NavMeshSurface;
}  // namespace pt

namespace pt::engine {

class World;
class NavMesh;
struct BakedNavMesh;

class NavigationWorld {
  public:
    NavigationWorld(World& world, std::string content_root, std::string cache_dir);
    ~NavigationWorld();
    NavigationWorld(const NavigationWorld&) = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;

    // A surface takes part while it is enabled on an active object: its mesh, once baked, is
    // offered to agents; before that it waits to be baked.
    void add_surface(NavMeshSurface& surface);
    void remove_surface(NavMeshSurface& surface);
    // Bakes a surface from its scene as it stands now, and offers the new mesh in place of
    // its old one. A bake that fails leaves the surface without a mesh, with an error line.
    void bake(NavMeshSurface& surface);
    // Bakes every surface still waiting; what any query does first.
    void bake_pending();

    // The first offered mesh on which a point lies within half extents; the polygon and the
    // point on it.
    std::shared_ptr<NavMesh> find_mesh(Vec3 point, Vec3 half_extents, std::uint32_t& ref,
                                       Vec3& on_mesh);
    // Changes whenever a mesh is offered or withdrawn (after any bake still waiting): while it
    // stays the same, a point that lay on no mesh still does.
    std::uint64_t meshes_version() {
        bake_pending();
        return meshes_version_;
    }

    // The way from one point to another as an agent standing at `from` would find it
    // (NavMeshAgent::calculate_path), for a character that walks without an agent: the
    // autopilot's dog. Each point is looked for on the meshes within its half extents; the
    // path is complete or partial by the mesh's islands and searched when its corners are
    // asked for. False, with the path invalid, when either point is on no mesh (the target on
    // none of the start's mesh).
    bool calculate_path(Vec3 from, Vec3 from_extents, Vec3 to, Vec3 to_extents, NavMeshPath& path);

    void add_agent(NavMeshAgent& agent);
    void remove_agent(NavMeshAgent& agent);
    std::size_t agent_count() const { return agents_.size(); }
    std::size_t mesh_count() const { return meshes_.size(); }

    // What navigation did, for tests and benchmarks.
    struct Stats {
        std::uint64_t bakes = 0;        // bakes actually run
        std::uint64_t memory_hits = 0;  // bakes found made already by this engine
        std::uint64_t file_hits = 0;    // bakes read from the content or cache folder
        std::uint64_t searches = 0;     // agents' full path searches
        std::uint64_t retargets = 0;    // destinations that moved a little: corridor stretched
    };
    Stats& stats() { return stats_; }

    // For a debug overlay: the offered meshes, and each agent's way ahead. Both fill lists the
    // caller keeps (cleared first), so drawing them every frame allocates nothing.
    void debug_meshes(std::vector<const NavDebugMesh*>& out) const;
    void debug_paths(std::vector<NavDebugPath>& out) const;

    const std::string& cache_dir() const { return cache_dir_; }

  private:
    std::shared_ptr<const BakedNavMesh> find_bake(std::uint64_t key, bool& from_file);
    void keep_in_memory(std::uint64_t key, std::shared_ptr<const BakedNavMesh> bake);
    void offer(NavMeshSurface& surface, std::shared_ptr<NavMesh> mesh);
    void withdraw(NavMeshSurface& surface);
    std::vector<GameObject*> scene_roots(const GameObject& object) const;

    World& world_;
    std::string content_root_;
    std::string cache_dir_;
    std::vector<NavMeshSurface*> pending_;
    std::vector<NavMeshSurface*> surfaces_;
    std::vector<std::shared_ptr<NavMesh>> meshes_;  // offered, in the order of their surfaces
    std::uint64_t meshes_version_ = 1;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const BakedNavMesh>>> made_;
    std::vector<NavMeshAgent*> agents_;
    Stats stats_;
};

}  // namespace pt::engine
