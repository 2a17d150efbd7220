// The scenario runner: plays scripts of commands and expectations against the engine, so a
// designer or tester can check behaviour without writing C++ (docs/scenarios.md).
//
// Each file runs in a fresh engine (fixed frame length, seeded random source) with a fresh
// settings store in a temporary file unless a store is shared, so runs are deterministic and
// never touch the player's own store. A file stops at its first failure; the other files still
// run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace pt::engine {
class SettingsStore;
}

namespace pt::scenario {

// How much real time one file may take by default, in seconds: far beyond what any scenario
// of the game needs, short enough that a script that would run for ever ends.
inline constexpr double default_time_limit = 60;
// How many faults of a file's lines are shown; the rest are counted.
inline constexpr std::size_t shown_faults = 20;

struct RunOptions {
    std::uint32_t seed = 1;
    double time_limit = default_time_limit;         // real seconds per file
    std::string content_root;                       // empty: the engine's default
    engine::SettingsStore* shared_store = nullptr;  // kept across the files of a run when given
    std::string screenshots;  // the folder `screenshot` writes to; empty: it draws nothing
};

// Runs one file. Every failure goes to `err` as "FILE:LINE: message", followed by the last lines
// of the debug log. Returns whether the file passed.
bool run_scenario_file(const std::string& file, const RunOptions& options, std::ostream& err);

// Runs every file in order, then writes "N passed, M failed" on a line of its own to `out`
// (", K not run" after it when a stop signal ended the run before the last file).
// Returns the number of files that failed.
int run_scenario_files(const std::vector<std::string>& files, const RunOptions& options,
                       std::ostream& out, std::ostream& err);

}  // namespace pt::scenario
