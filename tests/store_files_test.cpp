// The settings store beside other programs' files, as the commands meet it: a file that is not the
// game's is left byte for byte as it was, with the -wal, -shm and -journal beside it, by every
// command; commands that only read change nothing, on the game's own store too; a store named with
// --store that cannot be written fails the command, with the reason.
#include <gmock/gmock.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/settings_store.h"
#include "platform/log.h"
#include "process_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using pt::engine::SettingsStore;
using pt::testing::Outcome;
using pt::testing::TempDir;
using ::testing::HasSubstr;

using Args = std::vector<std::string>;

std::string joined(const Args& args) {
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
    return text;
}

// What stands at one name in a folder: its kind, and a file's bytes or a link's target.
struct Entry {
    std::string kind, content;
    bool operator==(const Entry&) const = default;
};

// Failures show a file's size and first bytes rather than the whole of it.
void PrintTo(const Entry& e, std::ostream* out) {
    *out << e.kind;
    if (e.kind == "file")
        *out << " of " << e.content.size() << " bytes beginning \"" << e.content.substr(0, 16)
             << "\"";
    else if (!e.content.empty())
        *out << " to " << e.content;
}

// Every entry under a folder by name: what "left as it was" compares. A FIFO is never opened.
std::map<std::string, Entry> folder_state(const fs::path& folder) {
    std::map<std::string, Entry> out;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
        Entry& entry = out[fs::relative(it->path(), folder).string()];
        switch (it->symlink_status().type()) {
            case fs::file_type::symlink:
                entry = {"link", fs::read_symlink(it->path()).string()};
                break;
            case fs::file_type::directory:
                entry = {"folder", ""};
                break;
            case fs::file_type::regular:
                entry = {"file", pt::testing::read_file(it->path())};
                break;
            case fs::file_type::fifo:
                entry = {"FIFO", ""};
                break;
            default:
                entry = {"something else", ""};
        }
    }
    return out;
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs `work` in a child process that then ends at once, closing nothing, as a program that is
// killed does: the log, index and journal of its database stay as they were at that moment.
void in_a_program_that_dies(const std::function<void()>& work) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program itself failed";
}

// In the child: SQL that must work, or the child fails.
sqlite3* database(const fs::path& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) _exit(3);
    return db;
}
void run_sql(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) _exit(4);
}

constexpr const char* notes = "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('cat')";

// Another program's notes in WAL mode. Hot: the program died before its log was checkpointed.
void foreign_wal_database(const fs::path& path, bool hot) {
    in_a_program_that_dies([&] {
        sqlite3* db = database(path);
        run_sql(db, "PRAGMA journal_mode = WAL");
        run_sql(db, notes);
        if (!hot) sqlite3_close(db);  // checkpoints, and removes the log and index
    });
    ASSERT_EQ(fs::exists(path.string() + "-wal"), hot);
}

// Another program's notes in rollback mode. Hot: it died in a transaction that had already
// written pages into the file, leaving the journal that undoes them.
void foreign_rollback_database(const fs::path& path, bool hot) {
    in_a_program_that_dies([&] {
        sqlite3* db = database(path);
        run_sql(db, notes);
        if (!hot) {
            sqlite3_close(db);
            return;
        }
        run_sql(db,
                "PRAGMA cache_size = 2; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                "SELECT i + 1 FROM n WHERE i < 300) INSERT INTO notes SELECT hex(randomblob(500)) "
                "FROM n");
    });
    if (hot) {
        ASSERT_TRUE(fs::exists(path.string() + "-journal"));
        ASSERT_GT(fs::file_size(path), 100000u);  // what rolling back would cut away
    }
}

