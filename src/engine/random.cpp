#include "platform/random.h"

#include <random>

namespace pt::random {
namespace {

std::mt19937& engine() {
    static std::mt19937 e(12345u);
    return e;
}

}  // namespace

void seed(std::uint32_t s) {
    engine().seed(s);
}

float value() {
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(engine());
}

float range(float min, float max) {
    if (max < min) std::swap(min, max);
    return min + (max - min) * value();
}

int range(int min, int max) {
    if (max <= min) return min;
    return std::uniform_int_distribution<int>(min, max - 1)(engine());
}

}  // namespace pt::random
