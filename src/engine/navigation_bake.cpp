// Baking with Recast, one square tile at a time: the triangles are sampled into a grid of
// columns, columns with headroom on a walkable slope become floor, obstacles are marked out,
// the floor is shrunk by the agent's radius, split into regions and traced into polygons,
// and Detour packs each tile's polygons into its own bytes.
#include "engine/navigation_bake.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace pt::engine {
namespace {

constexpr int kMaxVertsPerPolygon = 6;  // Detour's limit
// Set on each walkable polygon in bake_tile. Detour's query filter passes a polygon only when the
// two share a flag, so a polygon left at 0 can't be walked or searched.
constexpr unsigned short kWalkFlag = 1;
// Counts the tile's own cells; make_grid adds the border on both sides afterwards, so the grid
// that is sampled is wider than this.
constexpr int kMaxTileCells = 1000;        // across one tile
constexpr double kMaxColumns = 1.0e8;      // across the whole level
constexpr int kMaxTileBits = 21;           // of the 32 bits of a polygon reference
constexpr float kMinRegionArea = 1.0f;     // square units: smaller islands are dropped
constexpr float kMergeRegionArea = 20.0f;  // regions smaller than this merge into neighbours
constexpr float kMaxEdgeLength = 12.0f;

// Recast reports its failures through the context; the first one names what went wrong.
class BakeContext : public rcContext {
  public:
    // The true turns on logging and timing together. Logging has to stay on, or doLog is not
    // called and a failure loses its reason.
    BakeContext() : rcContext(true) { enableTimer(false); }
    std::string first_error;

  protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // An empty string means no error was seen yet. The message is copied by its length because
        // the pointer belongs to Recast.
        if (category == RC_LOG_ERROR && first_error.empty()) first_error.assign(msg, len);
    }
};

