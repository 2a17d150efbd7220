/*
 * Checks a key-value store for ints and floats kept in an SQLite file, and the `pawtown prefs`
 * command that works on the same file. The fixture gives a test an empty temporary folder and a
 * store path inside it. The usual path is to write, close or kill the writer, open again, and
 * compare the values, the error log and the files on disk. Helpers build damaged or foreign files,
 * which open() must either move aside or refuse without touching them. The command tests reuse the
 * fixture but run the executable as a separate process, so values pass between calls through the
 * file.
 */
#include "engine/settings_store.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/log.h"
#include "platform/store.h"
#include "process_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using pt::engine::OpenMode;
using pt::engine::OpenResult;
using pt::engine::SettingsStore;
using pt::engine::ValueType;
using ::testing::HasSubstr;

using pt::testing::read_file;

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the bytes can be read back once this returns. The folder must already exist.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each test gets its own directory; the store file sits one level down so open() must create it.
class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pt::log::clear();
        // mkdtemp writes the real name over the X's in place, so the pattern has to be a string
        // that can be changed.
        std::string pattern = (fs::temp_directory_path() / "pawtown-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "data" / "settings.db").string();
    }
    void TearDown() override {
        pt::log::clear();
        // With an error_code, remove_all reports a failed clean-up there instead of throwing a
        // filesystem error out of TearDown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Gives the errors logged since the last clear(). The tests count them, so a test that loops
    // over cases clears the log before the open it checks.
    std::vector<std::string> error_lines() const {
        std::vector<std::string> out;
        for (const auto& line : pt::log::lines())
            if (line.level == pt::log::Level::error) out.push_back(line.text);
        return out;
    }

    // The files the corrupt-file path left beside the store.
    std::vector<std::string> moved_aside() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("settings.db.corrupt-")) out.push_back(name);
        }
        // A folder is listed in no fixed order. Sorting puts the bare name before the same name
        // with -shm or -wal added, so the first entry is the database itself.
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(SettingsStoreTest, IntsAndFloatsComeBackUnderCaseSensitiveKeysAfterReopening) {
    // The quotes and the SQL inside this key would break a statement made by pasting the key into
    // its text.
    const std::string tricky = "it's \"quoted\"'); DROP TABLE prefs; --";
    {
        // The inner scope destroys this store before the next one opens the path, so the values
        // below come from the file and not from memory.
        SettingsStore store;
        ASSERT_TRUE(store.open(path_));
        EXPECT_TRUE(store.set_int("Coins", 5));
        EXPECT_TRUE(store.set_int("coins", -7));
        EXPECT_TRUE(store.set_int("Max", INT_MAX));
        EXPECT_TRUE(store.set_int("Min", INT_MIN));
        EXPECT_TRUE(store.set_float("Vol", 0.1f));
        EXPECT_TRUE(store.set_float("vol", -3.5e-7f));
        EXPECT_TRUE(store.set_int(tricky, 9));
        EXPECT_TRUE(store.set_int("", 3));
    }
    SettingsStore store;
    ASSERT_TRUE(store.open(path_));
    EXPECT_EQ(store.get_int("Coins"), 5);
    EXPECT_EQ(store.get_int("coins"), -7);
    // COINS differs in case from both stored keys, so it counts as absent and the default 11 comes
    // back.
    EXPECT_EQ(store.get_int("COINS", 11), 11);
    EXPECT_EQ(store.get_int("Max"), INT_MAX);
    EXPECT_EQ(store.get_int("Min"), INT_MIN);
    EXPECT_EQ(store.get_float("Vol"), 0.1f);  // exact: a float survives the round trip bit for bit
    EXPECT_EQ(store.get_float("vol"), -3.5e-7f);
    EXPECT_EQ(store.get_int(tricky), 9);
    EXPECT_EQ(store.get_int(""), 3);

    // A key of the other type reads as the default, as an absent one does; a write replaces the
    // type.
    EXPECT_EQ(store.get_int("Vol", 42), 42);
    EXPECT_EQ(store.get_float("Coins", 2.5f), 2.5f);
    EXPECT_TRUE(store.has_key("Vol"));
    // An int written over a float leaves one entry, now an int: get_int gives 1 and get_float
    // falls back to its default, 9.
    EXPECT_TRUE(store.set_int("Vol", 1));
    EXPECT_EQ(store.get_int("Vol"), 1);
    EXPECT_EQ(store.get_float("Vol", 9.0f), 9.0f);

    std::vector<std::string> keys;
    for (const auto& entry : store.list()) keys.push_back(entry.key);
    // The order is by bytes: capitals come before small letters, so Vol precedes coins. Vol was
    // written twice but is listed once.
    const std::vector<std::string> sorted = {"",    "Coins", "Max",  "Min",
                                             "Vol", "coins", tricky, "vol"};
    EXPECT_EQ(keys, sorted);
    // Reading an absent key, or one of the other type, is normal use and must not be logged as an
    // error.
    EXPECT_TRUE(error_lines().empty());
}

