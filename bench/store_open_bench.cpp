// The cost of opening the settings store: the whole open of a store with a game's worth of keys
// (about 60) and of a large one, and the two checks SQLite offers, side by side on the same files.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/settings_store.h"

namespace {

namespace fs = std::filesystem;

// A store with `keys` keys in a temporary folder, removed with the object.
class StoreFile {
  public:
    explicit StoreFile(int keys) {
        std::string pattern = (fs::temp_directory_path() / "pawtown-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        path_ = (folder_ / "settings.db").string();
        pt::engine::SettingsStore store;
        store.open(path_);
        for (int i = 0; i < keys; ++i) store.set_int("char_unlock" + std::to_string(i), i);
    }
    ~StoreFile() { fs::remove_all(folder_); }
    const std::string& path() const { return path_; }

  private:
    fs::path folder_;
    std::string path_;
};

void BM_OpenStore(benchmark::State& state) {
    const StoreFile file(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pt::engine::SettingsStore store;
        benchmark::DoNotOptimize(store.open(file.path()));
    }
}
BENCHMARK(BM_OpenStore)->Arg(60)->Arg(5000)->Unit(benchmark::kMicrosecond);

void check(benchmark::State& state, const char* pragma) {
    const StoreFile file(static_cast<int>(state.range(0)));
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : state) sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}
void BM_QuickCheck(benchmark::State& state) {
    check(state, "PRAGMA quick_check");
}
void BM_IntegrityCheck(benchmark::State& state) {
    check(state, "PRAGMA integrity_check(1)");
}
BENCHMARK(BM_QuickCheck)->Arg(60)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntegrityCheck)->Arg(60)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
