#include "engine/settings_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>

#include "platform/log.h"
#include "platform/store.h"

namespace fs = std::filesystem;

namespace pt::engine {
namespace {

constexpr const char* schema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT NOT NULL PRIMARY KEY COLLATE BINARY,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float')),"
    " value"
    ") WITHOUT ROWID";

// Resets a statement and drops its bindings when a call is done with it.
struct Reset {
    sqlite3_stmt* statement;
    ~Reset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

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

// Runs a statement that returns one text value (a PRAGMA); `result` gets the first row's value.
int query_text(sqlite3* db, const char* sql, std::string& result) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) result = column_string(statement, 0);
    while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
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

SettingsStore* chosen_store = nullptr;

}  // namespace

const char* type_name(ValueType type) {
    return type == ValueType::float32 ? "float" : "int";
}

bool SettingsStore::open(const std::string& path) {
    close();
    std::error_code ec;
    fs::create_directories(parent_directory(path), ec);

    std::string why;
    Attempt attempt = open_file(path, why);
    if (attempt == Attempt::ok) return true;
    // A busy file belongs to another process and is left alone; only an unreadable one is moved.
    if (attempt == Attempt::unreadable && fs::exists(path, ec)) {
        const std::string reason = why;
        const std::string target = move_aside(path, why);
        if (!target.empty()) {
            log::error("settings store: " + path + " is unreadable (" + reason + "); moved it to " +
                       target + " and started a fresh store");
            if (open_file(path, why) == Attempt::ok) return true;
        }
    }
    log::error("settings store: cannot use " + path + " (" + why +
               "); using an in-memory store, nothing will be kept");
    open_memory();
    return false;
}

SettingsStore::Attempt SettingsStore::open_file(const std::string& path, std::string& why) {
    int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string check;
    std::string mode;
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db_, 2000);
    // Until the file has passed, closing must not checkpoint: that would write into a damaged file
    // and delete its -wal, which is to be moved aside untouched.
    if (rc == SQLITE_OK) rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // quick_check reads every page, so it finds a file that is not a database or is damaged.
    if (rc == SQLITE_OK) rc = query_text(db_, "PRAGMA quick_check", check);
    if (rc == SQLITE_OK && check != "ok") {
        why = "quick_check: " + check;
        close();
        return Attempt::unreadable;
    }
    if (rc == SQLITE_OK) rc = query_text(db_, "PRAGMA journal_mode = WAL", mode);
    // In WAL mode NORMAL loses nothing committed when the process dies; flush() covers power loss.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, schema, nullptr, nullptr, nullptr);
    // A database of some other program has a table of this name with other columns.
    if (rc == SQLITE_OK && !prepare_statements()) rc = sqlite3_errcode(db_);
    if (rc == SQLITE_OK) rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (rc == SQLITE_OK) {
        if (mode != "wal")
            log::error("settings store: " + path + " is not in WAL mode (" + mode + ")");
        path_ = path;
        return Attempt::ok;
    }
    why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    const int primary = rc & 0xff;
    close();
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? Attempt::busy : Attempt::unreadable;
}

void SettingsStore::open_memory() {
    if (sqlite3_open(":memory:", &db_) == SQLITE_OK &&
        sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) == SQLITE_OK && prepare_statements())
        return;
    log::error("settings store: cannot create an in-memory store; settings are not kept");
    close();
}

bool SettingsStore::prepare_statements() {
    const auto prepare = [&](const char* sql, sqlite3_stmt*& statement) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) ==
               SQLITE_OK;
    };
    return prepare("SELECT type, value FROM prefs WHERE key = ?1", select_) &&
           prepare("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)",
                   upsert_) &&
           prepare("DELETE FROM prefs WHERE key = ?1", delete_) &&
           prepare("SELECT key, type, value FROM prefs ORDER BY key", list_);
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
    if (sqlite3_step(select_) != SQLITE_ROW || column_string(select_, 0) != "int" ||
        sqlite3_column_type(select_, 1) == SQLITE_NULL)
        return default_value;
    const sqlite3_int64 value = sqlite3_column_int64(select_, 1);
    return value < INT_MIN || value > INT_MAX ? default_value : static_cast<int>(value);
}

float SettingsStore::get_float(std::string_view key, float default_value) {
    if (!select_) return default_value;
    bind_key(select_, key);
    const Reset reset{select_};
    if (sqlite3_step(select_) != SQLITE_ROW || column_string(select_, 0) != "float")
        return default_value;
    if (sqlite3_column_type(select_, 1) == SQLITE_NULL)
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(sqlite3_column_double(select_, 1));
}

bool SettingsStore::set_int(std::string_view key, int value) {
    if (!upsert_) return false;
    bind_key(upsert_, key);
    sqlite3_bind_text(upsert_, 2, "int", -1, SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 3, value);
    return write(upsert_, key);
}

bool SettingsStore::set_float(std::string_view key, float value) {
    if (!upsert_) return false;
    bind_key(upsert_, key);
    sqlite3_bind_text(upsert_, 2, "float", -1, SQLITE_STATIC);
    if (std::isnan(value))
        sqlite3_bind_null(upsert_, 3);
    else
        sqlite3_bind_double(upsert_, 3, value);
    return write(upsert_, key);
}

bool SettingsStore::delete_key(std::string_view key) {
    if (!delete_) return false;
    bind_key(delete_, key);
    return write(delete_, key);
}

// Autocommit: the statement is its own transaction, committed (in the WAL) when step returns.
bool SettingsStore::write(sqlite3_stmt* statement, std::string_view key) {
    const Reset reset{statement};
    if (sqlite3_step(statement) == SQLITE_DONE) return true;
    log::error("settings store: cannot write \"" + std::string(key) + "\": " + sqlite3_errmsg(db_));
    return false;
}

bool SettingsStore::has_key(std::string_view key) {
    if (!select_) return false;
    bind_key(select_, key);
    const Reset reset{select_};
    return sqlite3_step(select_) == SQLITE_ROW;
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
    if (sqlite3_step(select_) != SQLITE_ROW) return std::nullopt;
    return read_entry(select_, std::string(key), 0);
}

std::vector<SettingsStore::Entry> SettingsStore::list() {
    std::vector<Entry> entries;
    if (!list_) return entries;
    const Reset reset{list_};
    while (sqlite3_step(list_) == SQLITE_ROW)
        entries.push_back(read_entry(list_, column_string(list_, 0), 1));
    return entries;
}

void use_store(SettingsStore* store) {
    chosen_store = store;
}

SettingsStore& current_store() {
    if (chosen_store) return *chosen_store;
    static SettingsStore fallback;
    [[maybe_unused]] static const bool opened = (fallback.open(pt::prefs::default_path()), true);
    return fallback;
}

}  // namespace pt::engine
