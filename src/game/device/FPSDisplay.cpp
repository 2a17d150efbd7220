#include "game/device/FPSDisplay.h"

#include <charconv>
#include <climits>
#include <cstring>

#include "platform/time.h"

void FPSDisplay::update() {
    const double seconds = pt::time::since_start();
    // No scaled time yet (a game started at a time scale of 0) tells no rate: keep the last.
    if (seconds > 0) {
        // The clock's last bits are rounding, so a rate within a billionth of a whole number is
        // that number: 3600 frames over 60 s are 60 per second, never 59.99999999 truncated.
        const double rate = static_cast<double>(pt::time::frame_count()) / seconds * (1 + 1e-9);
        avgFrameRate = rate < INT_MAX ? static_cast<int>(rate) : INT_MAX;
    }
    // Written into the text in place: a short text costs no allocation every frame.
    char line[24];
    char* end = std::to_chars(line, line + sizeof line, avgFrameRate).ptr;
    std::memcpy(end, " FPS", 4);
    pt::Text& text = *display_Text;
    text.text.assign(line, static_cast<std::size_t>(end + 4 - line));
}