class StoreFilesTest : public ::testing::Test {
  protected:
    StoreFilesTest() {
        // The player's default store, should anything reach for it, is in the test's folder.
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
        setenv("XDG_DATA_HOME", (dir_.path() / "xdg").c_str(), 1);
        fs::create_directory(folder_);
    }
    ~StoreFilesTest() override {
        saved_ ? setenv("XDG_DATA_HOME", saved_->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    }

    Outcome pawtown(Args args) {
        args.insert(args.begin(), PAWTOWN_EXE);
        return pt::testing::run_process(std::move(args), dir_.path(), {}, 60);
    }
    // A content folder of one quiet scene, and a scenario of one frame.
    std::string content() const {
        dir_.write("content/flows/level.json",
                   R"({"scenes": [{"name": "Yard", "file": "scenes/yard.json"}]})");
        dir_.write("content/scenes/yard.json", R"({"objects": [{"name": "Kennel"}]})");
        return (dir_.path() / "content").string();
    }
    std::string script() const { return dir_.write("one.scn", "frames 1\n"); }

    // Every command that opens a store, on `store`.
    std::vector<Args> every_command(const std::string& store) const {
        const std::vector<Args> writing = writing_commands(store);
        std::vector<Args> all = {{"prefs", "--store", store, "list"},
                                 {"prefs", "--store", store, "get", "Coins"},
                                 {"prefs", "--store", store, "delete", "Coins"}};
        all.insert(all.end(), writing.begin(), writing.end());
        return all;
    }
    // The commands that write to a store, or play on it.
    std::vector<Args> writing_commands(const std::string& store) const {
        const std::string c = content();
        return {{"prefs", "--store", store, "set", "Coins", "int", "5"},
                {"run", "--seconds", "0", "--store", store, "--content", c},
                {"scenario", "--store", store, "--content", c, script()},
                {"play", "--frames", "1", "--store", store, "--content", c},
                {"autopilot", "--levels", "0", "--quests", "0", "--store", store}};
    }

    TempDir dir_;
    const fs::path folder_ = dir_.path() / "saves";
    const std::string store_ = (folder_ / "settings.db").string();
    std::optional<std::string> saved_;
};

TEST_F(StoreFilesTest, AnotherProgramsDatabaseIsLeftByteForByteByEveryCommand) {
    struct Layout {
        const char* name;
        std::function<void(const fs::path& folder)> make;  // makes folder/settings.db
    };
    const Layout layouts[] = {
        {"a link to another program's WAL database with a hot log",
         [](const fs::path& f) {
             fs::create_directory(f / "notes");
             foreign_wal_database(f / "notes" / "notes.db", true);
             fs::create_symlink("notes/notes.db", f / "settings.db");
         }},
        {"another program's rollback database with a hot journal",
         [](const fs::path& f) { foreign_rollback_database(f / "settings.db", true); }},
        {"a link to another program's rollback database with a hot journal",
         [](const fs::path& f) {
             foreign_rollback_database(f / "notes.db", true);
             fs::create_symlink(f / "notes.db", f / "settings.db");
         }},
        {"another program's WAL database with a hot log",
         [](const fs::path& f) { foreign_wal_database(f / "settings.db", true); }},
        {"a junk log beside another program's database",
         [](const fs::path& f) {
             foreign_rollback_database(f / "settings.db", false);
             write_bytes(f / "settings.db-wal", std::string(5000, 'j'));
         }},
        {"a junk index beside another program's WAL database",
         [](const fs::path& f) {
             foreign_wal_database(f / "settings.db", false);
             write_bytes(f / "settings.db-shm", std::string(32768, 'j'));
         }},
    };
    for (const Layout& layout : layouts) {
        for (const Args& command : every_command(store_)) {
            SCOPED_TRACE(std::string(layout.name) + ": " + joined(command));
            fs::remove_all(folder_);
            fs::create_directory(folder_);
            layout.make(folder_);
            const auto before = folder_state(folder_);

            const Outcome run = pawtown(command);
            EXPECT_EQ(run.code, 1);
            EXPECT_THAT(run.err, HasSubstr("settings store: " + store_));
            EXPECT_THAT(run.err, HasSubstr("left it untouched"));
            EXPECT_EQ(folder_state(folder_), before);
        }
    }
}

// A store of the game's with two keys, closed as the game closes it.
void game_store(const std::string& path) {
    SettingsStore store;
    ASSERT_TRUE(store.open(path));
    ASSERT_TRUE(store.set_int("Coins", 5) && store.set_float("Vol", 0.5f));
}

// A store the game was using when it was killed: the keys are in its log and index.
void killed_game_store(const std::string& path) {
    in_a_program_that_dies([&] {
        SettingsStore store;
        if (!store.open(path) || !store.set_int("Coins", 5) || !store.set_float("Vol", 0.5f))
            _exit(5);
        _exit(0);  // before the store is closed
    });
    ASSERT_GT(fs::file_size(path + "-wal"), 0u);
}

// The same from a build that set its mark after the table, so the mark is only in the log.
void killed_older_game_store(const std::string& path) {
    in_a_program_that_dies([&] {
        sqlite3* db = database(path);
        run_sql(db, "PRAGMA journal_mode = WAL");
        run_sql(db,
                "CREATE TABLE prefs (key TEXT NOT NULL PRIMARY KEY COLLATE BINARY, type TEXT NOT "
                "NULL CHECK (type IN ('int', 'float')), value) WITHOUT ROWID");
        run_sql(db, "PRAGMA application_id = 1346459476");
        run_sql(db, "INSERT INTO prefs VALUES ('Coins', 'int', 5), ('Vol', 'float', 0.5)");
    });
    ASSERT_GT(fs::file_size(path + "-wal"), 0u);
}

TEST_F(StoreFilesTest, ReadingTheGamesOwnStoreChangesNothingAndNeverWaits) {
    struct Layout {
        const char* name;
        std::function<void(const std::string& store, const fs::path& folder)> make;
        const char* refused;  // what reading says instead of listing, if it cannot
    };
    const Layout layouts[] = {
        {"closed", [](const std::string& s, const fs::path&) { game_store(s); }, nullptr},
        {"killed while playing",
         [](const std::string& s, const fs::path&) { killed_game_store(s); }, nullptr},
        {"killed, made by an older build",
         [](const std::string& s, const fs::path&) { killed_older_game_store(s); }, nullptr},
        {"read-only",
         [](const std::string& s, const fs::path& folder) {
             killed_game_store(s);
             for (const char* suffix : {"", "-wal", "-shm"})
                 fs::permissions(s + suffix, fs::perms::owner_read | fs::perms::group_read);
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
         },
         nullptr},
        {"its log a FIFO",
         [](const std::string& s, const fs::path&) {
             game_store(s);
             ASSERT_EQ(mkfifo((s + "-wal").c_str(), 0600), 0);
         },
         "-wal is a FIFO, not a file SQLite can use; left it untouched"},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        fs::permissions(folder_, fs::perms::owner_all);
        fs::remove_all(folder_);
        fs::create_directory(folder_);
        layout.make(store_, folder_);
        const auto before = folder_state(folder_);

        const Outcome list = pawtown({"prefs", "--store", store_, "list"});
        const Outcome get = pawtown({"prefs", "--store", store_, "get", "Vol"});
        EXPECT_FALSE(list.timed_out || get.timed_out);
        if (layout.refused) {
            EXPECT_EQ(list.code, 1);
            EXPECT_THAT(list.err, HasSubstr(layout.refused));
            EXPECT_EQ(get.code, 1);
        } else {
            EXPECT_EQ(list.code, 0) << list.err;
            EXPECT_EQ(list.out, "Coins int 5\nVol float 0.5\n");
            EXPECT_EQ(get.out, "0.5\n");
            EXPECT_EQ(list.err + get.err, "");
        }
        EXPECT_EQ(folder_state(folder_), before);
    }
    fs::permissions(folder_, fs::perms::owner_all);
}

// A small disk of its own (tmpfs) mounted on a folder while it lives. Only root may mount one:
// mounted() says whether it is there, why() why not.
class SmallDisk {
  public:
    explicit SmallDisk(const fs::path& at) : at_(at) {
        fs::create_directories(at);
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    bool make_read_only() {
        return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                       nullptr) == 0;
    }
    // Writes a file until the disk is full.
    void fill() {
        std::FILE* file = std::fopen((at_ / "filler").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size() &&
               std::fflush(file) == 0) {
        }
        std::fclose(file);
    }

