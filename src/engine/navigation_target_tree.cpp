#include "engine/navigation_target_tree.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "engine/navigation_mesh.h"

namespace pt::engine {

void TargetTree::link_up(NavMesh& mesh) {
    const dtNavMesh& nav = mesh.detour();
    const std::uint32_t count = static_cast<std::uint32_t>(mesh.polygon_count());
    link_first_.assign(count + 1, 0);
    link_to_.clear();
    link_middle_.clear();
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
                right = left + edge * (link.bmax / 255.0f);
                left = left + edge * (link.bmin / 255.0f);
            }
            link_to_.push_back(mesh.index(link.ref));
            link_middle_.push_back((left + right) * 0.5f);
        }
    }
    link_first_[count] = static_cast<std::uint32_t>(link_to_.size());
}

void TargetTree::build(NavMesh& mesh, std::uint32_t target_ref, Vec3 target) {
    if (link_first_.empty()) link_up(mesh);
    const std::size_t count = link_first_.size() - 1;
    next_.assign(count, none);
    cost_.assign(count, std::numeric_limits<float>::infinity());
    at_.resize(count);
    open_.clear();
    built_ = true;
    target_ref_ = target_ref;
    target_ = target;
    const std::uint32_t goal = mesh.index(target_ref);
    cost_[goal] = 0;
    at_[goal] = target;
    next_[goal] = goal;
    // A heap of (cost, polygon); a polygon may be in it more than once, the cheapest counts.
    const auto later = std::greater<std::pair<float, std::uint32_t>>();
    open_.push_back({0.0f, goal});
    while (!open_.empty()) {
        std::pop_heap(open_.begin(), open_.end(), later);
        const auto [cost, p] = open_.back();
        open_.pop_back();
        if (cost > cost_[p]) continue;
        for (std::uint32_t k = link_first_[p]; k < link_first_[p + 1]; ++k) {
            const std::uint32_t q = link_to_[k];
            const float through = cost + glm::distance(at_[p], link_middle_[k]);
            if (!(through < cost_[q])) continue;
            cost_[q] = through;
            at_[q] = link_middle_[k];
            next_[q] = p;
            open_.push_back({through, q});
            std::push_heap(open_.begin(), open_.end(), later);
        }
    }
}

bool TargetTree::way(const NavMesh& mesh, std::uint32_t start_ref, std::uint32_t* out, int capacity,
                     int& count) const {
    count = 0;
    std::uint32_t p = mesh.index(start_ref);
    if (p >= next_.size() || next_[p] == none) return false;
    const std::uint32_t goal = mesh.index(target_ref_);
    for (;;) {
        if (count == capacity) return false;
        out[count++] = mesh.ref_at(p);
        if (p == goal) return true;
        p = next_[p];
    }
}

}  // namespace pt::engine