TEST_F(SettingsStoreTest, AbsentKeysGiveTheDefaultTheReaderPasses) {
    SettingsStore store;
    ASSERT_TRUE(store.open(path_));
    EXPECT_FALSE(store.has_key("SelectedLevel"));
    EXPECT_EQ(store.get_int("SelectedLevel"), 0);
    EXPECT_EQ(store.get_int("SelectedLevel", 4), 4);
    EXPECT_EQ(store.get_float("Vol", 1.0f), 1.0f);
    EXPECT_EQ(store.get_float("Vol"), 0.0f);
    // A getter can only hand back a default, while find shows the absence itself.
    EXPECT_FALSE(store.find("Vol").has_value());
    EXPECT_TRUE(store.list().empty());
}

TEST_F(SettingsStoreTest, DeleteRemovesTheKeyAndDeletingAnAbsentKeyIsHarmless) {
    SettingsStore store;
    ASSERT_TRUE(store.open(path_));
    store.set_int("ScreenResolutionWidth", 1280);
    store.set_int("ScreenResolutionHeight", 720);
    EXPECT_TRUE(store.delete_key("ScreenResolutionWidth"));
    EXPECT_FALSE(store.has_key("ScreenResolutionWidth"));
    EXPECT_EQ(store.get_int("ScreenResolutionWidth", -1), -1);
    EXPECT_EQ(store.get_int("ScreenResolutionHeight"), 720);
    // This key was never set and the next one is already gone. True means that the key is not
    // there afterwards, not that it was there before.
    EXPECT_TRUE(store.delete_key("ScreenResolutionCounter"));
    EXPECT_TRUE(store.delete_key("ScreenResolutionWidth"));
    EXPECT_EQ(store.list().size(), 1u);
    EXPECT_TRUE(error_lines().empty());
}

TEST_F(SettingsStoreTest, FlushMovesEveryWriteIntoTheDatabaseFile) {
    SettingsStore store;
    ASSERT_TRUE(store.open(path_));
    store.set_int("TotalCoinsEarned", 250);
    EXPECT_GT(fs::file_size(path_ + "-wal"), 0u);  // committed, in the write-ahead log
    // An ordinary SQLite checkpoint copies the log into the main file but leaves the log at its
    // old size. Expecting a size of 0 means flush must also cut it short.
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(fs::file_size(path_ + "-wal"), 0u);  // checkpointed into the synced main file
    EXPECT_EQ(store.get_int("TotalCoinsEarned"), 250);
}

