/*
 * Holds a stick's offset within the unit circle until release zeroes it.
 */
#include "platform/joystick.h"

#include <cmath>

namespace pt {

void Joystick::set_input(Vec2 offset) {
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) offset = Vec2(0, 0);
    const float length = glm::length(offset);
    // Direction survives the limit: (3, 4) has length 5 and becomes (0.6, 0.8).
    value_ = length > 1.0f ? offset / length : offset;
    held_ = true;
}

void Joystick::release() {
    value_ = Vec2(0, 0);
    held_ = false;
}

}  // namespace pt
