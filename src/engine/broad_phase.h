// The broad phase of trigger and collision pairs: which registered volumes' bounding boxes
// overlap a given box. Boxes sit in a hierarchy of hashed grids: a box goes to the level whose
// cells are at least twice as large as it is (a search then looks up a few cells rather than
// a score), into the cell that holds its centre, so it is in one
// cell only, and a cell keeps its boxes side by side in blocks of a few. A search visits, at
// each level in use, the cells whose boxes could reach it within the span of cells that level
// uses, or that level's boxes one by one when testing them costs less than looking the cells
// up.
//
// Moving a box costs a few cells whatever the number of boxes, a search costs in proportion
// to what is near, and nothing is allocated once the table has grown to the world's size.
// Items are small numbers (the physics world's slots); the broad phase keeps their boxes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/math.h"

namespace pt::engine {

// Sorts keys by their bits from `low` up to (not including) `high`, in passes of 11, through
// `scratch` (the caller's, to be reused: nothing is allocated once it is large enough). Stable.
void radix_sort(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch, int low,
                int high);

struct Aabb {
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};
};

// Boxes that touch overlap. Without branches: most boxes a search looks at are near misses,
// which a processor cannot guess.
inline bool overlaps(const Aabb& a, const Aabb& b) {
    return (a.min.x <= b.max.x) & (b.min.x <= a.max.x) & (a.min.y <= b.max.y) &
           (b.min.y <= a.max.y) & (a.min.z <= b.max.z) & (b.min.z <= a.max.z);
}

class BroadPhase {
  public:
    BroadPhase();
    // Puts an item in with its box, or moves it there. The box must be finite.
    void place(std::uint32_t item, const Aabb& box);
    void remove(std::uint32_t item);
    bool contains(std::uint32_t item) const {
        return item < items_.size() && items_[item].level != absent;
    }
    std::size_t size() const { return count_; }
    const Aabb& box(std::uint32_t item) const { return items_[item].box; }

    // Calls visit(item) once for every item whose box overlaps `box`. The broad phase must
    // not change during the search.
    template <class Visit>
    void search(const Aabb& box, Visit&& visit) const {
        scan<false>(box, nullptr, [&](std::uint32_t item, bool) { visit(item); });
    }
    // Calls visit(other, mutual) for every item whose box overlaps `item`'s own, looking at
    // the item's own level only at the items after it in its own cell and those of the cells
    // after that cell (by x, then y, then z), and at other levels at every item. When every
    // item searches so, each overlapping pair of one level is met once, from the side that
    // comes first, and each pair of two levels from both sides (`mutual`): a step in which
    // everything moved looks at about half the boxes.
    template <class Visit>
    void search_onward(std::uint32_t item, Visit&& visit) const {
        scan<true>(items_[item].box, &items_[item], visit);
    }

    // Puts items in an order in which near ones come together, so that searches made in that
    // order find what they need still at hand. `keys` and `scratch` are the caller's, reused.
    // Items of the broad phases `beside` (kept alongside, of other items) are placed among
    // them as they lie; items in none come first.
    void sort_by_place(std::vector<std::uint32_t>& items, std::vector<std::uint64_t>& keys,
                       std::vector<std::uint64_t>& scratch,
                       std::initializer_list<const BroadPhase*> beside = {}) const;

  private:
    static constexpr int levels = 32;         // cells from a quarter metre to 5e8 m
    static constexpr int oversized = levels;  // boxes larger still: no cells, always visited
    static constexpr int absent = -1;
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    static constexpr std::size_t no_slot = static_cast<std::size_t>(-1);
    static constexpr float base_cell = 0.25f;
    // What looking up one cell costs, in boxes tested one by one: a lookup is a hash and a
    // probe of a table, testing a box reads a few numbers kept together.
    static constexpr double cell_cost = 2;

