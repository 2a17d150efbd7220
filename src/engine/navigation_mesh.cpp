#include "engine/navigation_mesh.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/navigation.h"

namespace pt::engine {
namespace {

// References are passed as 32-bit integers here; a Detour built with 64-bit ones would lose their
// upper bits, so the build stops.
static_assert(sizeof(dtPolyRef) == sizeof(std::uint32_t), "polygon references are 32 bits");

constexpr int kMostSearchNodes = 65535;  // Detour's limit for one search
constexpr std::uint32_t kNoIsland = 0xffffffffu;
constexpr int kAskersForTree = 3;  // askers in a row for one target that make a search outward

// The bytes a tile's header says it has, laid out as Detour reads them; a tile whose size
// differs was not made by the baker and is refused before Detour reads past its end.
bool tile_fits(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < sizeof(dtMeshHeader)) return false;
    dtMeshHeader h;
    std::memcpy(&h, bytes.data(), sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
    const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
    // Tested before the counts are multiplied by sizeof, which is unsigned: a negative count would
    // become a huge size.
    for (int c : counts)
        if (c < 0 || c > (1 << 24)) return false;
    const std::size_t size =
        dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(sizeof(float) * 3 * h.vertCount) +
        dtAlign4(sizeof(dtPoly) * h.polyCount) + dtAlign4(sizeof(dtLink) * h.maxLinkCount) +
        dtAlign4(sizeof(dtPolyDetail) * h.detailMeshCount) +
        dtAlign4(sizeof(float) * 3 * h.detailVertCount) + dtAlign4(4 * h.detailTriCount) +
        dtAlign4(sizeof(dtBVNode) * h.bvNodeCount) +
        dtAlign4(sizeof(dtOffMeshConnection) * h.offMeshConCount);
    return size == bytes.size();
}

Vec3 vec(const float* v) {
    return {v[0], v[1], v[2]};
}

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

NavMesh::NavMesh() : filter_(std::make_unique<dtQueryFilter>()) {}

NavMesh::~NavMesh() {
    // The query points into the mesh, so it goes first. A mesh whose load failed part-way is
    // released here too.
    dtFreeNavMeshQuery(query_);
    dtFreeNavMesh(mesh_);  // frees the tiles' bytes with it
}

std::shared_ptr<NavMesh> NavMesh::create(const BakedNavMesh& baked, std::string& error) {
    std::shared_ptr<NavMesh> mesh(new NavMesh());
    if (!mesh->load(baked, error)) return nullptr;
    mesh->find_islands();
    mesh->make_debug();
    return mesh;
}

bool NavMesh::load(const BakedNavMesh& baked, std::string& error) {
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof params);
    dtVcopy(params.orig, baked.origin);
    params.tileWidth = params.tileHeight = baked.tile_width;
    params.maxTiles = baked.max_tiles;
    params.maxPolys = baked.max_polygons;
    mesh_ = dtAllocNavMesh();
    if (!mesh_ || dtStatusFailed(mesh_->init(&params))) {
        error = "the tile grid does not fit a navigation mesh";
        return false;
    }
    for (const auto& tile : baked.tiles) {
        if (!tile_fits(tile)) {
            error = "a tile is damaged";
            return false;
        }
        auto* data =
            static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
        if (!data) {
            error = "out of memory";
            return false;
        }
        std::memcpy(data, tile.data(), tile.size());
        if (dtStatusFailed(mesh_->addTile(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA, 0,
                                          nullptr))) {
            dtFree(data);
            error = "a tile does not fit the mesh";
            return false;
        }
        ++tiles_;
    }
    for (int i = 0; i < mesh_->getMaxTiles(); ++i) {
        const dtMeshTile* t = static_cast<const dtNavMesh*>(mesh_)->getTile(i);
        if (t && t->header) polygons_ += t->header->polyCount;
    }
    query_ = dtAllocNavMeshQuery();
    const int nodes = std::clamp(polygons_ + 8, 64, kMostSearchNodes);
    if (!query_ || dtStatusFailed(query_->init(mesh_, nodes))) {
        error = "out of memory for path searches";
        return false;
    }
    search_path_.assign(static_cast<std::size_t>(nodes), 0);
    corner_scratch_.resize(NavMeshPath::max_corners);
    return true;
}

// Labels every polygon with its island by walking the links between polygons, across tiles.
void NavMesh::find_islands() {
    const dtNavMesh& nav = *mesh_;
    tile_first_.assign(static_cast<std::size_t>(nav.getMaxTiles()), 0);
    std::uint32_t total = 0;
    for (int i = 0; i < nav.getMaxTiles(); ++i) {
        tile_first_[static_cast<std::size_t>(i)] = total;
        const dtMeshTile* t = nav.getTile(i);
        if (t && t->header) total += static_cast<std::uint32_t>(t->header->polyCount);
    }
    islands_.assign(total, kNoIsland);
    refs_.assign(total, 0);
    for (int i = 0; i < nav.getMaxTiles(); ++i) {
        const dtMeshTile* t = nav.getTile(i);
        if (!t || !t->header) continue;
        for (int p = 0; p < t->header->polyCount; ++p)
            refs_[tile_first_[static_cast<std::size_t>(i)] + static_cast<std::uint32_t>(p)] =
                nav.getPolyRefBase(t) | static_cast<dtPolyRef>(p);
    }
    std::vector<dtPolyRef> stack;
    std::uint32_t next = 0;
    for (int i = 0; i < nav.getMaxTiles(); ++i) {
        const dtMeshTile* t = nav.getTile(i);
        if (!t || !t->header) continue;
        for (int p = 0; p < t->header->polyCount; ++p) {
            std::uint32_t& label =
                islands_[tile_first_[static_cast<std::size_t>(i)] + static_cast<std::uint32_t>(p)];
            if (label != kNoIsland) continue;
            label = next;
            stack.assign(1, nav.getPolyRefBase(t) | static_cast<dtPolyRef>(p));
            while (!stack.empty()) {
                const dtPolyRef ref = stack.back();
                stack.pop_back();
                const dtMeshTile* tile = nullptr;
                const dtPoly* poly = nullptr;
                nav.getTileAndPolyByRefUnsafe(ref, &tile, &poly);
                for (unsigned k = poly->firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
                    const dtPolyRef other = tile->links[k].ref;
                    if (!other) continue;
                    std::uint32_t& mark = islands_[tile_first_[nav.decodePolyIdTile(other)] +
                                                   nav.decodePolyIdPoly(other)];
                    if (mark != kNoIsland) continue;
                    mark = next;
                    stack.push_back(other);
                }
            }
            ++next;
        }
    }
}

std::uint32_t NavMesh::index(std::uint32_t ref) const {
    return tile_first_[mesh_->decodePolyIdTile(ref)] + mesh_->decodePolyIdPoly(ref);
}

int NavMesh::find_way(std::uint32_t start_ref, Vec3 start, std::uint32_t end_ref, Vec3 end) {
    int count = 0;
    // Asked for the same target as last time: one more asker in a row.
    asked_in_row_ = asked_ref_ == end_ref && asked_ == end ? asked_in_row_ + 1 : 1;
    asked_ref_ = end_ref;
    asked_ = end;
    // A search outward costs about as much as a few of Detour's: it pays from the third
    // asker in a row on.
    if (!tree_.serves(end_ref, end) && asked_in_row_ >= kAskersForTree) {
        tree_.build(*this, end_ref, end);
        ++target_searches_;
    }
    if (tree_.serves(end_ref, end) &&
        tree_.way(*this, start_ref, start, search_path(), search_capacity(), count))
        return count;
    // Detour's own search: the first asker of a target, and a start that does not reach it
    // (its way ends as near as it gets).
    if (dtStatusFailed(query_->findPath(start_ref, end_ref, &start.x, &end.x, filter_.get(),
                                        search_path(), &count, search_capacity())))
        return 0;
    return count;
}

std::uint32_t NavMesh::island(std::uint32_t ref) const {
    // Also refuses 0 and references to a tile since removed. Without this test the lookup below
    // could read outside the arrays.
    if (!mesh_->isValidPolyRef(ref)) return kNoIsland;
    return islands_[tile_first_[mesh_->decodePolyIdTile(ref)] + mesh_->decodePolyIdPoly(ref)];
}

bool NavMesh::project(Vec3 point, Vec3 half_extents, std::uint32_t& ref, Vec3& on_mesh) {
    // The same query again costs no search, and a remembered miss has ref 0. NaN equals nothing,
    // so it never matches here.
    if (point == last_.point && half_extents == last_.half_extents) {
        ref = last_.ref;
        on_mesh = last_.on_mesh;
        return ref != 0;
    }
    ref = 0;
    // Detour turns coordinates into grid cells; a point that is not a number, or one far
    // outside every tile, must never get that far.
    if (!finite(point) || !finite(half_extents) || half_extents.x < 0 || half_extents.y < 0 ||
        half_extents.z < 0)
        return false;
    const dtNavMeshParams* p = mesh_->getParams();
    // Even with all tiles in one row the grid reaches no farther from its origin: 4 tiles of 32
    // give 129 with the spare unit. Height is not tested, since the grid is flat.
    const float span = p->tileWidth * static_cast<float>(p->maxTiles) + 1.0f;
    if (std::abs(point.x - p->orig[0]) > span + half_extents.x ||
        std::abs(point.z - p->orig[2]) > span + half_extents.z)
        return false;
    // Stays 0 when no polygon meets the box, and nearest is then not filled, so found must be
    // tested before nearest is read.
    dtPolyRef found = 0;
    float nearest[3];
    if (dtStatusFailed(
            query_->findNearestPoly(&point.x, &half_extents.x, filter_.get(), &found, nearest)))
        found = 0;
    // Detour picks among the polygons whose bounds meet the box; the point it finds on the
    // nearest one must lie in the box too.
    if (found && (std::abs(nearest[0] - point.x) > half_extents.x ||
                  std::abs(nearest[1] - point.y) > half_extents.y ||
                  std::abs(nearest[2] - point.z) > half_extents.z))
        found = 0;
    // Misses are remembered too, but points refused above are not, and for those on_mesh is left
    // as it was.
    last_ = {point, half_extents, found, found ? vec(nearest) : Vec3(0, 0, 0)};
    ref = found;
    on_mesh = last_.on_mesh;
    return found != 0;
}

void NavMesh::make_debug() {
    const dtNavMesh& nav = *mesh_;
    for (int i = 0; i < nav.getMaxTiles(); ++i) {
        const dtMeshTile* t = nav.getTile(i);
        if (!t || !t->header) continue;
        debug_.polygons += t->header->polyCount;
        for (int p = 0; p < t->header->polyCount; ++p) {
            const dtPoly& poly = t->polys[p];
            const dtPolyDetail& pd = t->detailMeshes[p];
            for (int j = 0; j < pd.triCount; ++j) {
                // Four bytes per triangle, the first three being corners. A corner below vertCount
                // is one of the polygon's own vertices; in a polygon of 4, corner 5 is detail
                // vertex vertBase + 1.
                const unsigned char* tri = &t->detailTris[(pd.triBase + j) * 4];
                for (int k = 0; k < 3; ++k) {
                    const float* v =
                        tri[k] < poly.vertCount
                            ? &t->verts[poly.verts[tri[k]] * 3]
                            : &t->detailVerts[(pd.vertBase + tri[k] - poly.vertCount) * 3];
                    debug_.triangles.push_back(vec(v));
                }
            }
            // Two points and one flag go in per edge, so edge e has points 2e and 2e + 1. An edge
            // shared by two polygons of a tile is added by both.
            for (int j = 0; j < poly.vertCount; ++j) {
                debug_.edges.push_back(vec(&t->verts[poly.verts[j] * 3]));
                debug_.edges.push_back(vec(&t->verts[poly.verts[(j + 1) % poly.vertCount] * 3]));
                // An edge on a tile's side is a border only where no polygon of the next
                // tile joins it.
                bool border = poly.neis[j] == 0 || (poly.neis[j] & DT_EXT_LINK);
                // A link names the edge it crosses, so one on edge j means a neighbour was joined
                // there.
                for (unsigned k = poly.firstLink; border && k != DT_NULL_LINK; k = t->links[k].next)
                    if (t->links[k].edge == j) border = false;
                debug_.on_border.push_back(border ? 1 : 0);
            }
        }
    }
}

}  // namespace pt::engine
