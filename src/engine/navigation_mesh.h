// A navigation mesh at run time: Detour's mesh and query over the tiles of one bake, the
// mesh's islands (polygons that reach one another), and the debug drawing of it.
//
// Ownership: the mesh copies every tile into memory that Detour frees with it, so the bake it
// came from can be kept, shared or dropped freely. Surfaces, agents and paths share the mesh
// (shared_ptr); a surface that stops withdraws it (`live` false) and its users let go of it.
// The mesh is static: it never changes after it is made, which is what makes the islands and
// the remembered last projection exact.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/navigation_bake.h"
#include "engine/navigation_debug.h"
#include "engine/navigation_target_tree.h"
#include "platform/math.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace pt::engine {

class NavMesh {
  public:
    // The run-time mesh of a bake; empty, with the reason, when its tiles do not make one.
    static std::shared_ptr<NavMesh> create(const BakedNavMesh& baked, std::string& error);
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    dtNavMesh& detour() { return *mesh_; }
    dtNavMeshQuery& query() { return *query_; }
    const dtQueryFilter& filter() const { return *filter_; }

    // The polygon nearest to a point within half extents, and the point on it. The last
    // answer is remembered: every enemy asking about the dog's position in one step costs one
    // search.
    bool project(Vec3 point, Vec3 half_extents, std::uint32_t& ref, Vec3& on_mesh);
    // Polygons of one island reach each other; of two islands, never.
    std::uint32_t island(std::uint32_t ref) const;
    // A polygon list long enough for any way across the mesh, for searches (one at a time).
    std::uint32_t* search_path() { return search_path_.data(); }
    int search_capacity() const { return static_cast<int>(search_path_.size()); }
    // The polygons of the way from a point on one polygon to a point on another, into
    // search_path(); how many (0 when none is found). Asked for the same target three times
    // in a row (many chasing one), the mesh searches once outward from the target and serves
    // every later asker from that, until another target is asked for; else Detour searches.
    int find_way(std::uint32_t start_ref, Vec3 start, std::uint32_t end_ref, Vec3 end);
    // How many searches outward from a target were made, for tests and benchmarks.
    std::uint64_t target_searches() const { return target_searches_; }
    // Room for the corners of one way, for string pulling (one at a time).
    Vec3* corner_scratch() { return corner_scratch_.data(); }

    // Polygons numbered from 0, across tiles.
    std::uint32_t index(std::uint32_t ref) const;
    std::uint32_t ref_at(std::uint32_t index) const { return refs_[index]; }

    int polygon_count() const { return polygons_; }
    int tile_count() const { return tiles_; }
    const NavDebugMesh& debug() const { return debug_; }

    bool live = true;  // false once its surface has withdrawn it

  private:
    NavMesh();
    bool load(const BakedNavMesh& baked, std::string& error);
    void find_islands();
    void make_debug();

    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
    std::vector<std::uint32_t> tile_first_;  // per tile index: its first polygon's island slot
    std::vector<std::uint32_t> islands_;     // per polygon
    std::vector<std::uint32_t> search_path_;
    std::vector<std::uint32_t> refs_;  // per polygon index
    std::vector<Vec3> corner_scratch_;
    TargetTree tree_;
    std::uint32_t asked_ref_ = 0;  // the target last asked for, and how many times in a row
    Vec3 asked_{0, 0, 0};
    int asked_in_row_ = 0;
    std::uint64_t target_searches_ = 0;
    int polygons_ = 0;
    int tiles_ = 0;
    NavDebugMesh debug_;

    struct Projection {
        Vec3 point{0, 0, 0};
        Vec3 half_extents{-1, -1, -1};
        std::uint32_t ref = 0;
        Vec3 on_mesh{0, 0, 0};
    } last_;
};

}  // namespace pt::engine