  private:
    fs::path at_;
    bool mounted_ = false;
    std::string why_;
};

TEST_F(StoreFilesTest, ANamedStoreThatCannotBeWrittenFailsEveryCommandWithTheReason) {
    struct Layout {
        const char* name;
        // Makes the store at folder/settings.db; the reason a command must give, or "" to skip.
        std::function<std::string(const fs::path& folder, std::optional<SmallDisk>& disk)> make;
    };
    const Layout layouts[] = {
        {"its -shm a folder",
         [](const fs::path& f, std::optional<SmallDisk>&) {
             game_store((f / "settings.db").string());
             fs::create_directory(f / "settings.db-shm");
             return std::string("-shm is a folder, not a file SQLite can use");
         }},
        {"its -wal a FIFO",
         [](const fs::path& f, std::optional<SmallDisk>&) {
             game_store((f / "settings.db").string());
             mkfifo((f / "settings.db-wal").c_str(), 0600);
             return std::string("-wal is a FIFO, not a file SQLite can use");
         }},
        {"read-only",
         [](const fs::path& f, std::optional<SmallDisk>& disk) {
             if (geteuid() != 0) {  // a file and folder without write permission stop anyone else
                 game_store((f / "settings.db").string());
                 fs::permissions(f / "settings.db", fs::perms::owner_read);
                 fs::permissions(f, fs::perms::owner_read | fs::perms::owner_exec);
                 return std::string("(permission denied)");
             }
             disk.emplace(f);  // root writes anything a file system lets it
             if (!disk->mounted()) return std::string();
             game_store((f / "settings.db").string());
             return std::string(disk->make_read_only() ? "(read-only file system)" : "");
         }},
    };
    int made = 0;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const fs::path folder = dir_.path() / ("case" + std::to_string(++made));
        fs::create_directory(folder);
        std::optional<SmallDisk> disk;
        const std::string reason = layout.make(folder, disk);
        if (reason.empty()) {
            std::cout << "[  SKIPPED ] " << layout.name << ": cannot mount a small disk ("
                      << disk->why() << "), which root needs for a read-only store\n";
            continue;
        }
        const std::string store = (folder / "settings.db").string();
        const auto before = folder_state(folder);
        for (const Args& command : writing_commands(store)) {
            SCOPED_TRACE(joined(command));
            const Outcome run = pawtown(command);
            EXPECT_FALSE(run.timed_out);
            EXPECT_EQ(run.code, 1);
            EXPECT_THAT(run.err, HasSubstr(store));
            EXPECT_THAT(run.err, HasSubstr(reason));
            EXPECT_EQ(folder_state(folder), before);
        }
        std::error_code ignored;  // so that the folder can be removed (a mount is not changed)
        fs::permissions(folder, fs::perms::owner_all, ignored);
    }
}