// Recast's objects come from its own rcAlloc calls and must go back through the matching rcFree
// call, not delete. These deleters let bake_tile return from any step without leaking what it has
// built so far.
struct FreeHeightfield {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct FreeCompact {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct FreeContours {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct FreePolyMesh {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct FreeDetail {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

bool finite(float v) {
    return std::isfinite(v);
}

// Formats for messages with six significant digits: 0.25 gives "0.25", 1234567 gives
// "1.23457e+06".
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The fewest bits that can number count things from 0: 1 needs 0 bits, 5 needs 3, 8 needs 3 and 9
// needs 4. The count must not pass 2^30, or the shift overflows; check_extent keeps the tile count
// far below that.
int bits_for(int count) {
    int bits = 0;
    while ((1 << bits) < count) ++bits;
    return bits;
}

// The grid in cells, derived once from the settings.
struct Grid {
    // Its bounds are those of the whole level; bake_tile copies the settings and puts the tile's
    // own bounds in x and z.
    rcConfig cfg{};
    int tile_cells = 0;
    float tile_width = 0;
    int tiles_x = 0;
    int tiles_z = 0;
};

Grid make_grid(const BakeSettings& s, const float* bmin, const float* bmax) {
    Grid g;
    rcConfig& c = g.cfg;
    c.cs = s.cell_size;
    c.ch = s.cell_height;
    c.walkableSlopeAngle = s.agent_slope;
    c.walkableHeight = static_cast<int>(std::ceil(s.agent_height / s.cell_height));
    c.walkableClimb = static_cast<int>(std::floor(s.agent_climb / s.cell_height));
    c.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / s.cell_size));
    c.maxEdgeLen = static_cast<int>(kMaxEdgeLength / s.cell_size);
    c.maxSimplificationError = 1.3f;
    // Recast wants areas as a number of cells, hence the squared cell size: with cells of 0.25, 1
    // square unit is 16 cells and 20 are 320.
    c.minRegionArea = static_cast<int>(std::ceil(kMinRegionArea / (s.cell_size * s.cell_size)));
    c.mergeRegionArea = static_cast<int>(std::ceil(kMergeRegionArea / (s.cell_size * s.cell_size)));
    c.maxVertsPerPoly = kMaxVertsPerPolygon;
    c.detailSampleDist = s.cell_size * 6;
    c.detailSampleMaxError = s.cell_height;
    // A tile is a whole number of cells, so it may come out wider than asked: a tile_size of 10
    // with cells of 0.3 gives 34 cells, 10.2 across. Everything after this uses tile_width, not
    // tile_size.
    g.tile_cells = std::max(1, static_cast<int>(std::ceil(s.tile_size / s.cell_size)));
    g.tile_width = static_cast<float>(g.tile_cells) * s.cell_size;
    c.tileSize = g.tile_cells;
    c.borderSize = c.walkableRadius + 3;  // room for the erosion to see across tile edges
    c.width = c.height = g.tile_cells + 2 * c.borderSize;
    rcVcopy(c.bmin, bmin);
    rcVcopy(c.bmax, bmax);
    int w = 0, h = 0;
    rcCalcGridSize(bmin, bmax, s.cell_size, &w, &h);
    // Division rounded up, so a last, partly filled tile is counted: 100 cells in tiles of 34 make
    // 3. The minimum of 1 covers ground too narrow to fill a single cell.
    g.tiles_x = std::max(1, (w + g.tile_cells - 1) / g.tile_cells);
    g.tiles_z = std::max(1, (h + g.tile_cells - 1) / g.tile_cells);
    return g;
}

// Runs before make_grid and in doubles, so a huge level is refused before its size is turned into
// int cell counts.
std::optional<BakeError> check_extent(const BakeSettings& s, const float* bmin, const float* bmax) {
    const double width = bmax[0] - bmin[0], depth = bmax[2] - bmin[2], high = bmax[1] - bmin[1];
    // The extra cell each way keeps a level with no width from counting as nothing. Ground of 3000
    // x 3000 with cells of 0.25 gives 12001 x 12001, about 144 million, and is refused.
    const double columns = (width / s.cell_size + 1) * (depth / s.cell_size + 1);
    if (columns > kMaxColumns)
        return BakeError{"cell_size", "the ground is " + number(width) + " x " + number(depth) +
                                          " across: " + number(columns / 1e6) +
                                          " million cells of this size, at most 100 million"};
    // Recast stores the heights of a span in a fixed number of bits, so a taller level could not
    // be told apart in its upper cells.
    if (high / s.cell_height > RC_SPAN_MAX_HEIGHT)
        return BakeError{"cell_height", "the ground is " + number(high) + " high: over " +
                                            std::to_string(RC_SPAN_MAX_HEIGHT) +
                                            " cells of this height"};
    return std::nullopt;
}

// The triangles whose outline from above touches a rectangle.
void triangles_in(const BakeInput& in, const float* lo, const float* hi, std::vector<int>& out) {
    // Clearing keeps the memory, which the next tile uses again.
    out.clear();
    const std::size_t count = in.triangles.size() / 3;
    for (std::size_t t = 0; t < count; ++t) {
        float min_x = 1e30f, max_x = -1e30f, min_z = 1e30f, max_z = -1e30f;
        for (int k = 0; k < 3; ++k) {
            const float* v = &in.vertices[static_cast<std::size_t>(in.triangles[t * 3 + k]) * 3];
            min_x = std::min(min_x, v[0]);
            max_x = std::max(max_x, v[0]);
            min_z = std::min(min_z, v[2]);
            max_z = std::max(max_z, v[2]);
        }
        // Compares bounding boxes only, so a slanted triangle that passes by a corner may be let
        // in; that costs time but adds no floor, as sampling clips to the grid. Triangles that
        // just touch the edge are kept.
        if (max_x < lo[0] || min_x > hi[0] || max_z < lo[2] || min_z > hi[2]) continue;
        // Copies the indices as they are. They still point into the full vertex list, which is why
        // bake_tile hands Recast all vertices.
        out.insert(out.end(), &in.triangles[t * 3], &in.triangles[t * 3] + 3);
    }
}

// Has three outcomes: an error text means the bake failed, no error and no bytes means an empty
// tile, and otherwise the bytes hold the packed tile.
struct TileResult {
    std::vector<unsigned char> bytes;  // empty: nothing walkable in the tile
    int polygons = 0;
    std::string error;
};

// Each step feeds the next, and an early return with no error means there was nothing to walk on.
// tris and areas are scratch buffers owned by the caller; their old contents don't matter.
TileResult bake_tile(const BakeInput& in, const Grid& grid, int tx, int tz, std::vector<int>& tris,
                     std::vector<unsigned char>& areas) {
    TileResult result;
    BakeContext ctx;
    rcConfig cfg = grid.cfg;
    // The tile is sampled with a border of its neighbours' ground. With cells of 0.25, 40 cells to
    // a tile and a border of 6, tile 1 of a level starting at 0 covers 10 to 20 but samples 8.5 to
    // 21.5.
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    cfg.bmin[0] = grid.cfg.bmin[0] + static_cast<float>(tx) * grid.tile_width - border;
    cfg.bmin[2] = grid.cfg.bmin[2] + static_cast<float>(tz) * grid.tile_width - border;
    cfg.bmax[0] = grid.cfg.bmin[0] + static_cast<float>(tx + 1) * grid.tile_width + border;
    cfg.bmax[2] = grid.cfg.bmin[2] + static_cast<float>(tz + 1) * grid.tile_width + border;

    auto fail = [&](const char* step) {
        result.error = std::string(step) + " failed in tile " + std::to_string(tx) + ", " +
                       std::to_string(tz) + (ctx.first_error.empty() ? "" : ": ") + ctx.first_error;
        return result;
    };

    triangles_in(in, cfg.bmin, cfg.bmax, tris);
    if (tris.empty()) return result;
    const int ntris = static_cast<int>(tris.size() / 3);
    const int nverts = static_cast<int>(in.vertices.size() / 3);

    std::unique_ptr<rcHeightfield, FreeHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch))
        return fail("making the height field");
    // Recast's marking only sets the triangles that are flat enough and leaves the others alone,
    // so all must start as not walkable, also to wipe the last tile's marks.
    areas.assign(static_cast<std::size_t>(ntris), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, in.vertices.data(), nverts, tris.data(),
                            ntris, areas.data());
    // Steep triangles are sampled too: they give no floor, but they still block and take away
    // headroom.
    if (!rcRasterizeTriangles(&ctx, in.vertices.data(), nverts, tris.data(), areas.data(), ntris,
                              *solid, cfg.walkableClimb))
        return fail("sampling the triangles");
    // This filter can make spans walkable, so it comes before the two that take walkability away;
    // run later, it could give back ledges or low places they had removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, FreeCompact> chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("packing the height field");
    // The compact field holds all that the later steps need, so the larger one is freed early to
    // keep memory down.
    solid.reset();
    // Obstacles are marked out before the erosion, so the agent's radius is kept from them too.
    for (const BakeObstacle& o : in.obstacles) {
        rcMarkConvexPolyArea(&ctx, o.outline.data(), static_cast<int>(o.outline.size() / 3), o.ymin,
                             o.ymax, RC_NULL_AREA, *chf);
    }
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("keeping off the walls");
    // The regions are grown from these distances, so this must come after the erosion and before
    // rcBuildRegions.
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("measuring the floor");
    // Cells in the border get no walkable region, so polygons end at the tile's edge, where they
    // can meet those of the next tile.
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("splitting the floor into regions");

