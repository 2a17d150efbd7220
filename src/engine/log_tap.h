// A second reader of the debug log's error lines, for tests: the log itself can be cleared at
// any moment, a tap keeps what it saw.
#pragma once

#include <string>
#include <vector>

namespace pt::engine {

// While it lives, every error line written to the log is also added to `lines`, whatever clears
// the log meanwhile. Taps may nest; each sees the lines written during its own life.
struct ErrorTap {
    ErrorTap();
    ~ErrorTap();
    ErrorTap(const ErrorTap&) = delete;
    ErrorTap& operator=(const ErrorTap&) = delete;

    std::vector<std::string> lines;
};

}  // namespace pt::engine
