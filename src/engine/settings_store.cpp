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
#include "engine/store_files.h"
#include "engine/store_sync.h"
#include "platform/log.h"
#include "platform/store.h"

namespace fs = std::filesystem;

namespace pt::engine {
namespace {

constexpr const char* table_definition =
    "prefs ("
    " key TEXT NOT NULL PRIMARY KEY COLLATE BINARY,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float')),"
    " value"
    ") WITHOUT ROWID";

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

// Renames PATH (and PATH-journal, PATH-wal, PATH-shm) to PATH.corrupt-<unix time>, keeping
// SQLite's pairing of the files so the moved copy can still be opened. Returns the new name, or ""
// with `why` set. The companions must go too, and go first: left behind, a log or journal would be
// replayed into the fresh store, and one left without its database would stop the next start.
std::string move_aside(const std::string& path, std::string& why) {
    static constexpr const char* suffixes[] = {"-journal", "-wal", "-shm", ""};
    const std::string base = path + ".corrupt-" + std::to_string(std::time(nullptr));
    std::string target = base;
    std::error_code ec;
    const auto taken = [&](const std::string& name) {
        for (const char* suffix : suffixes)
            if (fs::exists(fs::symlink_status(name + suffix, ec))) return true;
        return false;
    };
    for (int n = 2; taken(target); ++n) target = base + "." + std::to_string(n);
    for (const char* suffix : suffixes) {
        const std::string from = path + suffix;
        if (*suffix && !fs::exists(fs::symlink_status(from, ec))) continue;
        fs::rename(from, target + suffix, ec);
        if (ec) {
            why = "cannot move " + from + " aside: " + ec.message();
            return {};
        }
    }
    return target;
}

// Why an SQLite step failed, in a player's words: a full disk says "disk full" whichever way
// SQLite met it (a log that cannot grow, or an index that cannot be mapped: "disk I/O error").
std::string failure_reason(sqlite3* db, int rc) {
    const int primary = rc & 0xff;
    const int os_error = db ? sqlite3_system_errno(db) : 0;
    if (primary == SQLITE_FULL || os_error == ENOSPC || os_error == EDQUOT) return "disk full";
    if (primary == SQLITE_READONLY) return "it is read-only";
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (os_error != 0 && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN))
        text += " (" + describe_errno(os_error) + ")";
    return text;
}

// What SQLite needs on the disk to open a store for writing: room for the -shm index and the first
// pages of the -wal log it makes. Found short beforehand, nothing is made; SQLite itself would
// leave the two files behind, half made.
std::uintmax_t room_to_open(const StoreFiles& files) {
    return (files.shm.present ? 0 : 32768) + (files.wal.present ? 0 : 3 * 4096);
}

// Why the files of a store cannot be written, found before SQLite is let near them: it would open
// a read-only file for reading only and still make a -wal and -shm beside it. "" when they can.
std::string unwritable(const StoreFiles& files) {
    const auto cannot_write = [](const std::string& file) {
        return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0;
    };
    if (cannot_write(files.real_path)) return describe_errno(errno);
    for (const Companion* c : {&files.wal, &files.shm, &files.journal})
        if (c->present && cannot_write(c->path))
            return c->path + " cannot be written: " + describe_errno(errno);
    const std::string folder = parent_directory(files.real_path);
    if (!files.wal.present && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return "its folder " + folder + " cannot be written: " + describe_errno(errno);
    if (!has_room(folder, room_to_open(files))) return "disk full";
    return {};
}

// A new, empty store as its first bytes: the prefs table and the game's mark, in WAL mode. Made
// in memory so that the file appears whole (see make_store).
std::vector<unsigned char> fresh_image() {
    sqlite3* db = nullptr;
    std::vector<unsigned char> image;
    if (sqlite3_open(":memory:", &db) == SQLITE_OK &&
        exec(db, std::string("CREATE TABLE ") + table_definition) == SQLITE_OK &&
        exec(db, "PRAGMA application_id = " + std::to_string(store_application_id)) == SQLITE_OK) {
        sqlite3_int64 size = 0;
        if (unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0)) {
            image.assign(bytes, bytes + size);
            sqlite3_free(bytes);
        }
    }
    sqlite3_close(db);
    if (image.size() >= 100) image[18] = image[19] = 2;  // the file format of a WAL database
    return image;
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

namespace {

using Main = StoreFiles::Main;

std::string foreign(const std::string& path, const std::string& why) {
    return path + " is an SQLite database of another program (" + why + "); left it untouched";
}

std::string hex_id(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", id);
    return text;
}

// What is not to be opened at all, whatever it holds, judged from the files' kinds and header
// alone; "" when the files may be looked into further.
std::string refusal(const StoreFiles& f, OpenMode mode) {
    const std::string& path = f.path;
    switch (f.main) {
        case Main::directory:
            return path + " is a directory, not a settings store; left it untouched";
        case Main::special:
            return path + " is not a regular file; left it untouched";
        case Main::other:
            return path + " is not a settings store (not an SQLite database); left it untouched";
        case Main::unreachable:
            return "cannot look at " + path + " (" + f.why + ")";
        case Main::nothing:
        case Main::empty: {
            // SQLite would delete such a log or journal, or replay it into a new store; whose it
            // is cannot be told.
            if (!f.has_companions()) return {};
            const Companion& c = f.wal.present ? f.wal : f.shm.present ? f.shm : f.journal;
            return (f.main == Main::nothing ? c.path + " is there without its database " + path
                                            : path + " is empty, with " + c.path + " beside it") +
                   "; left it untouched (remove it, or name another store)";
        }
        case Main::sqlite:
            if (f.application_id != 0 && f.application_id != store_application_id)
                return foreign(path, "application id " + hex_id(f.application_id));
            break;
        case Main::damaged:
            break;
    }
    if (f.journal.present && f.application_id == 0)
        return path + " is an SQLite database the game did not mark as its own, with an " +
               "unfinished write in " + f.journal.path + "; left it untouched";
    if (f.journal.present && mode == OpenMode::read)
        return path + " has an unfinished write in " + f.journal.path +
               ", which only a command that writes completes; left it untouched";
    // Reading never looks at the -shm, which is only an index of the log.
    const Companion* odd = f.odd_companion();
    if (odd && (mode == OpenMode::write || odd != &f.shm))
        return "cannot use " + path + ": " + odd->path + " is " + odd->kind +
               ", not a file SQLite can use; left it untouched";
    return {};
}

}  // namespace

OpenResult SettingsStore::open(const std::string& path, OpenMode mode) {
    close();
    if (path.empty()) return refuse("no file named (an empty path)");
    StoreFiles files = look_at(path);
    if (files.main == Main::nothing && mode == OpenMode::read) {
        open_memory(nullptr, OpenMode::write);
        return OpenResult::missing;
    }
    if (files.main == Main::nothing && !files.has_companions()) {
        const std::vector<unsigned char> image = fresh_image();
        std::string why = "disk full";
        if (!has_room(parent_directory(files.real_path), image.size() + room_to_open(files)) ||
            make_store(files.real_path, image, why) == Made::failed)
            return refuse("cannot make a settings store at " + path + " (" + why + ")");
        files = look_at(path);  // the new store, or one another process made first
    }
    if (std::string problem = refusal(files, mode); !problem.empty()) return refuse(problem);
    if (files.main == Main::damaged && mode == OpenMode::read)
        return refuse(path + " is damaged (its header is not an SQLite header); left it untouched");

    // A store that reading opens, and a database without the game's mark, are looked into in a
    // copy in memory: SQLite never opens their files.
    std::optional<std::vector<unsigned char>> image;
    if (files.main == Main::sqlite && (mode == OpenMode::read || files.application_id == 0)) {
        std::string why;
        image = read_database(files, lock_wait_seconds, why);
        if (!image) return refuse("cannot read " + path + " (" + why + "); left it untouched");
        const Attempt judged = open_image(*image, mode);
        if (judged.outcome == Attempt::Outcome::ok && mode == OpenMode::read) {
            path_ = path;
            return OpenResult::opened;
        }
        close();
        if (judged.outcome == Attempt::Outcome::foreign) return refuse(foreign(path, judged.why));
        if (judged.outcome == Attempt::Outcome::failed)
            return refuse("cannot read " + path + " (" + judged.why + "); left it untouched");
        if (judged.outcome == Attempt::Outcome::damaged &&
            (mode == OpenMode::read || !(judged.made_by_game || is_default_store(path))))
            return refuse(path + " is damaged (" + judged.why + "); left it untouched" +
                          (mode == OpenMode::read ? "" : ": it is not a store the game made"));
    }
    if (mode == OpenMode::read) {  // an empty file: an empty store
        open_memory(nullptr, OpenMode::read);
        path_ = path;
        return OpenResult::opened;
    }
    return open_for_writing(files, image);
}

OpenResult SettingsStore::open_for_writing(const StoreFiles& files,
                                           std::optional<std::vector<unsigned char>>& image) {
    const std::string& path = files.path;
    if (std::string why = unwritable(files); !why.empty())
        return refuse_keeping(files, image, "cannot write " + path + " (" + why + ")");
    Attempt attempt = files.main == Main::damaged
                          ? Attempt{Attempt::Outcome::damaged, "its header is not an SQLite header"}
                          : open_file(files.real_path);
    switch (attempt.outcome) {
        case Attempt::Outcome::ok:
            path_ = path;
            return OpenResult::opened;
        case Attempt::Outcome::foreign:
            return refuse(foreign(path, attempt.why));
        case Attempt::Outcome::failed:
            return refuse_keeping(files, image, "cannot write " + path + " (" + attempt.why + ")");
        case Attempt::Outcome::damaged:
            break;
    }
    // Damaged. Only the game's own store is ever moved, and only by a command that writes.
    const bool ours = files.application_id == store_application_id || attempt.made_by_game ||
                      is_default_store(path);
    if (!ours)
        return refuse(path + " is damaged (" + attempt.why +
                      "); left it untouched: it is not a store the game made");
    std::string why;
    const std::string target = move_aside(files.real_path, why);
    if (target.empty()) return refuse(path + " is damaged (" + attempt.why + ") and " + why);
    log::error("settings store: " + path + " is damaged (" + attempt.why + "); moved it to " +
               target + " and started a fresh store");
    if (make_store(files.real_path, fresh_image(), why) == Made::failed)
        return refuse("cannot make a fresh store at " + path + " (" + why + ")");
    attempt = open_file(files.real_path);
    if (attempt.outcome != Attempt::Outcome::ok)
        return refuse("cannot use a fresh store at " + path + " (" + attempt.why + ")");
    path_ = path;
    return OpenResult::opened;
}

OpenResult SettingsStore::refuse(const std::string& problem) {
    log::error("settings store: " + problem + "; using an in-memory store, nothing will be kept");
    close();
    open_memory(nullptr, OpenMode::write);
    return OpenResult::unusable;
}

// A store of the game's that cannot be written: the game goes on in memory, from the keys it holds.
OpenResult SettingsStore::refuse_keeping(const StoreFiles& files,
                                         std::optional<std::vector<unsigned char>>& image,
                                         const std::string& problem) {
    close();
    if (files.main != Main::sqlite) return refuse(problem);  // no keys to keep
    std::string why;
    if (!image) image = read_database(files, lock_wait_seconds, why);
    if (!image || open_image(*image, OpenMode::write).outcome != Attempt::Outcome::ok)
        return refuse(problem);
    log::error("settings store: " + problem +
               "; using a copy of its keys in memory, nothing will be kept");
    return OpenResult::unusable;
}

// The store's file, opened by SQLite for reading and writing: checked, set up, its statements
// ready. A file the game has just made, or one whose header and kind have passed.
SettingsStore::Attempt SettingsStore::open_file(const std::string& file) {
    int rc =
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db_, 2000);
    // Until the file has passed, closing must not checkpoint a log that was there before: that
    // would write into a damaged file and delete its -wal, which is to be left or moved aside
    // untouched. A log that SQLite made just now is empty, and closing removes it again.
    std::error_code ec;
    const bool had_log = fs::exists(file + "-wal", ec);
    if (rc == SQLITE_OK && had_log)
        rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Attempt attempt;
    if (rc != SQLITE_OK) {
        attempt = {Attempt::Outcome::failed, failure_reason(db_, rc)};
    } else if (sqlite3_db_readonly(db_, "main") == 1) {
        attempt = {Attempt::Outcome::failed, "it is read-only"};
    } else {
        attempt = check_database();
        if (attempt.outcome == Attempt::Outcome::ok) {
            rc = set_up_for_writing(file);
            if (rc == SQLITE_OK && !prepare_statements(OpenMode::write)) rc = sqlite3_errcode(db_);
            if (rc != SQLITE_OK) attempt = {Attempt::Outcome::failed, failure_reason(db_, rc)};
        }
    }
    if (attempt.outcome == Attempt::Outcome::ok &&
        (!had_log ||
         sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr) == SQLITE_OK)) {
        file_ = file;
        return attempt;
    }
    close();
    return attempt;
}