TEST_F(SettingsStoreTest, AWriteThatReturnedSurvivesAKilledProcess) {
    // The pipe tells the parent that both writes have returned. Without it the kill could land
    // before they did.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        SettingsStore store;
        const bool ok = store.open(path_) && store.set_int("QuestCompleted", 7) &&
                        store.set_float("SFXVol", 0.75f);
        // A failure is sent as well, so the parent gets an answer at once instead of waiting on a
        // child that sleeps forever.
        const char signal = ok ? '1' : '0';
        // _exit leaves without running the exit handlers and static destructors that the child
        // copied from the test process.
        if (write(ready[1], &signal, 1) != 1) _exit(1);
        for (;;) pause();  // no flush, no close: the parent kills us here
    }
    // The parent gives up its own writing end, so if the child dies early the read returns 0
    // instead of blocking.
    close(ready[1]);
    char signal = 0;
    const ssize_t got = read(ready[0], &signal, 1);
    close(ready[0]);
    // SIGKILL cannot be caught, so the child's store gets no chance to close or tidy up.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // These checks wait until the child has been killed and reaped, since an ASSERT returns at
    // once and would leave it running.
    ASSERT_EQ(got, 1);
    ASSERT_EQ(signal, '1');
    // A child that had exited by itself would prove nothing about a kill, so the cause of death is
    // checked too.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_GT(fs::file_size(path_ + "-wal"), 0u);  // the writes were never checkpointed

    SettingsStore store;
    // Opening the file again must bring back the writes that so far exist only in the log.
    ASSERT_TRUE(store.open(path_));
    EXPECT_EQ(store.get_int("QuestCompleted"), 7);
    EXPECT_EQ(store.get_float("SFXVol"), 0.75f);
    EXPECT_TRUE(error_lines().empty());
}

// A store with enough keys to fill several pages, then one leaf page overwritten: reading most
// keys would still work, only a full check finds it.
std::string damaged_page(const std::string& path) {
    {
        SettingsStore store;
        store.open(path);
        for (int i = 0; i < 2000; ++i) store.set_int("char_unlock" + std::to_string(i), i);
    }  // closing checkpoints everything into the main file
    std::string bytes = read_file(path);
    // With SQLite's usual pages of 4096 bytes this is the fourth page, bytes 12288 to 16383. The
    // first page stays whole, so the file still looks like a database of the game.
    for (std::size_t i = 3 * 4096; i < 4 * 4096 && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xA5);
    return bytes;
}

// Two keys of one length swapped in place: every page is sound, but the table is out of order,
// so `list` shows a key that a lookup misses. quick_check passes such a file.
std::string keys_out_of_order(const std::string& path) {
    {
        SettingsStore store;
        store.open(path);
        for (const char* key : {"Apple", "Berry", "Cherry"}) store.set_int(key, 1);
    }
    std::string bytes = read_file(path);
    // Both places are found before either is changed: after the first replacement, a search for
    // Berry could find the word just written over Apple. Cherry has another length and stays as it
    // is.
    const std::size_t apple = bytes.find("Apple"), berry = bytes.find("Berry");
    bytes.replace(apple, 5, "Berry");
    bytes.replace(berry, 5, "Apple");
    return bytes;
}

// The path is not needed, but the parameter gives this function the same signature as the other
// builders, so the table of cases can hold all three.
std::string header_then_garbage(const std::string&) {
    // The explicit length of 16 keeps the zero byte that ends SQLite's magic text; built from the
    // plain literal, the string would stop before it. The result is 4016 bytes, less than one page
    // of 4096.
    return std::string("SQLite format 3\0", 16) + std::string(4000, '\x7f');
}

// A database made by the sqlite3 library itself, with the given statements.
std::string sqlite_database(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    // The connection is closed before the file is read. Some callers want only the file left at
    // the path and ignore the returned bytes.
    sqlite3_close(db);
    return read_file(path);
}

// Every file and folder under a folder, with the bytes of each file: what "untouched" compares.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // A pipe must not be opened here, since reading it would wait for a writer. It gets a
        // marker instead, as a folder does, so its presence is still compared.
        out[name] = entry.is_regular_file() ? read_file(entry.path()) : "<not a file>";
    }
    return out;
}

