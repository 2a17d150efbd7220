/*
 * Holds the game's screen and quality calls, which read and write one ScreenState that state()
 * looks up afresh on every call. Setters only record values there, and set_resolution and
 * set_display also raise a counter of resolution changes. The safe area is stored in native pixels
 * and converted to the current resolution when asked for.
 */
#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/screen_state.h"
#include "platform/log.h"
#include "platform/time.h"

namespace pt {
namespace {

// The running engine's screen; with none, an error line and a screen of the defaults that
// nothing keeps.
engine::ScreenState& state() {
    if (engine::Engine* e = engine::engine_for("pt::screen")) return e->screen();
    static thread_local engine::ScreenState none;
    // Reset on every call, so a value set without an engine is gone by the next call.
    none = engine::ScreenState{};
    return none;
}

bool usable(int width, int height, const char* what) {
    if (width >= 1 && height >= 1) return true;
    log::error(std::string(what) + ": refused a resolution of " + std::to_string(width) + " x " +
               std::to_string(height) + " pixels (each side must be 1 or more)");
    return false;
}

// A length measured on the native display, at the current resolution.
int scaled(int length, int current, int native) {
    // Multiplies in long long so the product cannot overflow an int, then truncates: 100 at 1280
    // of 1920 gives 66.
    return static_cast<int>(static_cast<long long>(length) * current / std::max(native, 1));
}

}  // namespace

namespace screen {

int width() {
    return state().width;
}
int height() {
    return state().height;
}
bool full_screen() {
    return state().full_screen;
}

void set_resolution(int width, int height, bool full_screen) {
    // A refused size also leaves the full-screen flag and the change counter as they were.
    if (!usable(width, height, "screen::set_resolution")) return;
    engine::ScreenState& s = state();
    s.width = width;
    s.height = height;
    s.full_screen = full_screen;
    ++s.resolution_changes;
}

void set_full_screen(bool full_screen) {
    state().full_screen = full_screen;
}

void dip_to_black(float at, float out, float in) {
    engine::ScreenState& s = state();
    // The darkest moment lies `at` seconds from now; a negative value means now.
    s.dip_at = time::real_since_start() + std::max(at, 0.0f);
    s.dip_out = std::max(out, 0.0f);
    s.dip_in = std::max(in, 0.0f);
}

float dip_amount() {
    const engine::ScreenState& s = state();
    const double t = time::real_since_start() - s.dip_at;  // from the darkest moment
    // With dip_out 2, half a second before the darkest moment gives 1 - 0.5 / 2 = 0.75. A zero
    // length skips the division and gives 0.
    if (t < 0) return s.dip_out > 0 ? static_cast<float>(std::max(0.0, 1 + t / s.dip_out)) : 0;
    return s.dip_in > 0 ? static_cast<float>(std::max(0.0, 1 - t / s.dip_in)) : 0;
}

int native_width() {
    return state().native_width;
}
int native_height() {
    return state().native_height;
}

PixelRect safe_area() {
    const engine::ScreenState& s = state();
    const PixelRect& a = s.safe_area;
    return {scaled(a.x, s.width, s.native_width), scaled(a.y, s.height, s.native_height),
            scaled(a.width, s.width, s.native_width), scaled(a.height, s.height, s.native_height)};
}

int dpi() {
    return state().dpi;
}

int sleep_timeout() {
    return state().sleep_timeout;
}
void set_sleep_timeout(int timeout) {
    state().sleep_timeout = timeout;
}

}  // namespace screen

namespace quality {

int level() {
    return state().quality_level;
}

void set_level(int level, bool apply_expensive_changes) {
    engine::ScreenState& s = state();
    s.quality_level = std::clamp(level, 0, level_count - 1);
    s.quality_expensive_changes = apply_expensive_changes;
}

}  // namespace quality

namespace engine {

void set_display(int width, int height) {
    if (!usable(width, height, "engine::set_display")) return;
    ScreenState& s = state();
    s.native_width = s.width = width;
    s.native_height = s.height = height;
    // Replaces any earlier safe area, so set_safe_area has to come after this call.
    s.safe_area = {0, 0, width, height};
    ++s.resolution_changes;
}

void set_safe_area(screen::PixelRect area) {
    ScreenState& s = state();
    // The corner is clamped first so the room left is never negative: on a 1280 wide display, x
    // 1200 with width 200 keeps 80.
    const int x = std::clamp(area.x, 0, s.native_width);
    const int y = std::clamp(area.y, 0, s.native_height);
    s.safe_area = {x, y, std::clamp(area.width, 0, s.native_width - x),
                   std::clamp(area.height, 0, s.native_height - y)};
}

}  // namespace engine
}  // namespace pt
