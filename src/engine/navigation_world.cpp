/*
 * Keeps the registered surfaces, their offered meshes and the agents in step, and gets each
 * surface its mesh at the lowest cost. A surface waits in a list until a query or a direct call
 * bakes it; the bake gathers the scene's geometry, derives a key from it, and reuses a kept bake
 * under that key before it makes a new one. The finished mesh goes into the list that point
 * queries go through in order. Offering or withdrawing a mesh raises a version number, which tells
 * callers that earlier answers may no longer hold. Surfaces and agents are held as plain pointers,
 * so they have to be removed before they die.
 */
#include "engine/navigation_world.h"

#include <algorithm>
#include <filesystem>

#include "engine/navigation_agent_state.h"
#include "engine/navigation_cache.h"
#include "engine/navigation_geometry.h"
#include "engine/navigation_mesh.h"
#include "engine/world.h"
#include "platform/fault.h"
#include "platform/log.h"
#include "platform/navigation.h"

namespace pt::engine {
namespace {

constexpr std::size_t kBakesKept = 8;  // distinct bakes this engine keeps in memory

}  // namespace

NavigationWorld::NavigationWorld(World& world, std::string content_root, std::string cache_dir)
    : world_(world), content_root_(std::move(content_root)), cache_dir_(std::move(cache_dir)) {}

NavigationWorld::~NavigationWorld() {
    // Whatever is still registered outlives us only while the world is torn down without calls.
    for (NavMeshAgent* a : agents_) a->navigation_ = nullptr;
    // A surface's destructor calls back through this pointer when it is set; null keeps it from
    // reaching a world that is gone.
    for (NavMeshSurface* s : surfaces_) s->navigation_ = nullptr;
}

// A surface enabled again still has its mesh and offers it without a bake. One whose bake failed
// has `baked_` set but no mesh, so it is neither offered nor queued. It joins `surfaces_` first
// because offer finds its place by that list.
void NavigationWorld::add_surface(NavMeshSurface& surface) {
    surface.navigation_ = this;
    surfaces_.push_back(&surface);
    if (surface.mesh_)
        offer(surface, surface.mesh_);
    else if (!surface.baked_)
        pending_.push_back(&surface);
}

// The surface keeps its mesh, only withdrawn, for the next time it is added. Clearing
// `navigation_` turns the later calls from disable, destroy and the destructor into no-ops.
void NavigationWorld::remove_surface(NavMeshSurface& surface) {
    std::erase(pending_, &surface);
    std::erase(surfaces_, &surface);
    withdraw(surface);
    surface.navigation_ = nullptr;
}

void NavigationWorld::bake_pending() {
    while (!pending_.empty()) {
        // Takes the front anew each time, since bake erases from this list and would invalidate an
        // iterator.
        NavMeshSurface* s = pending_.front();
        bake(*s);  // takes it off the list
    }
}

void NavigationWorld::bake(NavMeshSurface& surface) {
    std::erase(pending_, &surface);
    // Set before anything can fail, so a failed bake is not tried again by itself at start or on
    // enabling, only by another call to bake.
    surface.baked_ = true;
    // The withdrawal finds the offered mesh through `surface.mesh_`, so it has to come before the
    // reset.
    withdraw(surface);
    surface.mesh_.reset();

    BakeInput input;
    std::vector<std::string> left_out;
    collect_geometry(surface, scene_roots(surface.game_object()), input, left_out);
    const std::string scene = surface.game_object().scene_name();
    for (const std::string& why : left_out)
        log::error("Navigation bake of scene \"" + scene + "\" leaves out " + why);

    auto fail = [&](const BakeError& e) {
        const SceneFault fault(e.message + "; the scene has no navigation mesh", surface.id(),
                               e.field);
        world_.report_fault(&surface, "navigation bake", fault);
    };
    if (auto bad = check_bake_settings(input.settings)) return fail(*bad);

    // The key comes from the gathered input, so the scene is read in full even when a kept bake is
    // then found.
    const std::uint64_t key = bake_key(input);
    bool from_file = false;
    std::shared_ptr<const BakedNavMesh> baked = find_bake(key, from_file);
    std::string error;
    std::shared_ptr<NavMesh> mesh = baked ? NavMesh::create(*baked, error) : nullptr;
    if (!mesh) {  // nothing kept, or what was kept does not load: bake it
        BakeError bake_error;
        baked = bake_navmesh(input, bake_error);
        ++stats_.bakes;
        if (!baked) return fail(bake_error);
        mesh = NavMesh::create(*baked, error);
        if (!mesh) return fail({"", "the baked mesh does not load: " + error});
        // Written only once the bake has proved to load. A failed write is logged and the mesh is
        // used all the same.
        if (!cache_dir_.empty() && !write_bake(bake_file(cache_dir_, key), key, *baked, error))
            log::error("Navigation bake of scene \"" + scene + "\" not kept in " + cache_dir_ +
                       ": " + error);
    } else if (from_file) {
        ++stats_.file_hits;
    } else {
        ++stats_.memory_hits;
    }
    // Done for hits as well: a bake read from a file is then found in memory, and one already
    // there becomes the newest.
    keep_in_memory(key, baked);
    surface.mesh_ = mesh;
    offer(surface, mesh);
}

std::shared_ptr<const BakedNavMesh> NavigationWorld::find_bake(std::uint64_t key, bool& from_file) {
    from_file = false;
    for (const auto& [k, bake] : made_)
        if (k == key) return bake;
    // Also left true when nothing is found; the caller looks at it only when a kept bake has
    // loaded.
    from_file = true;
    if (auto shipped =
            read_bake(bake_file(std::filesystem::path(content_root_) / "navmesh", key), key))
        return shipped;
    if (!cache_dir_.empty())
        if (auto cached = read_bake(bake_file(cache_dir_, key), key)) return cached;
    return nullptr;
}

void NavigationWorld::keep_in_memory(std::uint64_t key, std::shared_ptr<const BakedNavMesh> bake) {
    std::erase_if(made_, [key](const auto& e) { return e.first == key; });
    // The list runs from least to most recently used. With eight kept, using the oldest again
    // erases it above, leaves seven, and appends it last without dropping another; a ninth key
    // drops the first.
    if (made_.size() == kBakesKept) made_.erase(made_.begin());
    made_.emplace_back(key, std::move(bake));
}

void NavigationWorld::offer(NavMeshSurface& surface, std::shared_ptr<NavMesh> mesh) {
    // A mesh that was withdrawn earlier comes back through here, so the flag has to be raised
    // again.
    mesh->live = true;
    // Meshes are offered in the order of their surfaces, so an agent between two meshes
    // always picks the same one.
    std::size_t at = 0;
    // Counts the live meshes of surfaces registered earlier. With surfaces A, B and C, where B has
    // no mesh, C's mesh goes in at 1, after A's.
    for (NavMeshSurface* s : surfaces_) {
        if (s == &surface) break;
        if (s->mesh_ && s->mesh_->live) ++at;
    }
    meshes_.insert(meshes_.begin() + static_cast<std::ptrdiff_t>(std::min(at, meshes_.size())),
                   std::move(mesh));
    ++meshes_version_;
}

void NavigationWorld::withdraw(NavMeshSurface& surface) {
    if (!surface.mesh_) return;
    // Paths and agents may still share the mesh, so it is marked rather than destroyed; a path
    // that sees the flag down gives no new corners.
    surface.mesh_->live = false;  // its agents and paths let go of it at their next use
    std::erase(meshes_, surface.mesh_);
    ++meshes_version_;
}

std::shared_ptr<NavMesh> NavigationWorld::find_mesh(Vec3 point, Vec3 half_extents,
                                                    std::uint32_t& ref, Vec3& on_mesh) {
    bake_pending();
    // The first mesh in order that has the point wins, even if a later one lies nearer.
    for (const auto& mesh : meshes_)
        if (mesh->project(point, half_extents, ref, on_mesh)) return mesh;
    return nullptr;
}

bool NavigationWorld::calculate_path(Vec3 from, Vec3 from_extents, Vec3 to, Vec3 to_extents,
                                     NavMeshPath& path) {
    path.clear();
    std::uint32_t start = 0, end = 0;
    Vec3 start_on, end_on;
    std::shared_ptr<NavMesh> mesh = find_mesh(from, from_extents, start, start_on);
    // Both ends have to lie on the same mesh, as a path is searched in one mesh only. The path was
    // cleared above, so returning here leaves it invalid.
    if (!mesh || !mesh->project(to, to_extents, end, end_on)) return false;
    // Comparing islands settles the status without a search; the polygons are searched when the
    // corners are first asked for.
    path.status_ =
        mesh->island(start) == mesh->island(end) ? NavPathStatus::complete : NavPathStatus::partial;
    if (path.mesh_ != mesh) path.mesh_ = std::move(mesh);
    path.start_ref_ = start;
    path.start_ = start_on;
    path.end_ref_ = end;
    path.end_ = end_on;
    return true;
}

void NavigationWorld::add_agent(NavMeshAgent& agent) {
    agent.navigation_ = this;
    agent.slot_ = agents_.size();
    agents_.push_back(&agent);
}

void NavigationWorld::remove_agent(NavMeshAgent& agent) {
    // An agent that was never added, or was removed already, does not stand in its slot and is
    // ignored.
    if (agent.slot_ >= agents_.size() || agents_[agent.slot_] != &agent) return;
    // The last agent fills the gap, so removal takes constant time but changes the order. Of X, Y,
    // Z in slots 0, 1, 2, removing X moves Z to slot 0.
    agents_[agent.slot_] = agents_.back();
    agents_[agent.slot_]->slot_ = agent.slot_;
    agents_.pop_back();
    agent.navigation_ = nullptr;
}

void NavigationWorld::debug_meshes(std::vector<const NavDebugMesh*>& out) const {
    out.clear();
    // These point into the meshes themselves, so the list must not be kept beyond the life of a
    // mesh in it.
    for (const auto& mesh : meshes_) out.push_back(&mesh->debug());
}

void NavigationWorld::debug_paths(std::vector<NavDebugPath>& out) const {
    out.clear();
    for (const NavMeshAgent* a : agents_) {
        const AgentState& s = *a->state_;
        if (!s.has_path) continue;
        NavDebugPath p;
        const float* pos = s.corridor.getPos();
        p.position = {pos[0], pos[1], pos[2]};
        // Corners beyond the fixed room of the debug path are left out of the drawing.
        p.corner_count = std::min(s.corner_count, NavDebugPath::max_corners);
        for (int i = 0; i < p.corner_count; ++i)
            p.corners[static_cast<std::size_t>(i)] = {s.corners[i * 3], s.corners[i * 3 + 1],
                                                      s.corners[i * 3 + 2]};
        p.partial = s.partial;
        out.push_back(p);
    }
}

// Climbs to the topmost ancestor and returns all roots of the scene that lists it, so a surface
// deep in one tree also bakes its neighbours' geometry. A root that no scene lists stands alone.
std::vector<GameObject*> NavigationWorld::scene_roots(const GameObject& object) const {
    const GameObject* root = &object;
    while (root->transform().parent()) root = &root->transform().parent()->game_object();
    auto holds = [root](const SceneRecord& s) {
        return std::find(s.roots.begin(), s.roots.end(), root) != s.roots.end();
    };
    for (const auto& s : world_.scenes())
        if (holds(*s)) return s->roots;
    return {const_cast<GameObject*>(root)};
}

}  // namespace pt::engine
