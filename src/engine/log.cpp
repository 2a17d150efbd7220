#include "platform/log.h"

#include <algorithm>
#include <cstdio>

#include "engine/log_tap.h"

namespace pt::log {
namespace {

// Room for the lines of a long stretch of play, made at start-up: a game that logs as it plays
// (a trigger's line each time something enters it) then does not grow the log frame by frame.
constexpr std::size_t reserved_lines = 4096;

// Texts of lines let go (cleared, or dropped as the oldest), kept with their storage for the
// next lines: a game that logs as it plays reuses them instead of asking the heap each time.
constexpr std::size_t most_spare_texts = reserved_lines;

struct State {
    State() {
        lines.reserve(reserved_lines);
        spare.reserve(most_spare_texts);
    }
    std::vector<Line> lines;
    std::vector<std::string> spare;
    bool echo = false;
    std::size_t most = 0;  // 0: every line
    std::vector<engine::ErrorTap*> taps;
};

State& state() {
    static State s;
    return s;
}

// Lets go of the first `n` lines, keeping their texts' storage for later lines.
void drop_oldest(State& s, std::size_t n) {
    const std::size_t short_text = std::string().capacity();  // held inside the string itself
    for (std::size_t i = 0; i < n && s.spare.size() < most_spare_texts; ++i)
        if (s.lines[i].text.capacity() > short_text) s.spare.push_back(std::move(s.lines[i].text));
    s.lines.erase(s.lines.begin(), s.lines.begin() + static_cast<std::ptrdiff_t>(n));
}

// Storage for a new line's text of `size` characters, empty: a spare one when there is one
// large enough, so that the line is kept without asking the heap.
std::string take_text(State& s, std::size_t size) {
    std::string t;
    if (size <= t.capacity()) return t;  // a short text is held inside the string itself
    if (!s.spare.empty() && s.spare.back().capacity() >= size) {
        t = std::move(s.spare.back());
        s.spare.pop_back();
        t.clear();
    } else {
        // Rounded up, so that the storage serves later lines a few characters longer.
        t.reserve(size | 63);
    }
    return t;
}

void keep(Level level, std::string text) {
    State& s = state();
    if (s.most && s.lines.size() >= s.most) drop_oldest(s, s.lines.size() - s.most / 2);
    s.lines.push_back(Line{level, std::move(text)});
    const std::string_view kept = s.lines.back().text;
    if (level == Level::error)
        for (engine::ErrorTap* tap : s.taps) tap->lines.emplace_back(kept);
    if (!s.echo) return;
    std::FILE* out = level == Level::error ? stderr : stdout;
    std::fprintf(out, "%s%.*s\n", level == Level::error ? "error: " : "",
                 static_cast<int>(kept.size()), kept.data());
    std::fflush(out);
}

void write(Level level, std::string_view text) {
    std::string t = take_text(state(), text.size());
    t.assign(text);
    keep(level, std::move(t));
}

void write_pieces(Level level, std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (std::string_view p : pieces) size += p.size();
    std::string t = take_text(state(), size);
    for (std::string_view p : pieces) t += p;
    keep(level, std::move(t));
}

}  // namespace

void info(std::string_view text) {
    write(Level::info, text);
}
void error(std::string_view text) {
    write(Level::error, text);
}
void info_joined(std::initializer_list<std::string_view> pieces) {
    write_pieces(Level::info, pieces);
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
    State& s = state();
    drop_oldest(s, s.lines.size());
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
