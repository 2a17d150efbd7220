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
//
// Which files SQLite may open is decided from their bytes first (engine/store_files.h): the real
// file behind any links, its header, and the -wal, -shm and -journal beside it. SQLite opens only
// a store the game made, and only for writing; reading works on a copy in memory, so that it never
// checkpoints, deletes or creates a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pt::engine {

struct StoreFiles;

enum class ValueType { int32, float32 };

// "int" or "float", as the table's type column and `pawtown prefs list` spell it.
const char* type_name(ValueType type);

// How a store is opened. Writing creates a missing store (and its folders); reading never creates,
// changes, moves or renames anything.
enum class OpenMode { write, read };

enum class OpenResult {
    opened,    // the store at the path is in use (when reading, a copy of it in memory)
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

    // Opens the store at `path`. Only the game's own store is ever used: an SQLite database with
    // the game's application id in its header (or, for an older store, in its log), an SQLite
    // database without one whose only table is the prefs table or that has none, an empty file or
    // (when writing) a missing file, which is made whole or not at all. Anything else is refused
    // with an error line and left as it was, with the -wal, -shm and -journal files beside it: an
    // empty path, a directory or other special file, a file without the SQLite header, an SQLite
    // database of another program, a log or journal without its database, a companion file that
    // is not a plain file. Links are followed; the files beside the real file are the ones that
    // count.
    //
    // Reading never creates, changes, moves or renames anything, and never lets SQLite open the
    // file: it reads a copy, with the committed pages of its log, in memory.
    //
    // Writing refuses a store that cannot be written (a read-only file or file system, a full disk)
    // with the reason; the game then goes on with a copy of its keys in memory, keeping nothing.
    //
    // A damaged store (the SQLite header is there, the integrity check fails) is moved aside to
    // PATH.corrupt-<unix time> with its -journal, -wal and -shm files, with an error line, and a
    // fresh store is created at `path` -- but only when writing, and only when it is the game's
    // own default store (pt::prefs::default_path()) or says it was made by the game; otherwise it
    // is refused.
    //
    // Whatever is refused, an in-memory store is used so that the game goes on.
    OpenResult open(const std::string& path, OpenMode mode);
    // Opens for writing; whether the file at `path` is in use (false: in memory).
    bool open(const std::string& path) { return open(path, OpenMode::write) == OpenResult::opened; }
    void close();
    bool is_open() const { return db_ != nullptr; }
    // The store's path as given; empty when closed or in memory.
    const std::string& path() const { return path_; }
    // Why the first write since opening failed; empty while every write was committed.
    const std::string& write_failure() const { return write_failure_; }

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
    OpenResult open_for_writing(const StoreFiles& files,
                                std::optional<std::vector<unsigned char>>& image);
    OpenResult refuse(const std::string& problem);
    OpenResult refuse_keeping(const StoreFiles& files,
                              std::optional<std::vector<unsigned char>>& image,
                              const std::string& problem);
    Attempt open_file(const std::string& file);
    Attempt open_image(const std::vector<unsigned char>& image, OpenMode mode);
    Attempt check_database();
    int set_up_for_writing(const std::string& path);
    bool open_memory(const std::vector<unsigned char>* image, OpenMode mode);
    bool prepare_statements(OpenMode mode);
    bool write(sqlite3_stmt* statement, std::string_view key);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* list_ = nullptr;
    std::string path_;           // as given
    std::string file_;           // the real file SQLite has open; empty for a copy in memory
    std::string write_failure_;  // the first failed write's reason
};

// The running engine's store behind pt::prefs (src/platform/store.h): the one in its options or
// given with use_store, which must outlive its use. Nothing opens a store on its own: with no
// store, or no engine, reads give defaults and writes keep nothing, with an error line.
void use_store(SettingsStore* store);
SettingsStore& current_store();

}  // namespace pt::engine
