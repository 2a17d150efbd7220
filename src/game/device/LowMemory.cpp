/*
 * Lowers the screen resolution step by step as low-memory signals arrive, working each step out
 * from the current screen size, until the short side is down to kMinimumShortSide.
 */
#include "game/device/LowMemory.h"

#include <algorithm>
#include <cmath>

#include "platform/device.h"
#include "platform/render.h"

namespace {

constexpr float kShrink = 0.8f;

int shrunk(int side) {
    return static_cast<int>(std::floor(static_cast<float>(side) * kShrink));
}

}  // namespace

void LowMemory::start() {
    // The callback below captures this, so the object has to outlive scene changes to go on
    // answering.
    pt::dont_destroy_on_load(game_object());
    pt::device::on_low_memory(*this, [this] { OnLowMemory(); });
}

void LowMemory::OnLowMemory() {
    const int width = pt::screen::width();
    const int height = pt::screen::height();
    const int shortSide = std::min(width, height);
    if (shortSide <= kMinimumShortSide) return;  // already at the floor
    int newWidth = shrunk(width);
    int newHeight = shrunk(height);
    if (std::min(newWidth, newHeight) < kMinimumShortSide) {
        // The short side stops at the floor; the long side keeps the proportion.
        const long long longSide = std::max(width, height);
        // Multiplying first, in long long, avoids both int overflow and the precision an early
        // integer division would lose.
        const int scaledLong = static_cast<int>(longSide * kMinimumShortSide / shortSide);
        newWidth = width <= height ? kMinimumShortSide : scaledLong;
        newHeight = width <= height ? scaledLong : kMinimumShortSide;
    }
    pt::screen::set_resolution(newWidth, newHeight, false);
}
