// The commands of scenario scripts that stand in for the device: its memory, its display, the
// operating system's low-memory warning and the calendar's day.
#include "engine/device_backend.h"
#include "engine/engine.h"
#include "engine/screen_state.h"
#include "platform/daily_rewards.h"
#include "platform/device.h"
#include "scenario_commands.h"

namespace pt::scenario {
namespace {

void check_set_memory(const Words& a) {
    count_arg(a[0], "the memory size in megabytes");
}
void run_set_memory(Context&, const Words& a) {
    device::set_system_memory_mb(count_arg(a[0], "the memory size in megabytes"));
}

void run_low_memory(Context&, const Words&) {
    engine::notify_low_memory();
}

void check_set_today(const Words& a) {
    int_arg(a[0], "the day");
}
void run_set_today(Context&, const Words& a) {
    DailyRewards::set_today(int_arg(a[0], "the day"));
}

// `set-display W H [safe-area L T R B] [dpi N]`: the size in pixels, the cut-outs as the
// pixels they take from each edge (left, top, right, bottom), the density.
struct Display {
    int width = 0, height = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    int dpi = engine::ScreenState::default_dpi;
};

constexpr int max_display_side = 16384;

int side_arg(const std::string& word, const char* what) {
    const int side = count_arg(word, what);
    if (side < 1 || side > max_display_side)
        fail(std::string(what) + " goes from 1 to 16384 pixels, not " + word);
    return side;
}

Display display_of(const Words& a) {
    Display d;
    d.width = side_arg(a[0], "the width");
    d.height = side_arg(a[1], "the height");
    bool safe_given = false, dpi_given = false;
    for (std::size_t i = 2; i < a.size();) {
        if (a[i] == "safe-area" && !safe_given && i + 4 < a.size()) {
            d.left = count_arg(a[i + 1], "the left cut-out");
            d.top = count_arg(a[i + 2], "the top cut-out");
            d.right = count_arg(a[i + 3], "the right cut-out");
            d.bottom = count_arg(a[i + 4], "the bottom cut-out");
            safe_given = true;
            i += 5;
        } else if (a[i] == "dpi" && !dpi_given && i + 1 < a.size()) {
            d.dpi = count_arg(a[i + 1], "the dpi");
            if (d.dpi < 1) fail("the dpi must be 1 or more, not " + a[i + 1]);
            dpi_given = true;
            i += 2;
        } else {
            fail("usage: set-display W H [safe-area L T R B] [dpi N]");
        }
    }
    // Compared as 64-bit sums: four large insets must not wrap around.
    if (static_cast<long long>(d.left) + d.right >= d.width ||
        static_cast<long long>(d.top) + d.bottom >= d.height)
        fail("the cut-outs leave no safe area on a display of " + a[0] + " x " + a[1] + " pixels");
    return d;
}

void check_set_display(const Words& a) {
    display_of(a);
}
// A new display, as the window reports a new one; what components read on creation (the
// resolution adjuster's base size) they see when their scene next loads.
void run_set_display(Context& c, const Words& a) {
    const Display d = display_of(a);
    engine::set_display(d.width, d.height);
    // The safe area is kept from the bottom left, as the game reads it.
    engine::set_safe_area(
        {d.left, d.bottom, d.width - d.left - d.right, d.height - d.top - d.bottom});
    c.engine.screen().dpi = d.dpi;
}

const Command commands[] = {
    {"set-memory", "set-memory MB", 1, 1, check_set_memory, run_set_memory},
    {"set-display", "set-display W H [safe-area L T R B] [dpi N]", 2, 9, check_set_display,
     run_set_display},
    {"low-memory", "low-memory", 0, 0, nullptr, run_low_memory},
    {"set-today", "set-today N", 1, 1, check_set_today, run_set_today},
};

}  // namespace

std::span<const Command> device_commands() {
    return commands;
}

}  // namespace pt::scenario
