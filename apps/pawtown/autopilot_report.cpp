/*
 * Writes result and summary lines to one stream and error and camera lines to another, flushing as
 * it goes, while keeping the counts from which failed() is worked out.
 */
#include "autopilot_report.h"

#include <cstdio>

#include "platform/log.h"

namespace pt::autopilot {

void Report::result(const std::string& line, bool finished) {
    if (!finished) ++unfinished_;
    out_ << line << '\n';
    out_.flush();
}

void Report::summary(const std::string& line) {
    out_ << line << '\n';
    out_.flush();
}

void Report::watch_log(const std::string& where) {
    const auto& lines = log::lines();
    if (lines.empty()) return;
    for (const log::Line& l : lines) {
        if (l.level != log::Level::error) continue;
        ++error_lines_;
        err_ << "autopilot: error line in " << where << ": " << l.text << '\n';
    }
    err_.flush();
    // Cleared only after the loop, since lines refers to the log's own storage; lines of other
    // levels are dropped here untold.
    log::clear();
}

void Report::camera_inside(const std::string& where, const std::string& solid) {
    constexpr int told = 10;  // a camera stuck in a wall would fill the log
    // The count goes up on every call, told or not, so the eleventh frame prints nothing but still
    // counts towards failure.
    if (++camera_frames_ <= told)
        err_ << "autopilot: in " << where << ", the camera's near plane is inside " << solid
             << '\n';
    err_.flush();
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

std::string place_text(Vec3 p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
    return text;
}

std::string count_text(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace pt::autopilot
