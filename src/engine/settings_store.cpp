#include "engine/settings_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <thread>

#include "engine/engine.h"
#include "engine/store_sync.h"
#include "platform/log.h"
#include "platform/store.h"

namespace fs = std::filesystem;

namespace pt::engine {
namespace {

// "PAWT" in the database header: the game made this file.
constexpr std::uint32_t application_id = 0x50415754;

constexpr const char* table_definition =
    "prefs ("
    " key TEXT NOT NULL PRIMARY KEY COLLATE BINARY,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float')),"
    " value"
    ") WITHOUT ROWID";

// What stands where a store should be, looked at before SQLite opens anything.
enum class Found { nothing, empty, sqlite, directory, special, other, unreachable };

struct Inspection {
    Found found = Found::nothing;
    std::uint32_t application_id = 0;  // from the header of an SQLite file
    std::string why;                   // for unreachable
};

// Reads only the 100-byte header, so that nothing but an SQLite file ever reaches SQLite (which
// would turn any file it may write into a database of its own).
Inspection inspect(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return {Found::unreachable, 0, std::strerror(errno)};
    }
    if (S_ISDIR(st.st_mode)) return {Found::directory, 0, {}};
    if (!S_ISREG(st.st_mode)) return {Found::special, 0, {}};
    if (st.st_size == 0) return {Found::empty, 0, {}};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {Found::unreachable, 0, std::strerror(errno)};
    unsigned char header[100] = {};
    const ssize_t got = ::read(fd, header, sizeof header);
    ::close(fd);
    if (got < 16 || std::memcmp(header, "SQLite format 3", 16) != 0) return {Found::other, 0, {}};
    Inspection seen{Found::sqlite, 0, {}};
    if (got >= 72)
        seen.application_id = std::uint32_t(header[68]) << 24 | std::uint32_t(header[69]) << 16 |
                              std::uint32_t(header[70]) << 8 | std::uint32_t(header[71]);
    return seen;
}

// Whether `path` names the game's own default store, however it is spelled.
bool is_default_store(const std::string& path) {
    std::error_code ec;
    const fs::path given = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec) return false;
    const fs::path own = fs::weakly_canonical(fs::absolute(pt::prefs::default_path(), ec), ec);
    return !ec && given == own;
}

bool is_busy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// SQLite gives up at once, without its busy handler, wherever waiting could deadlock: changing
// the journal mode of a file that another process is reading (two processes opening a brand-new
// store), a write on a stale read snapshot, a log being recovered. Such steps wait here and try
// again, as long as the busy handler would have waited for any other lock.
template <class Step>
int retrying(Step step) {
    using Clock = std::chrono::steady_clock;
    const auto deadline =
        Clock::now() + std::chrono::duration<double>(SettingsStore::lock_wait_seconds);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const int rc = step();
        if (!is_busy(rc) || Clock::now() >= deadline) return rc;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// Resets a statement and drops its bindings when a call is done with it.
struct Reset {
    sqlite3_stmt* statement;
    ~Reset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

// The first step of a statement, tried again while the file is locked (bindings are kept).
int first_step(sqlite3_stmt* statement) {
    return retrying([&] {
        sqlite3_reset(statement);
        return sqlite3_step(statement);
    });
}

// Keys are outside input: always bound, never spliced into SQL. An empty view may have a null
// data pointer, which SQLite would bind as NULL rather than as "".
void bind_key(sqlite3_stmt* statement, std::string_view key) {
    sqlite3_bind_text(statement, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()),
                      SQLITE_STATIC);
}

std::string column_string(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text,
                              static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// Runs a statement that returns one text value (a PRAGMA, a lookup); `result` gets the first
// row's value, or stays as it is when there is no row. Tried again while the file is locked.
int query_text(sqlite3* db, const char* sql, std::string& result) {
    return retrying([&] {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        if (rc != SQLITE_OK) return rc;
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) result = column_string(statement, 0);
        while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    });
}

int exec(sqlite3* db, const std::string& sql) {
    return retrying([&] { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); });
}

// Makes the file's data, or a directory's entries, durable.
void fsync_path(const std::string& path, bool directory) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string parent_directory(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Renames PATH (and PATH-wal, PATH-shm) to PATH.corrupt-<unix time>, keeping SQLite's pairing of
// the files so the moved copy can still be opened. Returns the new name, or "" with `why` set.
// The -wal file must go too: left behind, it would be replayed into the fresh store.
std::string move_aside(const std::string& path, std::string& why) {
    const std::string base = path + ".corrupt-" + std::to_string(std::time(nullptr));
    std::string target = base;
    std::error_code ec;
    for (int n = 2; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n)
        target = base + "." + std::to_string(n);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string from = path + suffix;
        if (*suffix && !fs::exists(from, ec)) continue;
        fs::rename(from, target + suffix, ec);
        if (ec) {
            why = "cannot move " + from + " aside: " + ec.message();
            return {};
        }
    }
    return target;
}