    std::unique_ptr<rcContourSet, FreeContours> contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return fail("tracing the regions");
    if (contours->nconts == 0) return result;
    std::unique_ptr<rcPolyMesh, FreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh))
        return fail("making polygons");
    if (pmesh->npolys == 0) return result;
    std::unique_ptr<rcPolyMeshDetail, FreeDetail> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                          cfg.detailSampleMaxError, *detail))
        return fail("measuring the polygons' heights");
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams p;
    // Parts not set below, such as off-mesh links and the tile layer, must read as none.
    std::memset(&p, 0, sizeof p);
    // These pointers are only borrowed: pmesh and detail have to stay alive until
    // dtCreateNavMeshData has packed them.
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = detail->meshes;
    p.detailVerts = detail->verts;
    p.detailVertsCount = detail->nverts;
    p.detailTris = detail->tris;
    p.detailTriCount = detail->ntris;
    // In world units, unlike the cell counts in cfg that Recast takes.
    p.walkableHeight = in.settings.agent_height;
    p.walkableRadius = in.settings.agent_radius;
    p.walkableClimb = in.settings.agent_climb;
    p.tileX = tx;
    // Detour's tile grid is flat, so its y is the level's z.
    p.tileY = tz;
    // Recast has already taken the border off these bounds, so they are the tile's own and not
    // those in cfg.
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) {
        result.error = "packing tile " + std::to_string(tx) + ", " + std::to_string(tz) +
                       " failed: " + std::to_string(pmesh->nverts) +
                       " corners are too many for one tile (make tile_size smaller)";
        return result;
    }
    // Detour's buffer must be given back with dtFree, so the bytes are copied into a vector that
    // frees itself.
    result.bytes.assign(data, data + size);
    dtFree(data);
    result.polygons = pmesh->npolys;
    return result;
}

}  // namespace