TEST_F(StoreFilesTest, OnAFullDiskCommandsSayDiskFullAndLeaveNoFileBehind) {
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "a store on a full disk" : "a store to be made on a full disk");
        const fs::path folder = dir_.path() / (existing ? "existing" : "new");
        SmallDisk disk(folder);
        if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small disk for it: " << disk.why();
        const std::string store = (folder / "settings.db").string();
        if (existing) game_store(store);
        disk.fill();
        const auto before = folder_state(folder);
        for (const Args& command : writing_commands(store)) {
            SCOPED_TRACE(joined(command));
            const Outcome run = pawtown(command);
            EXPECT_EQ(run.code, 1);
            EXPECT_THAT(run.err, HasSubstr(store + " (disk full)"));
            EXPECT_THAT(run.err, ::testing::Not(HasSubstr("I/O")));
            EXPECT_EQ(folder_state(folder), before);
        }
    }
}

// The disk filling up while the game plays: the write that does not fit says so, and what was
// written before it is kept.
TEST_F(StoreFilesTest, AWriteThatDoesNotFitSaysDiskFullAndKeepsWhatCameBefore) {
    SmallDisk disk(folder_);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small disk for it: " << disk.why();
    pt::log::clear();
    {
        SettingsStore store;
        ASSERT_TRUE(store.open(store_));
        ASSERT_TRUE(store.set_int("Coins", 5));
        disk.fill();
        bool written = true;
        for (int i = 0; i < 100 && written; ++i)
            written = store.set_int("Key" + std::to_string(i), i);
        EXPECT_FALSE(written);
        EXPECT_EQ(store.write_failure(), "disk full");
    }
    std::vector<std::string> errors;
    for (const auto& line : pt::log::lines())
        if (line.level == pt::log::Level::error) errors.push_back(line.text);
    ASSERT_FALSE(errors.empty());
    EXPECT_THAT(errors.front(), HasSubstr("\": disk full"));
    fs::remove(folder_ / "filler");
    SettingsStore store;
    ASSERT_TRUE(store.open(store_));
    EXPECT_EQ(store.get_int("Coins"), 5);
}

