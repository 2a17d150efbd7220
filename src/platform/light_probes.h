// Light probes: baked samples of the light around the town that lit objects read between.
// Loading or unloading a section changes the set of probes, so the interpolation structure
// over them has to be rebuilt before moving objects are lit right again.
#pragma once

#include <cstdint>

namespace pt::render {

// Rebuilds the interpolation structure over the probes of every loaded scene. Headless runs
// draw nothing, so there it only counts the request.
void rebuild_light_probes();
// How many rebuilds have been asked for since the program started (for tests).
std::uint64_t light_probe_rebuilds();

}  // namespace pt::render