// Returns the first setting that is wrong. The cell sizes come first because later checks divide
// by them, and each finite test stands before its comparisons because NaN would slip through
// those.
std::optional<BakeError> check_bake_settings(const BakeSettings& s) {
    auto bad = [](const char* field, std::string why) {
        return std::optional<BakeError>(BakeError{field, std::move(why)});
    };
    if (!finite(s.cell_size) || s.cell_size <= 0)
        return bad("cell_size", "must be a number above 0, found " + number(s.cell_size));
    if (!finite(s.cell_height) || s.cell_height <= 0)
        return bad("cell_height", "must be a number above 0, found " + number(s.cell_height));
    if (!finite(s.agent_radius) || s.agent_radius < 0)
        return bad("agent_radius", "must be a number from 0, found " + number(s.agent_radius));
    if (std::ceil(s.agent_radius / s.cell_size) > 127)
        return bad("agent_radius", "is over 127 cells of cell_size (" + number(s.cell_size) + ")");
    if (!finite(s.agent_height) || s.agent_height <= 0)
        return bad("agent_height", "must be a number above 0, found " + number(s.agent_height));
    // Rounds the same way as make_grid, so the number checked is the number used: a height of 2
    // with cells of 0.005 is about 400 cells and is refused.
    if (std::ceil(s.agent_height / s.cell_height) > 255)
        return bad("agent_height",
                   "is over 255 cells of cell_height (" + number(s.cell_height) + ")");
    if (!finite(s.agent_climb) || s.agent_climb < 0 || s.agent_climb > s.agent_height)
        return bad("agent_climb",
                   "must be a number from 0 to agent_height, found " + number(s.agent_climb));
    if (!finite(s.agent_slope) || s.agent_slope < 0 || s.agent_slope >= 90)
        return bad("agent_slope", "must be a number of degrees from 0 to under 90, found " +
                                      number(s.agent_slope));
    if (!finite(s.tile_size) || s.tile_size < 4 * s.cell_size)
        return bad("tile_size", "must be at least 4 cells of cell_size (" + number(s.cell_size) +
                                    "), found " + number(s.tile_size));
    if (std::ceil(s.tile_size / s.cell_size) > kMaxTileCells)
        return bad("tile_size", "is over " + std::to_string(kMaxTileCells) +
                                    " cells of cell_size (" + number(s.cell_size) + ")");
    return std::nullopt;
}

// Returns null and fills error on failure; on success error is left untouched. The error's field
// is empty when no single setting is to blame. One failed tile gives up the whole bake, so a mesh
// with holes from errors is never returned.
std::shared_ptr<const BakedNavMesh> bake_navmesh(const BakeInput& in, BakeError& error) {
    if (auto bad = check_bake_settings(in.settings)) {
        error = *bad;
        return nullptr;
    }
    if (in.triangles.empty()) {
        error = {"", "nothing to walk on: no solid collider or mesh on the surface's layers"};
        return nullptr;
    }
    float bmin[3], bmax[3];
    rcCalcBounds(in.vertices.data(), static_cast<int>(in.vertices.size() / 3), bmin, bmax);
    if (auto bad = check_extent(in.settings, bmin, bmax)) {
        error = *bad;
        return nullptr;
    }
    const Grid grid = make_grid(in.settings, bmin, bmax);
    const int tiles = grid.tiles_x * grid.tiles_z;
    // Checked before any tile is baked, so a hopeless tile_size fails at once instead of after a
    // long bake.
    if (bits_for(tiles) > kMaxTileBits) {
        error = {"tile_size", "the ground needs " + std::to_string(tiles) +
                                  " tiles of this size, at most " +
                                  std::to_string(1 << kMaxTileBits)};
        return nullptr;
    }

    auto baked = std::make_shared<BakedNavMesh>();
    rcVcopy(baked->origin, bmin);
    baked->tile_width = grid.tile_width;
    // Counts every place in the grid, also those that turn out empty and are left out of the tiles
    // list.
    baked->max_tiles = tiles;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    int most_polygons = 1;
    for (int tz = 0; tz < grid.tiles_z; ++tz) {
        for (int tx = 0; tx < grid.tiles_x; ++tx) {
            TileResult tile = bake_tile(in, grid, tx, tz, tris, areas);
            if (!tile.error.empty()) {
                error = {"", tile.error};
                return nullptr;
            }
            // Skipping is fine because each packed tile carries its own x and z, so its place in
            // the list says nothing about where it lies.
            if (tile.bytes.empty()) continue;
            most_polygons = std::max(most_polygons, tile.polygons);
            baked->polygons += tile.polygons;
            baked->tiles.push_back(std::move(tile.bytes));
        }
    }
    if (baked->tiles.empty()) {
        error = {"",
                 "nothing to walk on: the ground has no place flat and wide enough for the "
                 "agent (see agent_radius, agent_height, agent_slope)"};
        return nullptr;
    }
    // Tile and polygon numbers share a 32-bit reference with a salt, for which Detour demands at
    // least 10 bits. With 1000 tiles (10 bits), 4000 polygons in one tile (12 bits) just fit,
    // while 5000 (13 bits) do not. It can only be checked now that the fullest tile is known.
    if (bits_for(tiles) + bits_for(most_polygons) > 22) {
        error = {"tile_size", "a tile holds " + std::to_string(most_polygons) +
                                  " polygons: too many for " + std::to_string(tiles) +
                                  " tiles (make tile_size smaller or cell_size larger)"};
        return nullptr;
    }
    // The most in any one tile, which sizes the references; the total is in polygons.
    baked->max_polygons = most_polygons;
    return baked;
}

}  // namespace pt::engine