// The row's type and value, in columns `column` and `column` + 1.
SettingsStore::Entry read_entry(sqlite3_stmt* statement, std::string key, int column) {
    SettingsStore::Entry entry;
    entry.key = std::move(key);
    if (column_string(statement, column) == "float") {
        entry.type = ValueType::float32;
        entry.float_value = sqlite3_column_type(statement, column + 1) == SQLITE_NULL
                                ? std::numeric_limits<float>::quiet_NaN()
                                : static_cast<float>(sqlite3_column_double(statement, column + 1));
    } else {
        entry.int_value = static_cast<int>(sqlite3_column_int64(statement, column + 1));
    }
    return entry;
}

}  // namespace

const char* type_name(ValueType type) {
    return type == ValueType::float32 ? "float" : "int";
}

// How far opening a file got.
struct SettingsStore::Attempt {
    enum class Outcome { ok, damaged, foreign, failed } outcome = Outcome::ok;
    std::string why;
    bool made_by_game = false;  // for a damaged file: its schema is still legible as ours
};

OpenResult SettingsStore::open(const std::string& path, OpenMode mode) {
    close();
    const auto refuse = [&](const std::string& problem) {
        log::error("settings store: " + problem +
                   "; using an in-memory store, nothing will be kept");
        open_memory();
        return OpenResult::unusable;
    };
    if (path.empty()) return refuse("no file named (an empty path)");
    const Inspection seen = inspect(path);
    switch (seen.found) {
        case Found::nothing:
            if (mode == OpenMode::read) {
                open_memory();
                return OpenResult::missing;
            }
            break;
        case Found::directory:
            return refuse(path + " is a directory, not a settings store; left it untouched");
        case Found::special:
            return refuse(path + " is not a regular file; left it untouched");
        case Found::other:
            return refuse(path + " is not a settings store (not an SQLite database); left it " +
                          "untouched");
        case Found::unreachable:
            return refuse("cannot look at " + path + " (" + seen.why + ")");
        case Found::sqlite:
        case Found::empty:
            break;
    }
    if (seen.found == Found::nothing) {
        std::error_code ec;
        fs::create_directories(parent_directory(path), ec);
    }

    Attempt attempt = open_file(path, mode, seen.application_id);
    switch (attempt.outcome) {
        case Attempt::Outcome::ok:
            return OpenResult::opened;
        case Attempt::Outcome::foreign:
            return refuse(path + " is an SQLite database of another program (" + attempt.why +
                          "); left it untouched");
        case Attempt::Outcome::failed:
            return refuse("cannot use " + path + " (" + attempt.why + ")");
        case Attempt::Outcome::damaged:
            break;
    }
    // Damaged. Only the game's own store is ever moved, and only by a command that writes.
    const bool ours = seen.application_id == application_id || attempt.made_by_game;
    if (mode == OpenMode::read || !(ours || is_default_store(path)))
        return refuse(path + " is damaged (" + attempt.why + "); left it untouched" +
                      (mode == OpenMode::read ? "" : ": it is not a store the game made"));
    std::string why;
    const std::string target = move_aside(path, why);
    if (target.empty()) return refuse(path + " is damaged (" + attempt.why + ") and " + why);
    log::error("settings store: " + path + " is damaged (" + attempt.why + "); moved it to " +
               target + " and started a fresh store");
    attempt = open_file(path, mode, 0);
    if (attempt.outcome == Attempt::Outcome::ok) return OpenResult::opened;
    return refuse("cannot use a fresh store at " + path + " (" + attempt.why + ")");
}

SettingsStore::Attempt SettingsStore::open_file(const std::string& path, OpenMode mode,
                                                unsigned header_id) {
    const int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::write ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db_, 2000);
    // Until the file has passed, closing must not checkpoint a log that was there before: that
    // would write into a damaged file and delete its -wal, which is to be left or moved aside
    // untouched. A log that SQLite made just now is empty, and closing removes it again.
    std::error_code ec;
    const bool had_log = fs::exists(path + "-wal", ec);
    if (rc == SQLITE_OK && had_log)
        rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Attempt attempt = rc == SQLITE_OK ? check_file(path, mode, header_id) : Attempt{};
    if (rc != SQLITE_OK) {
        attempt.outcome = Attempt::Outcome::failed;
        attempt.why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    }
    if (attempt.outcome == Attempt::Outcome::ok &&
        (!had_log ||
         sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr) == SQLITE_OK)) {
        path_ = path;
        return attempt;
    }
    close();
    return attempt;
}