// Reading while the game plays on the same store: each copy is a whole store, however the log
// grows, is checkpointed into the database, cut or started over meanwhile.
TEST_F(StoreFilesTest, ReadingWhileTheGameWritesSeesEachWriteWholeAndInOrder) {
    game_store(store_);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        SettingsStore store;
        if (!store.open(store_)) _exit(1);
        for (int i = 1; i <= 4000; ++i) {
            // The key first, then the counter: a copy that shows the counter shows the key.
            if (!store.set_int("Key" + std::to_string(i % 50), i) || !store.set_int("Counter", i))
                _exit(2);
            // The log is cut after a flush, and starts over in place after the checkpoint SQLite
            // makes at a thousand pages, its old pages still behind the new ones.
            if (i % 700 == 0 && !store.flush()) _exit(3);
        }
        _exit(0);
    }
    pt::log::clear();
    int reads = 0, last = 0;
    for (int status = 0; waitpid(writer, &status, WNOHANG) == 0; ++reads) {
        SettingsStore store;
        ASSERT_EQ(store.open(store_, pt::engine::OpenMode::read), pt::engine::OpenResult::opened);
        const int counter = store.get_int("Counter");
        ASSERT_GE(counter, last);
        if (counter > 0) {
            ASSERT_EQ(store.get_int("Key" + std::to_string(counter % 50)), counter);
        }
        last = counter;
    }
    for (const auto& line : pt::log::lines()) ADD_FAILURE() << line.text;
    EXPECT_GT(reads, 10);
    EXPECT_GT(last, 0);
}

// A store of the game's that cannot be written: the game goes on with its keys, keeping nothing.
TEST_F(StoreFilesTest, AStoreThatCannotBeWrittenIsPlayedFromACopyOfItsKeys) {
    SmallDisk disk(folder_);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small disk for it: " << disk.why();
    game_store(store_);
    disk.fill();
    const auto before = folder_state(folder_);
    pt::log::clear();
    SettingsStore store;
    EXPECT_EQ(store.open(store_, pt::engine::OpenMode::write), pt::engine::OpenResult::unusable);
    EXPECT_EQ(store.get_int("Coins"), 5);
    EXPECT_TRUE(store.set_int("Coins", 6));  // in memory
    EXPECT_EQ(store.get_int("Coins"), 6);
    store.close();
    EXPECT_EQ(folder_state(folder_), before);
    ASSERT_EQ(pt::log::lines().size(), 1u);
    EXPECT_EQ(pt::log::lines()[0].text,
              "settings store: cannot write " + store_ +
                  " (disk full); using a copy of its keys in memory, nothing will be kept");
}

}  // namespace
