// The pawtown command line as a Linux user meets it: help, version, mistakes named plainly, the
// same limits for the same options in every command, output that survives a killed run.
#include <gmock/gmock.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process_support.h"
#include "test_support.h"

// POSIX leaves the declaration of this variable to the program. The killed-run test hands it to
// posix_spawn, so its child gets the XDG_DATA_HOME that the fixture has set.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using pt::testing::Outcome;
using pt::testing::TempDir;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// gtest builds a new fixture for each test, so stores and content written under dir_ do not carry
// over from one test to the next. The environment does belong to the whole process, which is why
// the variable is put back at the end.
class CommandLineTest : public ::testing::Test {
  protected:
    // The player's default store, should anything reach for it, is in the test's folder.
    CommandLineTest() {
        // The value is copied into a string before setenv runs, because setenv may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved_ = old;
        setenv("XDG_DATA_HOME", (dir_.path() / "xdg").c_str(), 1);
    }
    // The body runs before the members are destroyed, so saved_ can still be read here.
    ~CommandLineTest() override {
        // A variable that was unset is removed again, not set to an empty string, since a program
        // can tell the two apart.
        saved_ ? setenv("XDG_DATA_HOME", saved_->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    }

    // The arguments come by value because the program's path is inserted in front of them. Tests
    // that name content by a relative path pass dir_.path() as the folder; the others leave it
    // empty and use absolute paths or none.
    Outcome pawtown(std::vector<std::string> args, const fs::path& folder = {}) {
        args.insert(args.begin(), PAWTOWN_EXE);
        return pt::testing::run_process(std::move(args), dir_.path(), folder);
    }
    // This gives a path and creates nothing. Runs that are expected to succeed name it with
    // --store, so they do not depend on the default store.
    std::string store() const { return (dir_.path() / "settings.db").string(); }
    // A content folder of one quiet scene: a run of it prints its scene and nothing else.
    std::string quiet_content() const {
        // The scene's file is named relative to the content folder, here mine/. The path returned
        // suits --content from anywhere; tests that ignore it name the folder as "mine" and run
        // the command in dir_.path().
        dir_.write("mine/flows/level.json",
                   R"({"scenes": [{"name": "Yard", "file": "scenes/yard.json"}]})");
        dir_.write("mine/scenes/yard.json", R"({"objects": [{"name": "Kennel"}]})");
        return (dir_.path() / "mine").string();
    }

    TempDir dir_;
    // Empty means that the variable was not set at all before the test.
    std::optional<std::string> saved_;
};

TEST_F(CommandLineTest, HelpGoesToStandardOutputAndExitsZero) {
    // Both spellings are asked for, before any command, after a command and after an action of
    // prefs, so help has to win at each depth of the parser.
    const std::vector<std::vector<std::string>> asks = {
        {"--help"},        {"-h"},
        {"run", "--help"}, {"scenario", "--help"},
        {"prefs", "-h"},   {"prefs", "list", "--help"}};
    for (const auto& args : asks) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Outcome run = pawtown(args);
        EXPECT_EQ(run.code, 0);
        EXPECT_THAT(run.out, StartsWith("usage: pawtown"));
        EXPECT_EQ(run.err, "");
    }
    // The loop checks just the common first words. This line shows that a command's help lists
    // that command's own options.
    EXPECT_THAT(pawtown({"run", "--help"}).out, HasSubstr("--seconds S"));
    const Outcome version = pawtown({"--version"});
    EXPECT_EQ(version.code, 0);
    // MatchesRegex has to match the whole text, so one line with three numbers and its newline is
    // all that may be printed.
    EXPECT_THAT(version.out, ::testing::MatchesRegex("pawtown [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

TEST_F(CommandLineTest, MistakesAreNamedAndAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{}, "usage: pawtown COMMAND"},
        {{"jump"},
         "pawtown: unknown command \"jump\" (commands: play, replay, run, scenario, prefs, "
         "lint, components, autopilot)"},
        {{"--verbose"}, "pawtown: unknown option \"--verbose\""},
        {{"run", "--fast"}, "pawtown run: unknown option \"--fast\""},
        {{"play", "--fullscreen=yes"}, "pawtown play: --fullscreen takes no value"},
        {{"play", "--size", "800by600"}, "--size is WIDTHxHEIGHT in pixels"},
        {{"play", "--frames", "0"},
         "--frames takes a whole number from 1 to 2147483647, not \"0\""},
        {{"play", "--scene", "/no/such/yard.json"},
         "pawtown play: --scene: no file \"/no/such/yard.json\""},
        // A scene path is taken from the working directory, never looked up in content/.
        {{"play", "--scene", "scenes/level/splash.json"},
         "pawtown play: --scene: no file \"scenes/level/splash.json\""},
        {{"replay"}, "pawtown replay: no recording given"},
        {{"replay", "one.jsonl", "two.jsonl"}, "pawtown replay: one recording at a time"},
        {{"run", "-x"}, "pawtown run: unknown option \"-x\""},
        {{"run", "level"}, "pawtown run: unexpected argument \"level\""},
        {{"run", "--seconds"}, "pawtown run: --seconds needs a value: --seconds S"},
        {{"run", "--store", "--seed", "2"}, "pawtown run: --store needs a value"},
        {{"run", "--flow", "../level"}, "a flow is named by a plain word"},
        {{"run", "--content", "no/such/folder"}, "--content: no folder \"no/such/folder\""},
        {{"scenario", "--content", ""}, "--content needs a folder, not an empty path"},
        {{"prefs"}, "pawtown prefs: list, get, set or delete?"},
        {{"prefs", "fetch", "Coins"}, "pawtown prefs: unknown action \"fetch\""},
        {{"prefs", "get"}, "pawtown prefs: wrong number of arguments for get"},
        {{"autopilot", "--flow", "menu"},
         "pawtown autopilot: --flow is level or quest, not \"menu\""},
        {{"autopilot", "--levels", "some"},
         "--levels takes all or a whole number from 0 to 10000, not \"some\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Outcome run = pawtown(c.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_THAT(run.err, HasSubstr(c.says));
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(dir_.path() / "xdg"));  // no mistake reached for a store
}

// Whole numbers are read as whole numbers, never through a double and a cast, and every command
// takes the same range for the same option.
TEST_F(CommandLineTest, NumbersOutOfRangeAreRefusedAlikeInEveryCommand) {
    // The script gives scenario the file it needs. For run, which refuses a stray argument in the
    // test above, it is a second mistake, and the seed must still be the one reported.
    const std::string script = dir_.write("one.scn", "frames 1\n");
    // 4294967296 is one more than the largest 32-bit unsigned value. The rest catch lenient
    // parsing: strtoul would wrap "-1", skip the space in " 7" and read "0x10" in base 16, and a
    // double would accept "1e20", "inf" and "1.5".
    const char* const seeds[] = {"4294967296", "1e20", "inf", "1.5", "-1", "0x10", " 7", ""};
    for (const char* seed : seeds) {
        for (const std::string command : {"play", "run", "scenario"}) {
            SCOPED_TRACE(command + " --seed '" + seed + "'");
            // The value is joined to the option with =, so that "" and "-1" reach the number check
            // as values.
            const Outcome run = pawtown({command, "--seed=" + std::string(seed), script});
            EXPECT_EQ(run.code, 2);
            EXPECT_THAT(run.err,
                        HasSubstr("--seed takes a whole number from 0 to 4294967295, not \"" +
                                  std::string(seed) + "\""));
        }
    }
    // "nan" needs a check of its own kind, because it compares false with both ends of a range.
    // "1s" has a valid start and must be refused for what trails it, and 1000001 is just past the
    // limit. With "-1" the value is a separate argument that begins with a dash, yet it must be
    // read as the value.
    for (const char* seconds : {"abc", "inf", "nan", "1e300", "1000001", "-1", "1s"}) {
        SCOPED_TRACE(std::string("--seconds ") + seconds);
        const Outcome run = pawtown({"run", "--seconds", seconds});
        EXPECT_EQ(run.code, 2);
        EXPECT_THAT(run.err,
                    HasSubstr("--seconds takes a number of seconds from 0 to 1000000, not \"" +
                              std::string(seconds) + "\""));
    }
    // The largest seed is accepted, so the limit is inclusive. Half a second gives 30 frames, that
    // is 60 frames to the second.
    const Outcome edge =
        pawtown({"run", "--seed", "4294967295", "--seconds", "0.5", "--store", store()});
    EXPECT_EQ(edge.code, 0) << edge.err;
    EXPECT_THAT(edge.out, HasSubstr("pawtown: ran 30 frames"));
}

TEST_F(CommandLineTest, TheQuestFlowBootsItsMenuAndAFolderWithoutItSaysSo) {
    const Outcome quest = pawtown({"run", "--flow", "quest", "--seconds", "1", "--store", store()});
    EXPECT_EQ(quest.code, 0) << quest.err;
    EXPECT_THAT(quest.out, HasSubstr("pawtown: scene QuestMenu\n"));

    // A separate store path is used because the successful quest run above was given store(); the
    // check that nothing was created needs a path no earlier command has opened.
    const std::string elsewhere = (dir_.path() / "elsewhere.db").string();
    // This folder has flows/level.json and no quest flow, so quest is a known name whose content
    // is absent. That is a different message from the one for "sled" below, which is no flow at
    // all.
    quiet_content();
    for (const std::string command : {"run", "play"}) {
        const Outcome run = pawtown(
            {command, "--flow", "quest", "--content", "mine", "--store", elsewhere}, dir_.path());
        EXPECT_EQ(run.code, 1);
        EXPECT_THAT(run.err,
                    HasSubstr("pawtown " + command + ": the quest flow does not exist yet"));
    }
    EXPECT_FALSE(fs::exists(elsewhere));  // said before any store was opened
    EXPECT_THAT(pawtown({"run", "--flow", "sled", "--store", store()}).err,
                HasSubstr("pawtown run: there is no flow \"sled\""));
}

TEST_F(CommandLineTest, RunPlaysTheContentOfAFolderGivenRelativeToTheWorkingDirectory) {
    quiet_content();
    // The bare name "mine" can be found just because the command is run in dir_.path().
    const Outcome run =
        pawtown({"run", "--content", "mine", "--seconds", "1", "--store", store()}, dir_.path());
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("pawtown: scene Yard\n"));
}

TEST_F(CommandLineTest, ARunThatIsKilledKeepsTheLinesItPrinted) {
    // Standard output goes to a regular file on purpose. C stdio buffers a file in blocks, so a
    // line that was not flushed would be lost with the process, while on a terminal it would
    // probably show.
    const std::string out = (dir_.path() / "out").string();
    // The largest accepted --seconds keeps the run busy while the test waits to kill it.
    std::vector<std::string> argv = {PAWTOWN_EXE, "run",   "--seconds", "1000000",
                                     "--store",   store(), "--content", quiet_content()};
    // posix_spawn takes an array of char pointers ended by a null. These point into the strings of
    // argv, which must therefore stay alive and unchanged until the spawn.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // The process is spawned by hand because the test needs its pid while it is still running. The
    // file actions are carried out in the child, so the test's own output streams are untouched.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The line is printed before the first frame, and nothing follows it for a long while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // The wait ends with the first text in the file or at the deadline. If nothing was written in
    // time, the comparison at the end fails instead of the test hanging.
    while (pt::testing::read_file(out).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // SIGKILL cannot be caught, so no exit handler or destructor gets a chance to flush the
    // output.
    kill(pid, SIGKILL);
    int status = 0;
    // Waiting reaps the child and makes sure it has ended before the file is read for the last
    // time.
    waitpid(pid, &status, 0);
    EXPECT_EQ(pt::testing::read_file(out), "pawtown: scene Yard\n");
}

TEST_F(CommandLineTest, AStoreThatIsNotOneStopsTheCommandAndIsLeftAsItWas) {
    const std::string folder = (dir_.path() / "saves").string();
    fs::create_directory(folder);
    const std::string notes = dir_.write("notes.txt", "walk the dog\n");
    const std::string script = dir_.write("one.scn", "frames 1\n");
    for (const std::string& path : {folder, notes}) {
        SCOPED_TRACE(path);
        // These commands each take a store. With no levels and no quests, autopilot is given
        // nothing to play, so its failure has to come from the store alone.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"run", "--seconds", "1", "--store", path},
              std::vector<std::string>{"scenario", "--store", path, script},
              std::vector<std::string>{"autopilot", "--levels", "0", "--quests", "0", "--store",
                                       path}}) {
            const Outcome run = pawtown(args);
            EXPECT_EQ(run.code, 1) << args[0];
            // The message must name the path and say what is there; the reason differs between a
            // folder and a text file and is left open.
            EXPECT_THAT(run.err, HasSubstr(path + " is ")) << args[0];
            EXPECT_EQ(run.out, "") << args[0];
        }
    }
    // The folder must not gain so much as a helper file, and the notes must keep their exact text.
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(pt::testing::read_file(notes), "walk the dog\n");
}

