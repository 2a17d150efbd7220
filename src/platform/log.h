// The debug log: information and error lines. Tests and the scenario runner read it back.
#pragma once

#include <cstddef>
#include <initializer_list>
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
// Appends one information line made of these pieces in order, joined where the line is kept:
// a line naming an object is written without building its text first.
void info_joined(std::initializer_list<std::string_view> pieces);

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
