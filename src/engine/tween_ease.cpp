// The easing functions, in their common textbook form.
#include <cmath>
#include <numbers>

#include "platform/tween.h"

namespace pt::tween {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float back_overshoot = 1.70158f;
constexpr float back_overshoot_in_out = back_overshoot * 1.525f;

float out_bounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Runs the in curve at double speed to half height, then the same curve turned round about the
// middle: in_quad at 0.75 gives 1 - 0.25 / 2 = 0.875.
float in_out(float t, float (*in)(float)) {
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

float in_quad(float t) {
    return t * t;
}
float in_cubic(float t) {
    return t * t * t;
}
float in_sine(float t) {
    return 1 - std::cos(t * pi / 2);
}
// At t = 0 this gives 2^-10, about 0.001, and not 0; evaluate answers the ends itself.
float in_expo(float t) {
    return std::exp2(10 * t - 10);
}
float in_back(float t) {
    return (back_overshoot + 1) * t * t * t - back_overshoot * t * t;
}
// At t = 1 the sine's argument is -pi / 2, so the result is 1.
float in_elastic(float t) {
    return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * (2 * pi / 3));
}
float in_bounce(float t) {
    return 1 - out_bounce(1 - t);
}

// in_out would halve the dip of in_back along with its height; the larger constant here keeps it
// near 0.1.
float in_out_back(float t) {
    constexpr float c = back_overshoot_in_out;
    if (t < 0.5f) return (2 * t) * (2 * t) * ((c + 1) * 2 * t - c) / 2;
    const float u = 2 * t - 2;
    return (u * u * ((c + 1) * u + c) + 2) / 2;
}

// Both halves give 0.5 at t = 0.5, where the sine is -1, so the curve has no jump.
float in_out_elastic(float t) {
    constexpr float c = 2 * pi / 4.5f;
    if (t < 0.5f) return -(std::exp2(20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2;
    return std::exp2(-20 * t + 10) * std::sin((20 * t - 11.125f) * c) / 2 + 1;
}

}  // namespace

// Written as !(t > 0), the first test turns NaN into 0 as well. Back and elastic curves leave the
// range 0 to 1 in between.
float evaluate(Ease ease, float t) {
    // Every ease starts at 0 and ends at 1 exactly, whatever its formula gives there.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::linear:
            return t;
        case Ease::in_quad:
            return in_quad(t);
        case Ease::out_quad:
            // An out curve is the in curve turned round: at 0.25 it gives 1 - 0.75 * 0.75 =
            // 0.4375.
            return 1 - in_quad(1 - t);
        case Ease::in_out_quad:
            return in_out(t, in_quad);
        case Ease::in_cubic:
            return in_cubic(t);
        case Ease::out_cubic:
            return 1 - in_cubic(1 - t);
        case Ease::in_out_cubic:
            return in_out(t, in_cubic);
        case Ease::in_sine:
            return in_sine(t);
        case Ease::out_sine:
            return std::sin(t * pi / 2);
        case Ease::in_out_sine:
            return -(std::cos(pi * t) - 1) / 2;
        case Ease::in_expo:
            return in_expo(t);
        case Ease::out_expo:
            return 1 - in_expo(1 - t);
        case Ease::in_out_expo:
            return in_out(t, in_expo);
        case Ease::in_back:
            return in_back(t);
        case Ease::out_back:
            return 1 - in_back(1 - t);
        case Ease::in_out_back:
            return in_out_back(t);
        case Ease::in_elastic:
            return in_elastic(t);
        case Ease::out_elastic:
            return 1 - in_elastic(1 - t);
        case Ease::in_out_elastic:
            return in_out_elastic(t);
        case Ease::in_bounce:
            return in_bounce(t);
        case Ease::out_bounce:
            return out_bounce(t);
        case Ease::in_out_bounce:
            return in_out(t, in_bounce);
    }
    return t;
}

}  // namespace pt::tween
