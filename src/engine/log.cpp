#include "platform/log.h"

#include <algorithm>
#include <cstdio>

#include "engine/log_tap.h"

namespace pt::log {
namespace {

// Room for the lines of a long stretch of play, made at start-up: a game that logs as it plays
// (a trigger's line each time something enters it) then does not grow the log frame by frame.
constexpr std::size_t reserved_lines = 4096;

struct State {
    State() { lines.reserve(reserved_lines); }
    std::vector<Line> lines;
    bool echo = false;
    std::size_t most = 0;  // 0: every line
    std::vector<engine::ErrorTap*> taps;
};

State& state() {
    static State s;
    return s;
}

void write(Level level, std::string_view text) {
    State& s = state();
    if (s.most && s.lines.size() >= s.most)
        s.lines.erase(s.lines.begin(),
                      s.lines.begin() + static_cast<std::ptrdiff_t>(s.lines.size() - s.most / 2));
    s.lines.push_back(Line{level, std::string(text)});
    if (level == Level::error)
        for (engine::ErrorTap* tap : s.taps) tap->lines.emplace_back(text);
    if (!s.echo) return;
    std::FILE* out = level == Level::error ? stderr : stdout;
    std::fprintf(out, "%s%.*s\n", level == Level::error ? "error: " : "",
                 static_cast<int>(text.size()), text.data());
    std::fflush(out);
}

}  // namespace

void info(std::string_view text) {
    write(Level::info, text);
}
void error(std::string_view text) {
    write(Level::error, text);
}
const std::vector<Line>& lines() {
    return state().lines;
}
std::size_t count(std::string_view text) {
    const auto& l = state().lines;
    return static_cast<std::size_t>(
        std::count_if(l.begin(), l.end(), [&](const Line& line) { return line.text == text; }));
}
void clear() {
    state().lines.clear();
}
void set_echo(bool on) {
    state().echo = on;
}
void keep_recent(std::size_t most) {
    state().most = most;
}

}  // namespace pt::log

namespace pt::engine {

ErrorTap::ErrorTap() {
    log::state().taps.push_back(this);
}

ErrorTap::~ErrorTap() {
    std::erase(log::state().taps, this);
}

}  // namespace pt::engine