// Points the player's default store into the test's folder while it lives.
class DefaultStoreIn {
  public:
    explicit DefaultStoreIn(const fs::path& folder) {
        // The value is copied because setenv may make the pointer from getenv invalid. The
        // optional keeps a variable that was unset apart from one that was set to nothing.
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~DefaultStoreIn() {
        saved_ ? setenv("XDG_DATA_HOME", saved_->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    }

  private:
    std::optional<std::string> saved_;
};

TEST_F(SettingsStoreTest, ADamagedStoreOfTheGameIsMovedAsideAndAFreshStoreIsUsed) {
    struct Case {
        const char* name;
        std::string (*bytes)(const std::string& path);
        bool at_default_path;  // made by the game, or at the game's own default path
    };
    // The first two files are made by the store itself and then damaged. The third carries no sign
    // of the game, so its place at the default path decides: the same bytes at another path are
    // refused in the next test.
    const Case cases[] = {
        {"damaged page", damaged_page, false},
        {"keys out of order", keys_out_of_order, false},
        {"sqlite header, garbage after, as the default store", header_then_garbage, true},
    };
    // This must be in place before default_path() is asked, or the case at the default path would
    // work on the player's real store.
    const DefaultStoreIn default_store(dir_ / "xdg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        path_ = c.at_default_path ? pt::prefs::default_path()
                                  : (dir_ / "data" / "settings.db").string();
        std::error_code ignored;
        fs::remove_all(fs::path(path_).parent_path(), ignored);
        fs::create_directories(fs::path(path_).parent_path());
        // The builder works under another name, so a store it opens leaves no log or lock files
        // beside path_.
        const std::string bytes = c.bytes(path_ + ".tmp");
        fs::remove(path_ + ".tmp", ignored);
        write_file(path_, bytes);
        // A log left in place would sit beside the fresh store and look like its own, so it has to
        // move along with the database.
        write_file(path_ + "-wal", "stale log");
        // Clearing here leaves in the log only what the open below reports.
        pt::log::clear();

        SettingsStore store;
        EXPECT_TRUE(store.open(path_));
        EXPECT_EQ(store.path(), path_);

        // The file and its -wal, paired under one new name, untouched.
        const auto moved = moved_aside();
        ASSERT_FALSE(moved.empty());
        const fs::path target = fs::path(path_).parent_path() / moved[0];
        EXPECT_EQ(read_file(target), bytes);
        EXPECT_EQ(read_file(target.string() + "-wal"), "stale log");
        // A -shm file may come along but need not. Nothing else may carry the corrupt mark.
        for (const auto& name : moved)
            EXPECT_TRUE(name == moved[0] || name == moved[0] + "-wal" || name == moved[0] + "-shm")
                << name;
        const auto errors = error_lines();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(path_ + " is damaged"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("moved it to " + target.string()), std::string::npos) << errors[0];

        EXPECT_TRUE(store.list().empty());
        EXPECT_TRUE(store.set_int("TotalCoinsEarned", 30));
        // Closing and opening again shows that the fresh store is a real file and not the fallback
        // in memory.
        store.close();
        ASSERT_TRUE(store.open(path_));
        EXPECT_EQ(store.get_int("TotalCoinsEarned"), 30);
        EXPECT_EQ(error_lines().size(), 1u);  // the fresh store opens without complaint
    }
}

TEST_F(SettingsStoreTest, WhatIsNotTheGamesStoreIsRefusedAndLeftUntouched) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        // This text follows the path directly in the message, which is why the case of the lone
        // log begins with \"-wal\".
        const char* says;
        bool when_reading = true;
    };
    const Case cases[] = {
        {"a directory", [](const std::string& p) { fs::create_directories(p + "/inside"); },
         " is a directory, not a settings store"},
        {"a text file", [](const std::string& p) { write_file(p, "shopping list\n"); },
         " is not a settings store (not an SQLite database)"},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         " is not a regular file"},
        {"a damaged SQLite file the game did not make",
         [](const std::string& p) { write_file(p, header_then_garbage(p)); }, " is damaged"},
        {"another program's database",
         [](const std::string& p) { sqlite_database(p, "CREATE TABLE notes (body TEXT)"); },
         " is an SQLite database of another program (it has no prefs table)"},
        {"another program's application id",
         [](const std::string& p) { sqlite_database(p, "PRAGMA application_id = 7"); },
         " is an SQLite database of another program (application id 0x00000007)"},
        {"a prefs table of another shape",
         [](const std::string& p) { sqlite_database(p, "CREATE TABLE prefs (name, amount)"); },
         " is an SQLite database of another program (its prefs table is not a settings table)"},
        // SQLite would replay such a log into a new store, or delete it beside an empty file.
        {"a log without its database", [](const std::string& p) { write_file(p + "-wal", "log"); },
         "-wal is there without its database", false},  // reading finds no store, as it is
        {"an empty file with a journal",
         [](const std::string& p) {
             write_file(p, "");
             write_file(p + "-journal", "journal");
         },
         " is empty, with "},
    };
    const fs::path folder = fs::path(path_).parent_path();
    for (const Case& c : cases) {
        // Both modes must refuse the same file. The folder is rebuilt for each, so the second run
        // does not depend on what the first one left.
        for (const OpenMode mode : {OpenMode::write, OpenMode::read}) {
            if (mode == OpenMode::read && !c.when_reading) continue;
            SCOPED_TRACE(std::string(c.name) + (mode == OpenMode::read ? ", reading" : ""));
            std::error_code ignored;
            fs::remove_all(folder, ignored);
            fs::create_directories(folder);
            c.make(path_);
            // Taken after the file is made and before the open, so any file that open() adds,
            // moves or changes shows up as a difference.
            const auto before = snapshot(folder);
            pt::log::clear();

            SettingsStore store;
            // For the pipe it also matters that open() returns at all, since a plain open for
            // reading would wait for a writer.
            EXPECT_EQ(store.open(path_, mode), OpenResult::unusable);
            EXPECT_EQ(snapshot(folder), before);
            const auto errors = error_lines();
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_THAT(errors[0], HasSubstr(path_ + c.says));
            EXPECT_THAT(errors[0], HasSubstr("left it untouched"));
            // The game goes on, keeping nothing.
            EXPECT_TRUE(store.path().empty());
            // After a refusal the values live in memory, so writing works even if the mode was
            // read. A store really opened for reading refuses the write, as the next test shows.
            EXPECT_TRUE(store.set_int("Rewardsilver", 1));
            EXPECT_EQ(store.get_int("Rewardsilver"), 1);
        }
    }
}

