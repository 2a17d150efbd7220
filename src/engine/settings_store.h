// The settings store: named 32-bit ints and floats in one SQLite file (design §9).
//
// The file holds one table, readable with the `sqlite3` tool:
//
//   CREATE TABLE prefs (
//       key   TEXT NOT NULL PRIMARY KEY COLLATE BINARY,     -- case-sensitive, byte order
//       type  TEXT NOT NULL CHECK (type IN ('int', 'float')),
//       value                                               -- INTEGER for 'int', REAL for 'float'
//   ) WITHOUT ROWID;
//
// `value` has no declared type, so SQLite keeps what was written (a REAL stays REAL). A float NaN
// is kept as NULL, since SQLite turns NaN into NULL anyway.
//
// Guarantees: each write is committed when it returns (WAL, autocommit), so a crash of the process
// loses nothing written; flush() makes everything written so far durable on the disk. Reading an
// int key as a float or a float key as an int gives the default, as an absent key does (the way
// Unity's PlayerPrefs behaves); writing a key replaces its value and its type. Not thread-safe: the
// game has one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pt::engine {

enum class ValueType { int32, float32 };

// "int" or "float", as the table's type column and `pawtown prefs list` spell it.
const char* type_name(ValueType type);

class SettingsStore {
  public:
    struct Entry {
        std::string key;
        ValueType type = ValueType::int32;
        int int_value = 0;      // when type is int32
        float float_value = 0;  // when type is float32
    };

    SettingsStore() = default;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    ~SettingsStore() { close(); }

    // Opens (or creates, with its parent directories) the store at `path`. A file that cannot be
    // opened, is not a database or fails `PRAGMA quick_check` is moved aside to
    // PATH.corrupt-<unix time> (with its -wal and -shm files) with an error line, and a fresh store
    // is created at `path`. If that fails too, an in-memory store is used, with an error line, so
    // the game goes on. A file locked by another process is never moved: the in-memory store is
    // used. Returns whether the store at `path` is in use (false: in memory).
    bool open(const std::string& path);
    void close();
    bool is_open() const { return db_ != nullptr; }
    // The file in use; empty when closed or in memory.
    const std::string& path() const { return path_; }

    int get_int(std::string_view key, int default_value = 0);
    float get_float(std::string_view key, float default_value = 0.0f);
    // Return whether the write was committed; a failure also writes an error line.
    bool set_int(std::string_view key, int value);
    bool set_float(std::string_view key, float value);
    bool has_key(std::string_view key);
    bool delete_key(std::string_view key);  // deleting an absent key is harmless
    bool flush();
    // The key with its type and value, when present.
    std::optional<Entry> find(std::string_view key);
    // Every key with its type and value, sorted by key (byte order).
    std::vector<Entry> list();

  private:
    enum class Attempt { ok, unreadable, busy };
    Attempt open_file(const std::string& path, std::string& why);
    void open_memory();
    bool prepare_statements();
    bool write(sqlite3_stmt* statement, std::string_view key);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* list_ = nullptr;
    std::string path_;
};

// The process-wide store behind pt::prefs (src/platform/store.h). use_store(nullptr) goes back to
// the default store, which current_store() opens lazily at pt::prefs::default_path(). The store
// passed must outlive its use.
void use_store(SettingsStore* store);
SettingsStore& current_store();

}  // namespace pt::engine