using pt::testing::Child;
using pt::testing::Start;
using ::testing::EndsWith;

// The status a shell expects of a program that a signal ended: 128 + the signal.
constexpr int status_for(int signal) {
    return 128 + signal;
}

std::string name(int signal) {
    return signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGUSR1";
}

// A scene file in the working directory plays when named from there, as any file is.
TEST_F(CommandLineTest, PlayTakesASceneFileFromTheWorkingDirectory) {
    dir_.write("yard.json", R"({"objects": [
        {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -3],
         "components": [{"type": "Camera"}]},
        {"name": "Box", "components": [{"type": "MeshRenderer", "fields": {"color": "#00FF00"}}]}]})");
    const Outcome run = pawtown({"play", "--scene", "yard.json", "--frames", "2", "--size", "32x24",
                                 "--screenshot", "shot.png", "--store", store()},
                                dir_.path());
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(dir_.path() / "shot.png"));
}

// The commands that play stop at the end of a frame when asked to by SIGTERM or SIGINT: the
// store is written out and closed (its -wal is gone, as after any clean end), the last line says
// why, and the status is what a shell expects.
TEST_F(CommandLineTest, SIGTERMAndSIGINTEndTheCommandsThatPlayCleanly) {
    const std::string content = quiet_content();
    const std::string endless = dir_.write("endless.scn", "flow level\nseconds 1000000\n");
    struct Case {
        std::vector<std::string> args;  // after the command, which comes first
        const char* ready;              // printed once it plays; "" to wait a while instead
        int signal;
    };
    const Case cases[] = {
        {{"run", "--seconds", "1000000", "--content", content}, "pawtown: scene Yard\n", SIGTERM},
        {{"run", "--seconds", "1000000", "--content", content}, "pawtown: scene Yard\n", SIGINT},
        {{"play", "--frames", "2147483647", "--size", "32x24", "--content", content},
         "pawtown: drawing offscreen",
         SIGTERM},
        {{"scenario", "--content", content, endless, endless}, "", SIGINT},
        {{"autopilot", "--flow", "quest", "--quests", "100000"}, "", SIGTERM},
    };
    for (const Case& c : cases) {
        const std::string command = c.args[0];
        SCOPED_TRACE(command + " " + name(c.signal));
        fs::remove(store());
        std::vector<std::string> argv = {PAWTOWN_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.insert(argv.end(), {"--store", store()});
        // Drawn offscreen, whatever display the test has.
        Child game(argv, dir_.path(), Start{dir_.path(), {"DISPLAY=", "WAYLAND_DISPLAY="}, {}});
        ASSERT_TRUE(game.started());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        if (*c.ready) {
            while (game.out().find(c.ready) == std::string::npos &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
        game.signal(c.signal);
        const Outcome run = game.wait(30);
        EXPECT_EQ(run.signal, 0) << "ended by the signal itself";
        EXPECT_EQ(run.code, status_for(c.signal)) << run.err;
        EXPECT_THAT(run.out,
                    EndsWith("pawtown " + command + ": stopped by " + name(c.signal) + "\n"));
        EXPECT_TRUE(fs::exists(store()));
        EXPECT_FALSE(fs::exists(store() + "-wal")) << "the store was not closed";
        if (command == "scenario") {
            EXPECT_THAT(run.out, HasSubstr("0 passed, 1 failed, 1 not run\n"));
            EXPECT_THAT(run.err, HasSubstr(endless + ":2: stopped by SIGINT"));
        }
    }
}

// Lint stopped half-way through the shipped content takes its scratch stores with it.
TEST_F(CommandLineTest, LintStoppedBySIGINTLeavesNoScratchStoreBehind) {
    const fs::path tmp = dir_.path() / "tmp";
    fs::create_directory(tmp);
    Child lint({PAWTOWN_EXE, "lint"}, dir_.path(), Start{{}, {"TMPDIR=" + tmp.string()}, {}});
    ASSERT_TRUE(lint.started());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fs::is_empty(tmp) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(fs::is_empty(tmp)) << "lint made no scratch store to stop in";
    lint.signal(SIGINT);
    const Outcome run = lint.wait(30);
    EXPECT_EQ(run.signal, 0) << "ended by the signal itself";
    EXPECT_EQ(run.code, status_for(SIGINT)) << run.err;
    EXPECT_THAT(run.out, EndsWith("pawtown lint: stopped by SIGINT\n"));
    EXPECT_TRUE(fs::is_empty(tmp)) << "a scratch store was left in " << tmp;
}

// A signal can come while the program is still starting: the game's handlers are in place
// before any library or initialiser of the game runs, so that it finds them and not its default
// action, which would end the process at once.
TEST_F(CommandLineTest, SignalsThatComeWhileTheGameStartsFindItsHandlers) {
    const std::string content = quiet_content();
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // The sanitizers' runtime would otherwise refuse a library loaded ahead of it.
    asan += (asan.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
    struct Case {
        const char* raised;  // while the libraries are being initialised
        int code;
    };
    const Case cases[] = {{"USR1", 0},
                          {"TERM", status_for(SIGTERM)},
                          {"INT", status_for(SIGINT)},
                          {"USR1,TERM", status_for(SIGTERM)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raised);
        Child game(
            {PAWTOWN_EXE, "run", "--seconds", "0.5", "--content", content, "--store", store()},
            dir_.path(),
            Start{{},
                  {std::string("LD_PRELOAD=") + PAWTOWN_EARLY_SIGNALS,
                   std::string("PAWTOWN_RAISE_EARLY=") + c.raised, "ASAN_OPTIONS=" + asan},
                  {}});
        const Outcome run = game.wait(30);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_THAT(run.out, HasSubstr("pawtown: scene Yard\n"));
    }

    // A machine slow to load the game's libraries (the dynamic loader held up for 400 ms before
    // it maps any of them, long before the game's first instruction): signals sent meanwhile,
    // by a starter that holds nothing back, wait in the launcher's hold for the game's handlers.
    // The address sanitizer's runtime cannot start behind an audit library that maps memory
    // before it, so its build leaves this case out.
#if !defined(__SANITIZE_ADDRESS__)
    {
        SCOPED_TRACE("signalled while the libraries load");
        Child game(
            {PAWTOWN_EXE, "run", "--seconds", "1000000", "--content", content, "--store", store()},
            dir_.path(),
            Start{{},
                  {std::string("LD_AUDIT=") + PAWTOWN_EARLY_SIGNALS, "PAWTOWN_SLOW_LOAD_MS=400",
                   "ASAN_OPTIONS=" + asan},
                  {}});
        ASSERT_TRUE(game.started());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        game.signal(SIGUSR1);
        game.signal(SIGTERM);
        const Outcome run = game.wait(20);
        EXPECT_EQ(run.signal, 0) << "ended by the signal itself";
        EXPECT_EQ(run.code, status_for(SIGTERM)) << run.err;
        EXPECT_THAT(run.out, EndsWith("pawtown run: stopped by SIGTERM\n"));
    }
#endif

    // Sent at once and in the first milliseconds, again and again. A signal that comes before
    // the program's first instruction (while the system still loads it) cannot be caught by any
    // program, so a launcher that signals this early holds the signals back while it starts
    // the game, as this one does: the game takes them up as soon as its handlers are there.
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE("signalled " + std::to_string(i % 10) + " ms after the start");
        Child game(
            {PAWTOWN_EXE, "run", "--seconds", "1000000", "--content", content, "--store", store()},
            dir_.path(), Start{{}, {}, {SIGUSR1, SIGTERM}});
        ASSERT_TRUE(game.started());
        std::this_thread::sleep_for(std::chrono::milliseconds(i % 10));
        game.signal(SIGUSR1);
        game.signal(SIGTERM);
        const Outcome run = game.wait(20);
        ASSERT_EQ(run.signal, 0);
        ASSERT_EQ(run.code, status_for(SIGTERM)) << run.err;
        ASSERT_THAT(run.out, EndsWith("pawtown run: stopped by SIGTERM\n"));
    }
}

}  // namespace
