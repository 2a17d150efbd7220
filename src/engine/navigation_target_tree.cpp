/*
 * Dijkstra's search run outward from one target over a mesh's polygons, and the reading of single
 * ways out of its result. A build makes a flat table of polygon links the first time, then gives
 * each polygon it reaches a next polygon, a cost and an entry point. A way follows those next
 * polygons to the target, but weighs its first step anew from the exact start point. All arrays go
 * by polygon index, so one tree has to be used with one mesh; before any build, no way is found.
 */
#include "engine/navigation_target_tree.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "engine/navigation_mesh.h"

namespace pt::engine {
namespace {

// The point of the segment from a to b nearest to p.
Vec3 nearest_on(Vec3 a, Vec3 b, Vec3 p) {
    const Vec3 ab = b - a;
    const float length2 = glm::dot(ab, ab);
    // An edge without length would mean a division by zero below; the negated test also catches
    // NaN.
    if (!(length2 > 0)) return a;
    // For a (0,0,0), b (4,0,0) and p (6,0,3) the share is 24 / 16 = 1.5, clamped to 1, which gives
    // b.
    return a + ab * std::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f);
}

}  // namespace

void TargetTree::link_up(NavMesh& mesh) {
    const dtNavMesh& nav = mesh.detour();
    const std::uint32_t count = static_cast<std::uint32_t>(mesh.polygon_count());
    // The links of polygon i fill the slots from link_first_[i] up to link_first_[i + 1]; the
    // extra entry closes the last polygon's range, and a polygon without links has an empty one.
    link_first_.assign(count + 1, 0);
    link_to_.clear();
    link_left_.clear();
    link_right_.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        link_first_[i] = static_cast<std::uint32_t>(link_to_.size());
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        nav.getTileAndPolyByRefUnsafe(mesh.ref_at(i), &tile, &poly);
        for (unsigned k = poly->firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
            const dtLink& link = tile->links[k];
            if (!link.ref) continue;
            // The edge it crosses, cut to the part the neighbour shares across a tile's side.
            const float* a = &tile->verts[poly->verts[link.edge] * 3];
            const float* b = &tile->verts[poly->verts[(link.edge + 1) % poly->vertCount] * 3];
            Vec3 left(a[0], a[1], a[2]), right(b[0], b[1], b[2]);
            if (link.side != 0xff && (link.bmin != 0 || link.bmax != 255)) {
                const Vec3 edge = right - left;
                // The right end is cut first because both cuts measure from the uncut left. With
                // bmin 51 and bmax 204, an edge 10 long keeps the part from 2 to 8.
                right = left + edge * (link.bmax / 255.0f);
                left = left + edge * (link.bmin / 255.0f);
            }
            link_to_.push_back(mesh.index(link.ref));
            link_left_.push_back(left);
            link_right_.push_back(right);
        }
    }
    link_first_[count] = static_cast<std::uint32_t>(link_to_.size());
}

void TargetTree::build(NavMesh& mesh, std::uint32_t target_ref, Vec3 target) {
    if (link_first_.empty()) link_up(mesh);
    const std::size_t count = link_first_.size() - 1;
    next_.assign(count, none);
    cost_.assign(count, std::numeric_limits<float>::infinity());
    // Entry points of an earlier target may remain here; they are read only for polygons whose
    // next_ this build has set.
    at_.resize(count);
    open_.clear();
    built_ = true;
    target_ref_ = target_ref;
    target_ = target;
    const std::uint32_t goal = mesh.index(target_ref);
    cost_[goal] = 0;
    at_[goal] = target;
    // The goal is its own next polygon, so `none` is left only on polygons the search did not
    // reach.
    next_[goal] = goal;
    // A heap of (cost, polygon); a polygon may be in it more than once, the cheapest counts.
    const auto later = std::greater<std::pair<float, std::uint32_t>>();
    open_.push_back({0.0f, goal});
    while (!open_.empty()) {
        std::pop_heap(open_.begin(), open_.end(), later);
        const auto [cost, p] = open_.back();
        open_.pop_back();
        // A cheaper way was found after this entry was pushed, so it is out of date.
        if (cost > cost_[p]) continue;
        for (std::uint32_t k = link_first_[p]; k < link_first_[p + 1]; ++k) {
            const std::uint32_t q = link_to_[k];
            // From a target at (0,0,0), an edge from (3,0,0) to (3,0,4) is entered at (3,0,0) for
            // cost 3; a next edge from (6,0,4) to (6,0,8) at (6,0,4) for 3 + 5 = 8.
            const Vec3 enter = nearest_on(link_left_[k], link_right_[k], at_[p]);
            const float through = cost + glm::distance(at_[p], enter);
            if (!(through < cost_[q])) continue;
            cost_[q] = through;
            at_[q] = enter;
            next_[q] = p;
            open_.push_back({through, q});
            std::push_heap(open_.begin(), open_.end(), later);
        }
    }
}

// Whether the way from polygon `from` to the target passes through polygon `through`: a
// neighbour whose way comes back through the start is no way out of it.
bool TargetTree::leads_through(std::uint32_t from, std::uint32_t through,
                               std::uint32_t goal) const {
    // A chain without a repeat has at most as many polygons as the mesh, so the step limit ends a
    // walk that would go in circles.
    for (std::uint32_t p = from, steps = 0; steps < next_.size(); p = next_[p], ++steps) {
        if (p == through) return true;
        if (p == goal) return false;
    }
    return true;  // no end: never taken
}

bool TargetTree::way(const NavMesh& mesh, std::uint32_t start_ref, Vec3 start, std::uint32_t* out,
                     int capacity, int& count) const {
    count = 0;
    const std::uint32_t first = mesh.index(start_ref);
    if (first >= next_.size() || next_[first] == none) return false;
    const std::uint32_t goal = mesh.index(target_ref_);
    std::uint32_t p = first;
    if (first != goal) {
        // Out of the start's polygon by the neighbour that is cheapest from the start itself.
        float best = glm::distance(start, at_[first]) + cost_[first];
        std::uint32_t step = next_[first];
        for (std::uint32_t k = link_first_[first]; k < link_first_[first + 1]; ++k) {
            const std::uint32_t q = link_to_[k];
            // Stepping to a neighbour whose chain returns here would list the start's polygon
            // twice.
            if (next_[q] == none || q == first || leads_through(q, first, goal)) continue;
            const Vec3 cross = nearest_on(link_left_[k], link_right_[k], start);
            const float through =
                glm::distance(start, cross) + (q == goal ? glm::distance(cross, target_)
                                                         : glm::distance(cross, at_[q]) + cost_[q]);
            if (through < best) {
                best = through;
                step = q;
            }
        }
        out[count++] = mesh.ref_at(first);
        p = step;
    }
    for (;;) {
        // The goal did not fit: `out` then holds only the beginning of a way, and the caller must
        // not use it.
        if (count == capacity) return false;
        out[count++] = mesh.ref_at(p);
        if (p == goal) return true;
        p = next_[p];
    }
}

}  // namespace pt::engine