    struct Item {
        Aabb box;
        int level = absent;
        int cell[3] = {0, 0, 0};
        std::uint32_t block = none, place = 0;  // where its cell keeps its box
        std::uint32_t index = 0;                // its place in its level's list
    };
    static constexpr std::uint32_t block_size = 8;
    // Up to eight boxes of a cell, by coordinate, tested four at a time: a crowded cell is
    // few blocks to walk.
    struct alignas(64) Block {
        float lo[3][block_size];
        float hi[3][block_size];
        std::uint32_t item[block_size] = {};
        std::uint32_t count = 0;
        std::uint32_t next = none;
        void set(std::uint32_t k, const Aabb& box) {
            for (int a = 0; a < 3; ++a) {
                lo[a][k] = box.min[a];
                hi[a][k] = box.max[a];
            }
        }
        void copy(std::uint32_t k, const Block& from, std::uint32_t j) {
            for (int a = 0; a < 3; ++a) {
                lo[a][k] = from.lo[a][j];
                hi[a][k] = from.hi[a][j];
            }
            item[k] = from.item[j];
        }
        // Bit k is set when box k overlaps `box`.
        unsigned overlapping(const Aabb& box) const;
    };
    // A slot of the open-addressing table of cells in use; free while head is none.
    struct Cell {
        int x = 0, y = 0, z = 0;
        int level = 0;
        std::uint32_t head = none;  // its first block
    };

    // Powers of two, exact, worked out where used: boxes move in every step.
    static float cell_size(int level) {
        return base_cell * static_cast<float>(std::uint64_t(1) << level);
    }
    static int level_for(const Aabb& box);
    // Cell coordinates are kept well inside int, so that a search's loop bounds never
    // overflow; boxes beyond that share the outermost cells.
    static constexpr float coordinate_limit = 1 << 30;
    // These three are inline, with the search, which works out and looks up several cells
    // at every level. Sizes are powers of two: multiplying by the inverse is exact.
    static int coordinate(float v, float size) {
        const float c = std::floor(v * (1.0f / size));
        if (!(c > -coordinate_limit)) return -static_cast<int>(coordinate_limit);  // NaN too
        if (c > coordinate_limit) return static_cast<int>(coordinate_limit);
        return static_cast<int>(c);
    }
    // Negative, zero or positive as cell a comes before, is, or comes after cell b.
    static int compare_cells(const int a[3], const int b[3]) {
        for (int k = 0; k < 3; ++k)
            if (a[k] != b[k]) return a[k] < b[k] ? -1 : 1;
        return 0;
    }
    static std::uint64_t hash(int level, int x, int y, int z) {
        const std::uint64_t h = static_cast<std::uint32_t>(x) * 0x9E3779B185EBCA87ull ^
                                static_cast<std::uint32_t>(y) * 0xC2B2AE3D27D4EB4Full ^
                                static_cast<std::uint32_t>(z) * 0x165667B19E3779F9ull ^
                                static_cast<std::uint64_t>(level) * 0x27D4EB2F165667C5ull;
        return h >> 32;  // the well-mixed high half
    }
    std::size_t find(int level, int x, int y, int z) const {  // the slot, or no_slot
        if (table_.empty()) return no_slot;
        const std::size_t mask = table_.size() - 1;
        for (std::size_t i = hash(level, x, y, z) & mask;; i = (i + 1) & mask) {
            const Cell& c = table_[i];
            if (c.head == none) return no_slot;
            if (c.x == x && c.y == y && c.z == z && c.level == level) return i;
        }
    }
    template <bool onward, class Visit>
    void scan(const Aabb& box, const Item* from, Visit&& visit) const;
    std::size_t claim(int level, int x, int y, int z);
    void release(std::size_t slot);
    void grow();
    std::uint64_t place_key(std::uint32_t item) const;
    void link(std::uint32_t item);
    void unlink(std::uint32_t item);
    std::uint32_t new_block();

    std::vector<Item> items_;
    std::vector<Block> blocks_;
    std::vector<std::uint32_t> free_blocks_;
    std::vector<Cell> table_;
    std::size_t cells_used_ = 0;
    std::vector<std::uint32_t> level_items_[levels + 1];
    std::uint64_t levels_used_ = 0;  // bit per level with items, oversized included
    // The largest half extent of a box of each level since the level was last empty: at most
    // half its cells, often less.
    float reach_[levels] = {};
    // The heights (cell rows upward) each level has used since it was last empty, so that a
    // search looks up no cell above or below them: in a land laid out flat most levels use a
    // row or two.
    int span_lo_[levels], span_hi_[levels];
    void clear_span(int level);
    std::size_t count_ = 0;
};