// A copy of the database in memory, checked as a file would be; for reading it is then the store.
SettingsStore::Attempt SettingsStore::open_image(const std::vector<unsigned char>& image,
                                                 OpenMode mode) {
    if (!open_memory(&image, mode)) return {Attempt::Outcome::failed, "out of memory"};
    const std::uint32_t id = application_id_of(image);
    if (id != 0 && id != store_application_id)  // marked by another program in its log
        return {Attempt::Outcome::foreign, "application id " + hex_id(id)};
    Attempt attempt = image.empty() ? Attempt{} : check_database();
    if (attempt.outcome == Attempt::Outcome::ok &&
        (exec(db_, std::string("CREATE TABLE IF NOT EXISTS ") + table_definition) != SQLITE_OK ||
         !prepare_statements(mode)))
        attempt = {Attempt::Outcome::failed, sqlite3_errmsg(db_)};
    return attempt;
}

// The checks of an open database, file or copy: the caller closes on any failure.
SettingsStore::Attempt SettingsStore::check_database() {
    using Outcome = Attempt::Outcome;
    const auto failed = [&](int rc) {
        const int primary = rc & 0xff;
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
            return Attempt{Outcome::damaged, sqlite3_errmsg(db_)};
        return Attempt{Outcome::failed, failure_reason(db_, rc)};
    };
    // Whose the database is first: another program's large database is refused without a full
    // check of it.
    std::string objects, prefs;
    int rc = query_text(db_, "SELECT count(*) FROM sqlite_schema", objects);
    if (rc == SQLITE_OK)
        rc = query_text(db_, "SELECT count(*) FROM sqlite_schema WHERE name = 'prefs'", prefs);
    if (rc != SQLITE_OK) return failed(rc);
    const bool has_table = prefs != "0";
    if (!has_table && objects != "0") return Attempt{Outcome::foreign, "it has no prefs table"};
    // integrity_check, not quick_check: only the full check finds keys stored out of order, which
    // `list` would show and a lookup would miss. A store of a hundred keys checks in well under a
    // millisecond.
    std::string check;
    rc = query_text(db_, "PRAGMA integrity_check(1)", check);
    if (rc != SQLITE_OK) return failed(rc);
    if (check != "ok") {
        std::string schema;
        query_text(db_, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'",
                   schema);
        return Attempt{Outcome::damaged, "integrity check: " + check,
                       schema == std::string("CREATE TABLE ") + table_definition};
    }
    // A table of the same name with other columns: looked at before anything is written.
    if (has_table && !prepare_statements(OpenMode::read))
        return Attempt{Outcome::foreign, "its prefs table is not a settings table"};
    return {};
}