TEST_F(SettingsStoreTest, ReadingNeverCreatesMovesOrChangesAnything) {
    SettingsStore store;
    // A missing store is a result of its own, apart from unusable, so a caller can tell nothing
    // there from something wrong there.
    EXPECT_EQ(store.open(path_, OpenMode::read), OpenResult::missing);
    EXPECT_FALSE(fs::exists(fs::path(path_).parent_path()));  // not even the folder
    EXPECT_TRUE(store.list().empty());

    fs::create_directories(fs::path(path_).parent_path());
    write_file(path_, "");  // an empty file is an empty store, and stays an empty file
    EXPECT_EQ(store.open(path_, OpenMode::read), OpenResult::opened);
    EXPECT_TRUE(store.list().empty());
    EXPECT_FALSE(store.set_int("Coins", 1));  // opened for reading: a write is an error
    store.close();
    EXPECT_EQ(fs::file_size(path_), 0u);

    // Opening for writing accepts the same empty file and turns it into a store. With a journal
    // beside it, the test above expects a refusal.
    ASSERT_TRUE(store.open(path_));
    store.set_int("Coins", 4);
    store.close();
    // The copy with swapped keys is one that a writing open would move aside. Reading it must
    // leave it where it is.
    write_file(path_ + ".damaged", keys_out_of_order(path_ + ".source"));
    const auto before = snapshot(dir_);
    // The results are not checked here: whatever reading makes of the damaged copy, only the files
    // on disk matter.
    for (const std::string& file : {path_, path_ + ".damaged"}) {
        store.open(file, OpenMode::read);
        store.list();
        store.close();
    }
    EXPECT_EQ(snapshot(dir_), before);
    EXPECT_EQ(store.open(path_, OpenMode::read), OpenResult::opened);
    EXPECT_EQ(store.get_int("Coins"), 4);
}

