// The screen and quality state behind platform/render.h's screen and quality calls, one per
// engine. The window reads it when it draws and tells it about the display.
#pragma once

#include "platform/render.h"

namespace pt::engine {

struct ScreenState {
    // Headless runs have no display: they stand on one of the interface's design size.
    static constexpr int default_width = 1280;
    static constexpr int default_height = 720;
    // A desktop monitor's density, which the stand-in display is.
    static constexpr int default_dpi = 96;

    int native_width = default_width;
    int native_height = default_height;
    int width = default_width;
    int height = default_height;
    bool full_screen = false;
    // In pixels of the native resolution.
    screen::PixelRect safe_area{0, 0, default_width, default_height};
    int dpi = default_dpi;
    int sleep_timeout = screen::system_sleep_setting;
    int quality_level = quality::level_count - 1;
    bool quality_expensive_changes = true;
    // Counts the resolution changes the game made, so the window sees a change it missed.
    unsigned long resolution_changes = 0;
    // The dip to black: the real time it is darkest, and the seconds it darkens and clears.
    double dip_at = -1e9;
    float dip_out = 0, dip_in = 0;
};

// A new display (the window's, or a test's): its resolution becomes the native and the
// current one, and the safe area covers all of it. Sizes below 1 pixel are refused.
void set_display(int width, int height);
// The display's safe area, in its own pixels; kept inside the display.
void set_safe_area(screen::PixelRect area);

}  // namespace pt::engine