// The checks of an open file, and for writing its set-up: the caller closes on any failure.
SettingsStore::Attempt SettingsStore::check_file(const std::string& path, OpenMode mode,
                                                 unsigned header_id) {
    using Outcome = Attempt::Outcome;
    const auto failed = [&](int rc) {
        const int primary = rc & 0xff;
        const Outcome outcome = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT
                                    ? Outcome::damaged
                                    : Outcome::failed;
        return Attempt{outcome, sqlite3_errmsg(db_)};
    };
    // integrity_check, not quick_check: only the full check finds keys stored out of order, which
    // `list` would show and a lookup would miss. A store of a hundred keys checks in well under a
    // millisecond.
    std::string check;
    int rc = query_text(db_, "PRAGMA integrity_check(1)", check);
    if (rc != SQLITE_OK) return failed(rc);
    if (check != "ok") {
        std::string schema;
        query_text(db_, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'",
                   schema);
        return Attempt{Outcome::damaged, "integrity check: " + check,
                       schema == std::string("CREATE TABLE ") + table_definition};
    }
    if (header_id != 0 && header_id != application_id) {
        char id[16];
        std::snprintf(id, sizeof id, "0x%08x", header_id);
        return Attempt{Outcome::foreign, std::string("application id ") + id};
    }
    std::string objects, prefs;
    rc = query_text(db_, "SELECT count(*) FROM sqlite_schema", objects);
    if (rc == SQLITE_OK)
        rc = query_text(db_, "SELECT count(*) FROM sqlite_schema WHERE name = 'prefs'", prefs);
    if (rc != SQLITE_OK) return failed(rc);
    const bool has_table = prefs != "0";
    if (!has_table && objects != "0") return Attempt{Outcome::foreign, "it has no prefs table"};
    // A table of the same name with other columns: looked at before anything is written.
    if (has_table && !prepare_statements(OpenMode::read))
        return Attempt{Outcome::foreign, "its prefs table is not a settings table"};
    if (mode == OpenMode::read) return {};  // an empty file has no table: no keys
    if (!set_up_for_writing(path)) return failed(sqlite3_errcode(db_));
    if (!prepare_statements(OpenMode::write)) return failed(sqlite3_errcode(db_));
    return {};
}

// WAL, the table and the game's mark. A lost race for the journal mode is retried like a lock.
bool SettingsStore::set_up_for_writing(const std::string& path) {
    std::string mode;
    std::string id;
    if (query_text(db_, "PRAGMA journal_mode = WAL", mode) != SQLITE_OK) return false;
    if (mode != "wal") log::error("settings store: " + path + " is not in WAL mode (" + mode + ")");
    // In WAL mode NORMAL loses nothing committed when the process dies; flush() covers power loss.
    if (exec(db_, "PRAGMA synchronous = NORMAL") != SQLITE_OK) return false;
    if (exec(db_, std::string("CREATE TABLE IF NOT EXISTS ") + table_definition) != SQLITE_OK)
        return false;
    if (query_text(db_, "PRAGMA application_id", id) != SQLITE_OK) return false;
    if (id == std::to_string(application_id)) return true;
    return exec(db_, "PRAGMA application_id = " + std::to_string(application_id)) == SQLITE_OK;
}

void SettingsStore::open_memory() {
    if (sqlite3_open(":memory:", &db_) == SQLITE_OK &&
        exec(db_, std::string("CREATE TABLE ") + table_definition) == SQLITE_OK &&
        prepare_statements(OpenMode::write))
        return;
    log::error("settings store: cannot create an in-memory store; settings are not kept");
    close();
}

// Reading statements, and for writing the writing ones too. Statements already prepared stay.
bool SettingsStore::prepare_statements(OpenMode mode) {
    const auto prepare = [&](const char* sql, sqlite3_stmt*& statement) {
        return statement || sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement,
                                               nullptr) == SQLITE_OK;
    };
    const bool reads = prepare("SELECT type, value FROM prefs WHERE key = ?1", select_) &&
                       prepare("SELECT key, type, value FROM prefs ORDER BY key", list_);
    if (!reads || mode == OpenMode::read) return reads;
    return prepare("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)",
                   upsert_) &&
           prepare("DELETE FROM prefs WHERE key = ?1", delete_);
}

