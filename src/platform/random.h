// The one random source of the game: uniform, seeded (deterministic under --seed).
#pragma once

#include <cstdint>

namespace pt::random {

// Restarts the running engine's source (each engine starts seeded from its options).
void seed(std::uint32_t seed);
// Uniform float in [min, max].
float range(float min, float max);
// Uniform int in [min, max): max excluded, as for indices. Returns min when max <= min.
int range(int min, int max);
// Uniform float in [0, 1].
float value();

}  // namespace pt::random
