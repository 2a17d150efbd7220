#include "platform/light_probes.h"

#include <atomic>

namespace pt::render {
namespace {

std::atomic<std::uint64_t>& rebuilds() {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

}  // namespace

void rebuild_light_probes() {
    // The window's renderer bakes no probes yet, so a rebuild has nothing to recompute; the
    // count lets tests see that the game asked at the right moment.
    ++rebuilds();
}

std::uint64_t light_probe_rebuilds() {
    return rebuilds().load();
}

}  // namespace pt::render
