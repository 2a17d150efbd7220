// A settings store of its own in a temporary folder, removed with everything in it when the
// store goes: the commands that play on a fresh install's store (the autopilot, the scenario
// runner, a replay) never touch the player's own.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/settings_store.h"

namespace pt::cli {

class TempStore {
  public:
    // `prefix` names the folder in the system's temporary folder ("pawtown-replay").
    explicit TempStore(const std::string& prefix) {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path temp = fs::temp_directory_path(ec);
        if (ec) return;
        std::string pattern = (temp / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) return;
        folder_ = pattern;
        store_.open((folder_ / "settings.db").string());
    }
    ~TempStore() {
        store_.close();
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;
    // Whether the store is ready (the temporary folder could be made).
    bool ready() const { return store_.is_open(); }
    engine::SettingsStore& store() { return store_; }

  private:
    std::filesystem::path folder_;
    engine::SettingsStore store_;
};

}  // namespace pt::cli
