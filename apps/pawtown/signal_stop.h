// How a command that plays ends when SIGTERM or SIGINT stopped it (engine::stop_signal): at
// the end of the frame, with the store on the disk, a last log line and the status a shell
// expects of a program a signal ended.
#pragma once

#include <optional>
#include <string>

namespace pt::engine {
class SettingsStore;
}

namespace pt::cli {

// When a stop signal has come: flushes `store` (when given), writes the last log line
// ("pawtown run: stopped by SIGTERM") on standard output and returns 128 + the signal (143 for
// SIGTERM, 130 for SIGINT). Nothing when no stop signal came.
std::optional<int> stopped_status(const std::string& command, engine::SettingsStore* store);

}  // namespace pt::cli
