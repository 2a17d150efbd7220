// What the autopilot tells: one line per level or quest on standard output, and every error
// line of the game's debug log on standard error, said where it came (which level and task,
// or which quest), and the frames in which the camera's near plane was inside a solid. A level or
// quest that did not finish, an error line or such a frame fails the run.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "platform/math.h"

namespace pt::autopilot {

class Report {
  public:
    Report(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    // A level's or quest's result: "level 2: completed in 41.3 s, +150 coins (250 in all)".
    void result(const std::string& line, bool finished);
    // The closing line: how many of each, and the error lines.
    void summary(const std::string& line);

    // Reads the debug log written since the last look: every error line is told, with
    // `where` it came, and counted. The log is emptied afterwards, so that an endless run
    // keeps no more than one frame's lines.
    void watch_log(const std::string& where);

    // A frame in which the camera's near plane was inside `solid`: counted, and the first few
    // told on standard error with `where` it came.
    void camera_inside(const std::string& where, const std::string& solid);

    int error_lines() const { return error_lines_; }
    int unfinished() const { return unfinished_; }
    int camera_frames() const { return camera_frames_; }
    bool failed() const { return error_lines_ > 0 || unfinished_ > 0 || camera_frames_ > 0; }

  private:
    std::ostream& out_;
    std::ostream& err_;
    int error_lines_ = 0;
    int unfinished_ = 0;
    int camera_frames_ = 0;
};

// Text for reports: "41.3 s", "(12.0, 0.0, -6.5)".
std::string seconds_text(double seconds);
std::string place_text(Vec3 p);
// "1 level", "3 levels".
std::string count_text(int n, const char* one, const char* many);

}  // namespace pt::autopilot
