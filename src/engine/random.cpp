#include "platform/random.h"

#include <random>

#include "engine/engine.h"

namespace pt::random {
namespace {

// The running engine's source, seeded from its options; nullptr (with an error line) when no
// engine runs.
std::mt19937* source(const char* call) {
    engine::Engine* e = engine::engine_for(call);
    return e ? &e->random() : nullptr;
}

}  // namespace

void seed(std::uint32_t s) {
    if (std::mt19937* r = source("random::seed")) r->seed(s);
}

float value() {
    std::mt19937* r = source("random::value");
    return r ? std::uniform_real_distribution<float>(0.0f, 1.0f)(*r) : 0.0f;
}

float range(float min, float max) {
    if (max < min) std::swap(min, max);
    return min + (max - min) * value();
}

int range(int min, int max) {
    if (max <= min) return min;
    std::mt19937* r = source("random::range");
    return r ? std::uniform_int_distribution<int>(min, max - 1)(*r) : min;
}

}  // namespace pt::random