inline unsigned BroadPhase::Block::overlapping(const Aabb& box) const {
#if defined(__SSE2__)
    unsigned hits = 0;
    for (std::uint32_t half = 0; half < block_size; half += 4) {
        __m128 in = _mm_set1_ps(0);
        in = _mm_cmpeq_ps(in, in);  // all set
        for (int a = 0; a < 3; ++a) {
            in = _mm_and_ps(in, _mm_cmple_ps(_mm_load_ps(lo[a] + half), _mm_set1_ps(box.max[a])));
            in = _mm_and_ps(in, _mm_cmpge_ps(_mm_load_ps(hi[a] + half), _mm_set1_ps(box.min[a])));
        }
        hits |= static_cast<unsigned>(_mm_movemask_ps(in)) << half;
    }
    return hits & ((1u << count) - 1);
#else
    unsigned hits = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        unsigned in = 1;  // without branches, as the vector path tests every box
        for (int a = 0; a < 3; ++a)
            in &= unsigned(lo[a][k] <= box.max[a]) & unsigned(hi[a][k] >= box.min[a]);
        hits |= in << k;
    }
    return hits;
#endif
}

// Searches every level in use; with `onward`, `from` is the searching item, and at its level
// cells before its own are passed by and only its own cell is seen from both sides.
template <bool onward, class Visit>
void BroadPhase::scan(const Aabb& box, const Item* from, Visit&& visit) const {
    for (std::uint64_t used = levels_used_; used; used &= used - 1) {
        const int level = __builtin_ctzll(used);
        const std::vector<std::uint32_t>& members = level_items_[level];
        const bool own = onward && level == from->level;
        bool one_by_one = level == oversized;
        int lo[3], hi[3];
        if (!one_by_one) {
            // The centres of this level's boxes lie within `reach` of their edges.
            const float size = cell_size(level), reach = reach_[level];
            double cells = 1;
            for (int a = 0; a < 3; ++a) {
                lo[a] = coordinate(box.min[a] - reach, size);
                hi[a] = coordinate(box.max[a] + reach, size);
            }
            lo[1] = std::max(lo[1], span_lo_[level]);
            hi[1] = std::min(hi[1], span_hi_[level]);
            if (lo[1] > hi[1]) continue;  // nothing at that height
            for (int a = 0; a < 3; ++a) cells *= static_cast<double>(hi[a]) - lo[a] + 1;
            // At its own level a box reaches two cells along each axis at most.
            one_by_one = !own && cells * cell_cost > static_cast<double>(members.size());
            if (own) lo[0] = std::max(lo[0], from->cell[0]);
        }
        if (one_by_one) {
            for (std::uint32_t item : members)
                if (overlaps(items_[item].box, box)) visit(item, true);
            continue;
        }
        for (int x = lo[0]; x <= hi[0]; ++x)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int z = lo[2]; z <= hi[2]; ++z) {
                    int order = 1;
                    if (own) {
                        const int cell[3] = {x, y, z};
                        order = compare_cells(cell, from->cell);
                        if (order < 0) continue;
                    }
                    std::uint32_t b;
                    unsigned after = ~0u;  // the places of a block to look at
                    if (own && order == 0) {
                        // Its own cell: from the boxes after its own in its block on.
                        b = from->block;
                        after = ~0u << (from->place + 1);
                    } else {
                        const std::size_t slot = find(level, x, y, z);
                        if (slot == no_slot) continue;
                        b = table_[slot].head;
                    }
                    for (; b != none; b = blocks_[b].next, after = ~0u) {
                        const Block& block = blocks_[b];
                        for (unsigned hits = block.overlapping(box) & after; hits; hits &= hits - 1)
                            visit(block.item[__builtin_ctz(hits)], !own);
                    }
                }
    }
}

}  // namespace pt::engine