TEST_F(SettingsStoreTest, AnEmptyPathIsRefusedRatherThanMeaningSomeDefault) {
    SettingsStore store;
    // SQLite itself takes an empty file name to mean a private temporary database, so the path has
    // to be refused before it gets that far.
    EXPECT_EQ(store.open("", OpenMode::write), OpenResult::unusable);
    EXPECT_EQ(store.open("", OpenMode::read), OpenResult::unusable);
    EXPECT_TRUE(store.path().empty());
    EXPECT_EQ(error_lines().size(), 2u);
}

// Many game processes starting at once on a store nobody has made yet: each waits for the
// others instead of falling back to memory, so every write lands in the one file.
TEST_F(SettingsStoreTest, ManyProcessesOpeningABrandNewStoreAtOnceAllKeepTheirWrites) {
    constexpr int processes = 40;
    // A race need not show in a single run, so it is tried five times, each time with the folder
    // removed so that the file must be made anew.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::error_code ignored;
        fs::remove_all(fs::path(path_).parent_path(), ignored);
        // The pipe is a starting gate: nothing is ever written to it, and the children wait in
        // read until its writing end is closed everywhere.
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < processes; ++i) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Each child must drop its copy of the writing end, or the pipe would never count
                // as closed and they would all wait forever.
                close(start[1]);
                char go;
                (void)!read(start[0], &go, 1);  // all released at once when the pipe closes
                SettingsStore store;
                // open() gives false when it falls back to memory, so such a child exits with 1.
                // _exit skips the store's destructor, so the write must already be in the file
                // without a close.
                _exit(store.open(path_) && store.set_int("Key" + std::to_string(i), i) ? 0 : 1);
            }
            children.push_back(child);
        }
        close(start[0]);
        close(start[1]);
        int failed = 0;
        for (const pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
        }
        EXPECT_EQ(failed, 0);
        SettingsStore store;
        ASSERT_TRUE(store.open(path_));
        // The keys run from Key0 to Key39, all different, so 40 entries mean that no write was
        // lost.
        EXPECT_EQ(store.list().size(), static_cast<std::size_t>(processes));
    }
}

TEST_F(SettingsStoreTest, WhenNoFileCanBeMadeTheGameGoesOnInMemory) {
    fs::create_directories(dir_);
    // A plain file where a folder is needed makes the open fail even for root, which missing
    // permissions would not do.
    write_file(dir_ / "blocker", "a file where a directory should be");
    SettingsStore store;
    EXPECT_FALSE(store.open((dir_ / "blocker" / "settings.db").string()));
    EXPECT_EQ(error_lines().size(), 1u);
    EXPECT_TRUE(store.set_int("Rewardsilver", 1));
    EXPECT_EQ(store.get_int("Rewardsilver"), 1);
    // With no file behind the store there is nothing to move, and flush still reports success.
    EXPECT_TRUE(store.flush());
}

TEST_F(SettingsStoreTest, ThePlatformPrefsReachTheCurrentStore) {
    SettingsStore store;
    ASSERT_TRUE(store.open(path_));
    pt::engine::EngineOptions options;
    // The engine is given a pointer to the store. The store is declared first, so it is destroyed
    // after the engine that uses it.
    options.store = &store;
    const pt::engine::Engine engine(options);
    pt::prefs::set_int("GoldCollected", 3);
    pt::prefs::set_float("Vol", 0.5f);
    EXPECT_EQ(pt::prefs::get_int("GoldCollected"), 3);
    EXPECT_EQ(pt::prefs::get_float("Vol", 1.0f), 0.5f);
    EXPECT_TRUE(pt::prefs::has_key("Vol"));
    pt::prefs::delete_key("Vol");
    pt::prefs::flush();
    EXPECT_FALSE(pt::prefs::has_key("Vol"));
    // Reading through the store object itself shows that the prefs functions wrote to this store
    // and not to one of their own.
    EXPECT_EQ(store.get_int("GoldCollected"), 3);
}