// The table and the game's mark, written in one transaction before the file is switched to WAL,
// so that a file the game set up always says whose it is. The mark is written on every opening:
// a store that cannot be written (a full disk) is found at once, not at the first key. Returns
// SQLite's result; a lost race for the journal mode is retried like a lock.
int SettingsStore::set_up_for_writing(const std::string& path) {
    int rc = exec(db_, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return rc;
    rc = exec(db_, std::string("CREATE TABLE IF NOT EXISTS ") + table_definition);
    if (rc == SQLITE_OK)
        rc = exec(db_, "PRAGMA application_id = " + std::to_string(store_application_id));
    if (rc == SQLITE_OK) rc = exec(db_, "COMMIT");
    if (rc != SQLITE_OK) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }
    std::string mode;
    rc = query_text(db_, "PRAGMA journal_mode = WAL", mode);
    if (rc != SQLITE_OK) return rc;
    if (mode != "wal") log::error("settings store: " + path + " is not in WAL mode (" + mode + ")");
    // In WAL mode NORMAL loses nothing committed when the process dies; flush() covers power loss.
    return exec(db_, "PRAGMA synchronous = NORMAL");
}

// An in-memory database: empty with the prefs table, or a copy of a store's bytes. Reading
// prepares only the reading statements, so that a write is refused.
bool SettingsStore::open_memory(const std::vector<unsigned char>* image, OpenMode mode) {
    if (sqlite3_open(":memory:", &db_) == SQLITE_OK) {
        if (!image || image->empty())
            return exec(db_, std::string("CREATE TABLE ") + table_definition) == SQLITE_OK &&
                   prepare_statements(mode);
        auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(image->size()));
        if (bytes) {
            std::memcpy(bytes, image->data(), image->size());
            const auto size = static_cast<sqlite3_int64>(image->size());
            // SQLite frees the copy when it closes, or at once if it cannot use it.
            if (sqlite3_deserialize(
                    db_, "main", bytes, size, size,
                    SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) == SQLITE_OK)
                return true;
        }
    }
    log::error("settings store: cannot create an in-memory store; settings are not kept");
    close();
    return false;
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
    file_.clear();
    write_failure_.clear();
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
    const int rc = first_step(statement);
    if (rc == SQLITE_DONE) {
        store_committed();
        return true;
    }
    const std::string why = failure_reason(db_, rc);
    if (write_failure_.empty()) write_failure_ = why;
    log::error("settings store: cannot write \"" + std::string(key) + "\": " + why);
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
    if (file_.empty()) return true;  // in memory: there is no disk to reach
    const int rc =
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc == SQLITE_BUSY) {
        fsync_path(file_ + "-wal", false);
    } else if (rc != SQLITE_OK) {
        log::error("settings store: cannot flush " + path_ + ": " + failure_reason(db_, rc));
        return false;
    }
    fsync_path(parent_directory(file_), true);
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
