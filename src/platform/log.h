// The debug log: information and error lines. Tests and the scenario runner read it back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pt::log {

enum class Level { info, error };

struct Line {
    Level level;
    std::string text;
};

// Appends one line. Echoed to standard output (info) or standard error (error) when echo is on.
void info(std::string_view text);
void error(std::string_view text);

// Every line written since the log was last cleared, oldest first.
const std::vector<Line>& lines();
// How many lines read exactly `text`.
std::size_t count(std::string_view text);
void clear();
void set_echo(bool on);
// Keeps at most `most` lines (0, the default, keeps all): once full, the older half is let go,
// so a long session played with echo on does not hold every line it ever wrote.
void keep_recent(std::size_t most);

}  // namespace pt::log
