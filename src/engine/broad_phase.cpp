#include "engine/broad_phase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

namespace pt::engine {
namespace {}  // namespace

BroadPhase::BroadPhase() {
    for (int level = 0; level < levels; ++level) clear_span(level);
}

void BroadPhase::clear_span(int level) {
    span_lo_[level] = std::numeric_limits<int>::max();
    span_hi_[level] = std::numeric_limits<int>::min();
}

int BroadPhase::level_for(const Aabb& box) {
    const Vec3 extent = box.max - box.min;
    const float largest = std::max({extent.x, extent.y, extent.z});
    int level = 0;
    while (level < levels && cell_size(level) < 2 * largest) ++level;
    return level;  // `oversized` when no level's cells hold it
}

std::size_t BroadPhase::claim(int level, int x, int y, int z) {
    if ((cells_used_ + 1) * 2 > table_.size()) grow();
    const std::size_t mask = table_.size() - 1;
    std::size_t i = hash(level, x, y, z) & mask;
    for (;; i = (i + 1) & mask) {
        const Cell& c = table_[i];
        if (c.head == none) break;
        if (c.x == x && c.y == y && c.z == z && c.level == level) return i;
    }
    table_[i] = Cell{x, y, z, level, none};
    ++cells_used_;
    return i;
}

// Frees a cell without leaving a mark: the cells after it in its run move back into the gap
// when their home lies at or before it, so every search still ends at the first free slot.
void BroadPhase::release(std::size_t slot) {
    const std::size_t mask = table_.size() - 1;
    std::size_t gap = slot;
    for (std::size_t j = (slot + 1) & mask; table_[j].head != none; j = (j + 1) & mask) {
        const Cell& c = table_[j];
        const std::size_t home = hash(c.level, c.x, c.y, c.z) & mask;
        // Whether home lies cyclically in (gap, j]: then the cell must stay where it is.
        const bool stays = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
        if (stays) continue;
        table_[gap] = c;
        gap = j;
    }
    table_[gap].head = none;
    --cells_used_;
}

void BroadPhase::grow() {
    std::vector<Cell> old;
    old.swap(table_);
    table_.assign(std::max<std::size_t>(64, old.size() * 2), Cell{});
    cells_used_ = 0;
    for (const Cell& c : old) {
        if (c.head == none) continue;
        const std::size_t i = claim(c.level, c.x, c.y, c.z);
        table_[i].head = c.head;
    }
}

std::uint32_t BroadPhase::new_block() {
    std::uint32_t b;
    if (!free_blocks_.empty()) {
        b = free_blocks_.back();
        free_blocks_.pop_back();
    } else {
        b = static_cast<std::uint32_t>(blocks_.size());
        blocks_.emplace_back();
        // Every block may come back to the free list: it grows with the blocks, so that
        // freeing one as boxes move never allocates.
        free_blocks_.reserve(blocks_.capacity());
    }
    blocks_[b].count = 0;
    blocks_[b].next = none;
    return b;
}

void BroadPhase::link(std::uint32_t item) {
    Item& it = items_[item];
    it.index = static_cast<std::uint32_t>(level_items_[it.level].size());
    level_items_[it.level].push_back(item);
    levels_used_ |= 1ull << it.level;
    it.block = none;
    if (it.level == oversized) return;
    const std::size_t slot = claim(it.level, it.cell[0], it.cell[1], it.cell[2]);
    // Into the cell's last block, or a new one after it when that is full.
    std::uint32_t b = table_[slot].head;
    if (b == none) {
        b = new_block();
        table_[slot].head = b;
    } else {
        while (blocks_[b].next != none) b = blocks_[b].next;
        if (blocks_[b].count == block_size) {
            const std::uint32_t fresh = new_block();
            blocks_[b].next = fresh;
            b = fresh;
        }
    }
    Block& block = blocks_[b];
    it.block = b;
    it.place = block.count;
    block.set(block.count, it.box);
    block.item[block.count] = item;
    ++block.count;
}

void BroadPhase::unlink(std::uint32_t item) {
    Item& it = items_[item];
    std::vector<std::uint32_t>& members = level_items_[it.level];
    const std::uint32_t last = members.back();
    members[it.index] = last;
    items_[last].index = it.index;
    members.pop_back();
    if (members.empty()) {
        levels_used_ &= ~(1ull << it.level);
        if (it.level != oversized) {
            reach_[it.level] = 0;
            clear_span(it.level);
        }
    }
    if (it.level == oversized) return;
    // The cell's last box takes its place, so the blocks stay full but the last.
    const std::size_t slot = find(it.level, it.cell[0], it.cell[1], it.cell[2]);
    std::uint32_t before = none, end = table_[slot].head;
    while (blocks_[end].next != none) {
        before = end;
        end = blocks_[end].next;
    }
    Block& tail = blocks_[end];
    const std::uint32_t moved = tail.item[tail.count - 1];
    blocks_[it.block].copy(it.place, tail, tail.count - 1);
    items_[moved].block = it.block;
    items_[moved].place = it.place;
    if (--tail.count > 0) return;
    free_blocks_.push_back(end);
    if (before != none) {
        blocks_[before].next = none;
    } else {
        release(slot);
    }
}

void BroadPhase::place(std::uint32_t item, const Aabb& box) {
    if (item >= items_.size()) items_.resize(item + 1);
    Item& it = items_[item];
    it.box = box;
    const int level = level_for(box);
    int cell[3] = {0, 0, 0};
    if (level != oversized) {
        const float size = cell_size(level);
        for (int a = 0; a < 3; ++a) cell[a] = coordinate((box.min[a] + box.max[a]) * 0.5f, size);
        const Vec3 half = (box.max - box.min) * 0.5f;
        reach_[level] = std::max({reach_[level], half.x, half.y, half.z});
        span_lo_[level] = std::min(span_lo_[level], cell[1]);
        span_hi_[level] = std::max(span_hi_[level], cell[1]);
    }
    if (it.level == level && std::equal(cell, cell + 3, it.cell)) {  // the same cell
        if (it.block != none) blocks_[it.block].set(it.place, box);
        return;
    }
    if (it.level != absent) {
        unlink(item);
    } else {
        ++count_;
    }
    it.level = level;
    std::copy(cell, cell + 3, it.cell);
    link(item);
}

namespace {

// The low nine bits of v, spread to every third bit.
std::uint64_t spread(std::uint32_t v) {
    std::uint64_t x = v & 0x1FFu;
    x = (x | x << 16) & 0x030000FFu;
    x = (x | x << 8) & 0x0300F00Fu;
    x = (x | x << 4) & 0x030C30C3u;
    x = (x | x << 2) & 0x09249249u;
    return x;
}

}  // namespace

void radix_sort(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch, int low,
                int high) {
    constexpr int digit = 11;
    constexpr std::uint64_t mask = (1u << digit) - 1;
    scratch.resize(keys.size());
    std::uint32_t count[1u << digit];
    for (int shift = low; shift < high; shift += digit) {
        std::fill(std::begin(count), std::end(count), 0u);
        for (std::uint64_t k : keys) ++count[(k >> shift) & mask];
        std::uint32_t sum = 0;
        for (std::uint32_t& c : count) {
            const std::uint32_t here = c;
            c = sum;
            sum += here;
        }
        for (std::uint64_t k : keys) scratch[count[(k >> shift) & mask]++] = k;
        keys.swap(scratch);
    }
}

// By level, then along a Morton curve through the cells; 0 for an item that is not in.
std::uint64_t BroadPhase::place_key(std::uint32_t item) const {
    if (!contains(item)) return 0;
    const Item& it = items_[item];
    // Five bits of level, then nine of each coordinate.
    return static_cast<std::uint64_t>(std::min(it.level, 31)) << 27 |
           spread(static_cast<std::uint32_t>(it.cell[0])) |
           spread(static_cast<std::uint32_t>(it.cell[1])) << 1 |
           spread(static_cast<std::uint32_t>(it.cell[2])) << 2;
}

void BroadPhase::sort_by_place(std::vector<std::uint32_t>& items, std::vector<std::uint64_t>& keys,
                               std::vector<std::uint64_t>& scratch,
                               std::initializer_list<const BroadPhase*> beside) const {
    keys.clear();
    for (std::uint32_t item : items) {
        const BroadPhase* home = this;
        for (const BroadPhase* other : beside)
            if (!home->contains(item) && other->contains(item)) home = other;
        keys.push_back(home->place_key(item) << 32 | item);
    }
    radix_sort(keys, scratch, 32, 64);
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<std::uint32_t>(keys[i]);
}

void BroadPhase::remove(std::uint32_t item) {
    if (!contains(item)) return;
    unlink(item);
    items_[item].level = absent;
    --count_;
}

}  // namespace pt::engine