void SettingsStore::close() {
    for (sqlite3_stmt** statement : {&select_, &upsert_, &delete_, &list_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close(db_);  // the last connection to close checkpoints and removes the -wal file
    db_ = nullptr;
    path_.clear();
}

int SettingsStore::get_int(std::string_view key, int default_value) {
    if (!select_) return default_value;
    bind_key(select_, key);
    const Reset reset{select_};
    if (first_step(select_) != SQLITE_ROW || column_string(select_, 0) != "int" ||
        sqlite3_column_type(select_, 1) == SQLITE_NULL)
        return default_value;
    const sqlite3_int64 value = sqlite3_column_int64(select_, 1);
    return value < INT_MIN || value > INT_MAX ? default_value : static_cast<int>(value);
}

float SettingsStore::get_float(std::string_view key, float default_value) {
    if (!select_) return default_value;
    bind_key(select_, key);
    const Reset reset{select_};
    if (first_step(select_) != SQLITE_ROW || column_string(select_, 0) != "float")
        return default_value;
    if (sqlite3_column_type(select_, 1) == SQLITE_NULL)
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(sqlite3_column_double(select_, 1));
}

bool SettingsStore::set_int(std::string_view key, int value) {
    if (!upsert_) return write(nullptr, key);
    bind_key(upsert_, key);
    sqlite3_bind_text(upsert_, 2, "int", -1, SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 3, value);
    return write(upsert_, key);
}

bool SettingsStore::set_float(std::string_view key, float value) {
    if (!upsert_) return write(nullptr, key);
    bind_key(upsert_, key);
    sqlite3_bind_text(upsert_, 2, "float", -1, SQLITE_STATIC);
    if (std::isnan(value))
        sqlite3_bind_null(upsert_, 3);
    else
        sqlite3_bind_double(upsert_, 3, value);
    return write(upsert_, key);
}

bool SettingsStore::delete_key(std::string_view key) {
    if (!delete_) return write(nullptr, key);
    bind_key(delete_, key);
    return write(delete_, key);
}

// Autocommit: the statement is its own transaction, committed (in the WAL) when step returns.
bool SettingsStore::write(sqlite3_stmt* statement, std::string_view key) {
    if (!statement) {
        log::error("settings store: cannot write \"" + std::string(key) +
                   "\": " + (db_ ? "the store was opened for reading" : "no store is open"));
        return false;
    }
    const Reset reset{statement};
    if (first_step(statement) == SQLITE_DONE) {
        store_committed();
        return true;
    }
    log::error("settings store: cannot write \"" + std::string(key) + "\": " + sqlite3_errmsg(db_));
    return false;
}

bool SettingsStore::has_key(std::string_view key) {
    if (!select_) return false;
    bind_key(select_, key);
    const Reset reset{select_};
    return first_step(select_) == SQLITE_ROW;
}

// Durability. With synchronous = NORMAL a commit is in the WAL file but not yet fsynced, which
// survives a crash of the process but not of the machine. A completed checkpoint fsyncs the WAL,
// copies it into the database file and fsyncs that (SQLite does both syncs at NORMAL), so then
// every commit is on the disk; TRUNCATE also empties the WAL. If another connection's read keeps
// the checkpoint from completing, fsyncing the WAL ourselves makes the commits durable there
// instead (they are replayed from it on the next open). SQLite fsyncs the directory when it creates
// a WAL but not when it creates the database file, so the directory is fsynced too.
bool SettingsStore::flush() {
    if (!db_) return false;
    if (path_.empty()) return true;  // in memory: there is no disk to reach
    const int rc =
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc == SQLITE_BUSY) {
        fsync_path(path_ + "-wal", false);
    } else if (rc != SQLITE_OK) {
        log::error("settings store: cannot flush " + path_ + ": " + sqlite3_errmsg(db_));
        return false;
    }
    fsync_path(parent_directory(path_), true);
    return true;
}

std::optional<SettingsStore::Entry> SettingsStore::find(std::string_view key) {
    if (!select_) return std::nullopt;
    bind_key(select_, key);
    const Reset reset{select_};
    if (first_step(select_) != SQLITE_ROW) return std::nullopt;
    return read_entry(select_, std::string(key), 0);
}

std::vector<SettingsStore::Entry> SettingsStore::list() {
    std::vector<Entry> entries;
    if (!list_) return entries;
    const Reset reset{list_};
    for (int rc = first_step(list_); rc == SQLITE_ROW; rc = sqlite3_step(list_))
        entries.push_back(read_entry(list_, column_string(list_, 0), 1));
    return entries;
}

void use_store(SettingsStore* store) {
    if (Engine* e = engine_for("use_store")) e->use_store(store);
}

SettingsStore& current_store() {
    if (Engine* e = engine_for("the settings store")) return e->store();
    // Never opened, so nothing is read from or written to any file, least of all the player's.
    static SettingsStore none;
    return none;
}

}  // namespace pt::engine