TEST(SettingsStoreDefaultPath, LivesUnderTheUsersDataDirectory) {
    const char* old_data = std::getenv("XDG_DATA_HOME");
    const char* old_home = std::getenv("HOME");
    // The values are copied before setenv can invalidate the pointers. Afterwards the old pointers
    // serve only to tell whether the variables were set.
    const std::string saved_data = old_data ? old_data : "";
    const std::string saved_home = old_home ? old_home : "";
    setenv("HOME", "/home/rex", 1);
    // With both variables set, the data folder wins over HOME.
    setenv("XDG_DATA_HOME", "/data/rex", 1);
    EXPECT_EQ(pt::prefs::default_path(), "/data/rex/pawtown/settings.db");
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(pt::prefs::default_path(), "/home/rex/.local/share/pawtown/settings.db");
    setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
    EXPECT_EQ(pt::prefs::default_path(), "/home/rex/.local/share/pawtown/settings.db");
    old_data ? setenv("XDG_DATA_HOME", saved_data.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    old_home ? setenv("HOME", saved_home.c_str(), 1) : unsetenv("HOME");
}

// `pawtown prefs`, run as a separate process.
class PrefsCommandTest : public SettingsStoreTest {
  protected:
    using Result = pt::testing::Outcome;

    Result prefs(std::vector<std::string> args) {
        // The store path goes in before the command's own arguments, so a test names just the
        // command, such as {\"get\", \"Coins\"}.
        args.insert(args.begin(), {PAWTOWN_EXE, "prefs", "--store", path_});
        return pt::testing::run_process(std::move(args), dir_);
    }
};

TEST_F(PrefsCommandTest, SetGetListAndDeleteRoundTrip) {
    EXPECT_EQ(prefs({"set", "Coins", "int", "-42"}).code, 0);
    EXPECT_EQ(prefs({"set", "coins", "int", "7"}).code, 0);
    EXPECT_EQ(prefs({"set", "Vol", "float", "0.1"}).code, 0);
    EXPECT_EQ(prefs({"set", "SFXVol", "float", "1e-3"}).code, 0);

    Result got = prefs({"get", "Coins"});
    EXPECT_EQ(got.code, 0);
    EXPECT_EQ(got.out, "-42\n");
    // The float nearest to 0.1 is not exactly 0.1. The command prints the short form, not extra
    // digits such as 0.100000001.
    EXPECT_EQ(prefs({"get", "Vol"}).out, "0.1\n");

    Result listed = prefs({"list"});
    EXPECT_EQ(listed.code, 0);
    // The list has one line per key with its name, type and value, in byte order. 1e-3 comes back
    // as 0.001, so the value is printed anew and not kept as typed.
    EXPECT_EQ(listed.out, "Coins int -42\nSFXVol float 0.001\nVol float 0.1\ncoins int 7\n");

    EXPECT_EQ(prefs({"delete", "Coins"}).code, 0);
    EXPECT_EQ(prefs({"delete", "Coins"}).code, 0);  // already gone: harmless
    Result absent = prefs({"get", "Coins"});
    // Code 1 means that the request was understood but the key is absent; wrong use gives 2. The
    // message goes to the error stream and the output stays empty.
    EXPECT_EQ(absent.code, 1);
    EXPECT_EQ(absent.out, "");
    EXPECT_NE(absent.err.find("Coins"), std::string::npos);

    // What the command wrote is the store the game reads.
    SettingsStore store;
    ASSERT_TRUE(store.open(path_));
    EXPECT_EQ(store.get_int("coins"), 7);
    EXPECT_EQ(store.get_float("Vol"), 0.1f);
    EXPECT_FALSE(store.has_key("Coins"));
}

TEST_F(PrefsCommandTest, GarbageValuesAreRejectedAndNothingIsWritten) {
    // The whole text must be a value of the named type. 4294967296 is 2 to the power of 32, which
    // would become 0 if cut to 32 bits, and 1e99 is beyond a float's range. The type double is not
    // one the store knows.
    const std::vector<std::vector<std::string>> rejected = {
        {"int", "12abc"},      {"int", ""},      {"int", " 5"},    {"int", "1.5"},
        {"int", "4294967296"}, {"int", "0x10"},  {"float", "abc"}, {"float", "0.5x"},
        {"float", ""},         {"float", "nan"}, {"float", "inf"}, {"float", "1e99"},
        {"double", "1"},
    };
    for (const auto& row : rejected) {
        SCOPED_TRACE(row[0] + " '" + row[1] + "'");
        Result result = prefs({"set", "Key", row[0], row[1]});
        EXPECT_EQ(result.code, 2);
        EXPECT_FALSE(result.err.empty());
    }
    EXPECT_FALSE(fs::exists(path_));  // rejected before the store was even opened
    // A missing key, an unknown command and a missing value count as wrong use, with the same code
    // as a bad value.
    EXPECT_EQ(prefs({"get"}).code, 2);
    EXPECT_EQ(prefs({"fetch", "Key"}).code, 2);
    EXPECT_EQ(prefs({"set", "Key", "int"}).code, 2);
}

TEST_F(PrefsCommandTest, ADirectoryOrATextFileGivenAsTheStoreIsRefusedAndLeftAsItWas) {
    const fs::path folder = fs::path(path_).parent_path();
    // Two of these commands read and two write, and the refusal must be the same for them all.
    const std::vector<std::vector<std::string>> commands = {
        {"list"}, {"get", "Coins"}, {"set", "Coins", "int", "5"}, {"delete", "Coins"}};
    for (const bool directory : {true, false}) {
        for (const auto& command : commands) {
            SCOPED_TRACE((directory ? "directory, " : "text file, ") + command[0]);
            std::error_code ignored;
            fs::remove_all(folder, ignored);
            fs::create_directories(folder);
            // write_file returns nothing, so the comma adds a true to match the bool from
            // create_directory, as both sides of the ?: need one type.
            directory ? fs::create_directory(path_) : (write_file(path_, "notes\n"), true);
            const auto before = snapshot(folder);
            const Result run = prefs(command);
            // The command line was right and the store was not, hence 1 and not 2.
            EXPECT_EQ(run.code, 1);
            EXPECT_THAT(run.err, HasSubstr(path_ + (directory ? " is a directory"
                                                              : " is not a settings store")));
            EXPECT_EQ(snapshot(folder), before);
        }
    }
}

TEST_F(PrefsCommandTest, ReadingAMissingStoreSaysSoAndCreatesNothing) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list"}, std::vector<std::string>{"get", "Coins"}}) {
        const Result run = prefs(command);
        EXPECT_EQ(run.code, 1) << command[0];
        // The whole error text is compared, so a second line, such as a log message from the
        // store, would fail here.
        EXPECT_EQ(run.err, "pawtown prefs: no settings store at " + path_ + "\n");
    }
    EXPECT_EQ(prefs({"delete", "Coins"}).code, 0);  // nothing there, so nothing to delete
    EXPECT_FALSE(fs::exists(fs::path(path_).parent_path()));
}

TEST_F(PrefsCommandTest, AnEmptyStorePathIsAnErrorNotThePlayersOwnStore) {
    // Should the command fall back to the default store, that store would appear under xdg, where
    // the last check looks for it.
    const DefaultStoreIn default_store(dir_ / "xdg");
    // The prefs() helper always passes path_, so this call spells out its arguments to give an
    // empty one.
    const Result run = pt::testing::run_process(
        {PAWTOWN_EXE, "prefs", "--store", "", "set", "Coins", "int", "1"}, dir_);
    EXPECT_EQ(run.code, 2);
    EXPECT_THAT(run.err, HasSubstr("--store needs a value"));
    EXPECT_FALSE(fs::exists(dir_ / "xdg"));
}

}  // namespace
