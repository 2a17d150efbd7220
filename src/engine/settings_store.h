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
// and carries the application id 0x50415754 ("PAWT") in its header, so that a store the game made
// can be told from any other SQLite file. `value` has no declared type, so SQLite keeps what was
// written (a REAL stays REAL). A float NaN is kept as NULL, since SQLite turns NaN into NULL
// anyway.
//
// Guarantees: each write is committed when it returns (WAL, autocommit), so a crash of the process
// loses nothing written; flush() makes everything written so far durable on the disk. Reading an
// int key as a float or a float key as an int gives the default, as an absent key does (the way
// Unity's PlayerPrefs behaves); writing a key replaces its value and its type. Not thread-safe: the
// game has one thread. Several processes may use one store at once: a step that finds the file
// locked waits and tries again, for up to lock_wait_seconds.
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

// How a store is opened. Writing creates a missing store (and its folders); reading never creates,
// changes, moves or renames anything.
enum class OpenMode { write, read };

enum class OpenResult {
    opened,    // the file at the path is in use
    missing,   // reading, and there is no file at the path: an empty in-memory store is used
    unusable,  // an error line says why; an in-memory store is used and nothing will be kept
};

class SettingsStore {
  public:
    struct Entry {
        std::string key;
        ValueType type = ValueType::int32;
        int int_value = 0;      // when type is int32
        float float_value = 0;  // when type is float32
    };

    // How long opening, reading or writing waits for another process's lock before giving up.
    static constexpr double lock_wait_seconds = 5;

    SettingsStore() = default;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    ~SettingsStore() { close(); }

    // Opens the store at `path`. Only an SQLite database, an empty file or (when writing) a
    // missing file is ever used. Anything else is refused with an error line and left untouched:
    // an empty path, a directory or other special file, a file without the SQLite header, an SQLite
    // database of another program (another application id, or tables but no prefs table).
    //
    // A damaged store (the SQLite header is there, the integrity check fails) is moved aside to
    // PATH.corrupt-<unix time> with its -wal and -shm files, with an error line, and a fresh store
    // is created at `path` -- but only when writing, and only when it is the game's own default
    // store (pt::prefs::default_path()) or says it was made by the game; otherwise it is refused.
    //
    // Whatever is refused, an in-memory store is used so that the game goes on.
    OpenResult open(const std::string& path, OpenMode mode);
    // Opens for writing; whether the file at `path` is in use (false: in memory).
    bool open(const std::string& path) { return open(path, OpenMode::write) == OpenResult::opened; }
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
    struct Attempt;
    Attempt open_file(const std::string& path, OpenMode mode, unsigned header_id);
    Attempt check_file(const std::string& path, OpenMode mode, unsigned header_id);
    bool set_up_for_writing(const std::string& path);
    void open_memory();
    bool prepare_statements(OpenMode mode);
    bool write(sqlite3_stmt* statement, std::string_view key);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* list_ = nullptr;
    std::string path_;
};

// The running engine's store behind pt::prefs (src/platform/store.h): the one in its options or
// given with use_store, which must outlive its use. Nothing opens a store on its own: with no
// store, or no engine, reads give defaults and writes keep nothing, with an error line.
void use_store(SettingsStore* store);
SettingsStore& current_store();

}  // namespace pt::engine
