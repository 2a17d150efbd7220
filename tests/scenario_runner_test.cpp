// `pawtown scenario` as a designer or tester uses it: scripts written to a temporary folder and
// run by the real executable, which is what CI runs too.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process_support.h"
#include "test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using pt::testing::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

// A small menu: two texts, a fill, a button that changes both, a hidden panel.
const char* const menu_scene = R"({"objects": [
  {"name": "Canvas", "children": [
    {"name": "Status", "components": [{"type": "Text", "fields": {"text": "Ready"}}]},
    {"name": "Meter", "components": [{"type": "Image", "fields": {"fill_amount": 0.25}}]},
    {"name": "Go", "components": [{"type": "Button", "fields": {"on_click": [
      {"target": "Canvas/Status", "component": "Text", "operation": "set_text", "arg": "Going"},
      {"target": "Canvas/Meter", "component": "Image", "operation": "set_fill_amount", "arg": 0.5}
    ]}}]},
    {"name": "Panel", "active": false}
  ]}
]})";

// Things to look at and to drive: two rings of one name, a turned and scaled prop with a
// disabled text, a sound, a joystick and the level camera's rig with two states.
const char* const play_scene = R"({"objects": [
  {"name": "Ring", "position": [1, 0, 0]},
  {"name": "Ring", "position": [2, 0, 0], "children": [
    {"name": "Spark", "components": [{"type": "Pickable"}]}]},
  {"name": "Prop", "rotation": [0, 90, 0], "scale": [2, 1, 0.5],
   "components": [{"type": "Text", "enabled": false}]},
  {"name": "Speaker", "components": [
    {"type": "AudioSource", "fields": {"clip": "ButtonClick", "play_on_awake": false}}]},
  {"name": "Pad", "components": [{"type": "Joystick"}]},
  {"name": "Rig", "components": [{"type": "CameraManager", "fields": {
    "cameraStates": [{"id": "Close"}, {"id": "Far"}]}}],
   "children": [{"name": "Pivot", "children": [{"name": "Holder", "children": [
     {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]}]}]}]}
]})";

using pt::testing::Outcome;
using pt::testing::read_file;

class ScenarioRunnerTest : public ::testing::Test {
  protected:
    ScenarioRunnerTest() {
        dir_.write("menu.json", menu_scene);
        dir_.write("play.json", play_scene);
    }

    std::string script(const std::string& name, const std::string& text) {
        return dir_.write(name, text);
    }

    // Runs `pawtown scenario ARGS...` with its output in files of the temporary folder.
    Outcome pawtown(std::vector<std::string> args) {
        args.insert(args.begin(), {PAWTOWN_EXE, "scenario"});
        return pt::testing::run_process(std::move(args), dir_.path());
    }

    // Runs one script: "load menu.json" and then the given lines.
    Outcome menu_script(const std::string& lines) {
        return pawtown({script("case.scn", "load menu.json\n" + lines)});
    }

    TempDir dir_;
};

TEST_F(ScenarioRunnerTest, PassingScriptExitsZeroAndSaysOnePassed) {
    const Outcome run = pawtown({script("pass.scn", R"(# every kind of step, on the menu fixture
load menu.json
expect scene menu
expect text Canvas/Status Ready
press Canvas/Go
expect text Canvas/Status Ready   # the press waits for the next frame
frames 1
expect text Canvas/Status Going
expect fill Canvas/Meter 0.5
expect field Canvas/Meter Image fill_amount 0.50001

call Canvas/Status Text set_text "say \"woof\" \\ twice"
expect text Canvas/Status "say \"woof\" \\ twice"
set Canvas/Meter Image color [1,0,0,0.5]
expect field Canvas/Meter Image color "[1, 0, 0, 0.5]"
move Canvas/Go 1 2 3
expect position Canvas/Go 1 2 3
activate Canvas/Panel
expect active Canvas/Panel

set-key Coins int 7
expect key Coins 7
set-key Volume float 0.25
expect key Volume 0.25004
delete-key Coins
expect no-key Coins

log "a marker"
log "a marker"
expect log "a marker" times 2
expect no-log "a mark"
time-scale 0.5
expect time-scale 0.5
back
seconds 0.5
)")});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "1 passed, 0 failed\n");
    EXPECT_EQ(run.code, 0);
}

TEST_F(ScenarioRunnerTest, ObjectsSoundsMaterialsLinksAndTheLogCanAllBeChecked) {
    const Outcome run = pawtown({script("pass.scn", R"(set-memory 2048
load play.json
expect count Ring 2
expect count Ring/Spark 1
expect count Nowhere 0
expect no-object Ring/Nothing
expect rotation Prop 0 90 0
expect rotation Prop 180 270 180       # the same rotation, spelt otherwise
expect rotation Prop 0 90.4 0 0.5
expect scale Prop 2 1 0.5
expect scale Prop 2 1 0.6 0.2
expect disabled Prop Text
expect enabled Pad Joystick
expect field Rig/Pivot/Holder/Camera Camera far_clip 30.72   # 2048 MB x 0.015
expect field Rig/Pivot/Holder/Camera Camera far_clip 31 0.5

expect stopped Speaker
call Speaker AudioSource play
expect playing Speaker
expect listener-volume 1
expect material-float TownSky _Rotation 0
call Rig CameraManager ChangeState Far
call Rig CameraManager ChangeState Close false true
expect field Rig CameraManager activeStateID Close
expect field Rig CameraManager isController true
joystick Pad 0.6 0.8
release Pad
low-memory
set-today 20000

log first
log second
expect log-order first second
expect no-error
deactivate Speaker
call Speaker AudioSource play        # nothing plays, and an error line says why
log "after the error"
expect no-error "after the error"
)")});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "1 passed, 0 failed\n");
    EXPECT_EQ(run.code, 0);
}

TEST_F(ScenarioRunnerTest, FailedExpectationNamesFileLineExpectedAndActual) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"expect text Canvas/Status Going",
         "expected text of \"Canvas/Status\" \"Going\", actual \"Ready\""},
        {"expect fill Canvas/Meter 0.3",
         "expected fill of \"Canvas/Meter\" 0.3 (within 0.001), actual 0.25"},
        {"expect fill Canvas/Meter 0.3 0.01",
         "expected fill of \"Canvas/Meter\" 0.3 (within 0.01), actual 0.25"},
        {"expect active Canvas/Panel", "expected \"Canvas/Panel\" active, actual inactive"},
        {"expect inactive Canvas/Go", "expected \"Canvas/Go\" inactive, actual active"},
        {"expect field Canvas/Meter Image fill_amount 0.2",
         "expected Image.fill_amount of \"Canvas/Meter\" 0.2, actual 0.25"},
        {"expect field Canvas/Status Text text 5",
         "expected Text.text of \"Canvas/Status\" \"5\", actual \"Ready\""},
        {"expect position Canvas/Go 0 1 0",
         "expected position of \"Canvas/Go\" (0, 1, 0), actual (0, 0, 0)"},
        {"expect key Coins 5", "expected key \"Coins\" 5, actual no such key"},
        {"expect log \"woof\"", "expected log line \"woof\", actual not in the log"},
        {"expect log \"woof\" times 0\nlog woof\nexpect log woof times 2",
         "expected log line \"woof\" 2 times, actual 1 time"},
        {"log woof\nexpect no-log woof", "expected no log line \"woof\", actual 1 time"},
        {"expect time-scale 2", "expected time scale 2, actual 1"},
        {"expect scene title", "expected active scene \"title\", actual \"menu\""},
        {"set-key Coins float 2.5\nexpect key Coins 2",
         "expected key \"Coins\" 2, actual float 2.5"},
        {"set-key Coins int 2\nexpect key Coins 2.5", "expected key \"Coins\" 2.5, actual int 2"},
        {"set-key Coins int 2\nexpect no-key Coins", "expected no key \"Coins\", actual int 2"},
        {"press Canvas/Go\nexpect text Canvas/Status Going",
         "expected text of \"Canvas/Status\" \"Going\", actual \"Ready\" (a press or key is still "
         "queued"},
        {"expect field Canvas/Meter Image fill_amount 0.3 0.01",
         "expected Image.fill_amount of \"Canvas/Meter\" 0.3 (within 0.01), actual 0.25"},
        {"load play.json\nexpect enabled Prop Text",
         "expected Text of \"Prop\" enabled, actual disabled"},
        {"load play.json\nexpect disabled Pad Joystick",
         "expected Joystick of \"Pad\" disabled, actual enabled"},
        {"load play.json\nexpect enabled Ring/Spark Pickable",
         "Pickable has no enabled flag (it is not a behaviour)"},
        {"load play.json\nexpect no-object Ring", "expected no object \"Ring\", actual 2 objects"},
        {"load play.json\nexpect count Ring 1", "expected 1 object at \"Ring\", actual 2 objects"},
        {"load play.json\nexpect rotation Prop 0 0 0",
         "expected rotation of \"Prop\" (0, 0, 0) (within 0.01 degrees), actual (0, 90, 0)"},
        {"load play.json\nexpect rotation Prop 0 91 0 0.5",
         "expected rotation of \"Prop\" (0, 91, 0) (within 0.5 degrees), actual (0, 90, 0)"},
        {"load play.json\nexpect scale Prop 1 1 1",
         "expected scale of \"Prop\" (1, 1, 1), actual (2, 1, 0.5)"},
        {"load play.json\nexpect playing Speaker",
         "expected the sound of \"Speaker\" playing, actual stopped"},
        {"load play.json\ncall Speaker AudioSource play\nexpect stopped Speaker",
         "expected the sound of \"Speaker\" stopped, actual playing"},
        {"expect listener-volume 0.5", "expected listener volume 0.5, actual 1"},
        {"expect material-float TownSky _Rotation 5",
         "expected _Rotation of material \"TownSky\" 5, actual 0"},
        {"expect material-float TownSky _Glow 1",
         "expected _Glow of material \"TownSky\" 1, actual not set"},
        {"expect material-float Moon _Rotation 1", "no material \"Moon\" among the loaded assets"},
        {"expect material-texture DogCoat _MainTex DogCoat1",
         "expected _MainTex of material \"DogCoat\" \"DogCoat1\", actual not set"},
        {"expect material-texture Moon _MainTex DogCoat1",
         "no material \"Moon\" among the loaded assets"},
        {"expect opened https://pawtown.example/",
         "expected the browser asked to open \"https://pawtown.example/\", actual no address was "
         "opened"},
        {"expect quit", "expected the game to ask to quit, actual it did not"},
        {"load play.json\ndeactivate Speaker\ncall Speaker AudioSource play\nexpect no-error",
         "expected no error line since the file began, actual 1 error line: "},
        {"log mark\nload play.json\ndeactivate Speaker\ncall Speaker AudioSource play\nexpect "
         "no-error mark",
         "expected no error line since \"mark\", actual 1 error line: "},
        {"expect no-error mark", "no log line \"mark\" to count from"},
        {"log b\nlog a\nexpect log-order a b",
         "expected log line \"a\" before \"b\", actual \"b\" first"},
        {"log a\nexpect log-order a b",
         "expected log line \"a\" before \"b\", actual \"b\" not in the log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string lines = c.line;
        const int failing_line = 2 + static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
        const Outcome run = menu_script(lines + "\nexpect text Canvas/Status \"never reached\"\n");
        EXPECT_EQ(run.signal, 0);
        EXPECT_THAT(run.err, HasSubstr(dir_.path().string() + "/case.scn:" +
                                       std::to_string(failing_line) + ": " + c.message));
        EXPECT_THAT(run.err, Not(HasSubstr("never reached")))
            << "the file stops at its first failure";
        EXPECT_EQ(run.out, "0 passed, 1 failed\n");
        EXPECT_EQ(run.code, 1);
    }
}

TEST_F(ScenarioRunnerTest, FailureShowsTheEndOfTheLog) {
    const Outcome run =
        menu_script("log \"before the failure\"\nexpect text Canvas/Status Going\n");
    EXPECT_THAT(run.err, HasSubstr("last log lines:\n    before the failure\n"));
}

TEST_F(ScenarioRunnerTest, MalformedLineIsRejectedWithFileAndLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"jump Canvas", "unknown command \"jump\""},
        {"expect", "expect what?"},
        {"expect colour Canvas", "unknown expectation \"colour\""},
        {"frames", "wrong number of arguments: 0 given, usage: frames N"},
        {"press Canvas/Go now", "wrong number of arguments: 2 given, usage: press PATH"},
        {"frames 2.5", "the number of frames must be a whole number, 0 or more, not \"2.5\""},
        {"frames -1", "the number of frames must be a whole number, 0 or more"},
        {"seconds 1e7", "the seconds must be at most 1000000"},
        {"time-scale 1000", "the time scale goes from 0 to 100"},
        {"time-scale nan", "the time scale must be a finite number, 0 or more"},
        {"move Canvas 1 2", "wrong number of arguments: 3 given, usage: move PATH X Y Z"},
        {"set-key Coins long 5", "the type is int or float, not \"long\""},
        {"set-key Coins int 5.5", "the value must be a whole number, not \"5.5\""},
        {"set-key Coins int 99999999999", "the value must be a whole number"},
        {"expect log woof times", "usage: expect log TEXT [times N]"},
        {"expect log woof twice 2", "usage: expect log TEXT [times N]"},
        {"expect text Canvas/Status \"Ready", "the quote is not closed"},
        {"expect text Canvas/Status \"Re\\ady\"", "unknown escape inside quotes"},
        {"expect text Canvas/Status \"Re\"ady", "a closing quote must end the word"},
        {"expect text Canvas/Status Re\"ady\"", "a quote inside a word"},
        {"expect text Canvas/Nothing Ready", "no object \"Canvas/Nothing\" in the loaded scenes"},
        {"press Canvas/Status", "object \"Canvas/Status\" has no Button"},
        {"call Canvas/Status Label set_text x", "unknown component type \"Label\""},
        {"call Canvas/Status Text shout x",
         "Text has no operation \"shout\" (its operations: set_text)"},
        {"call Canvas/Status Text set_text", "Text.set_text needs an argument"},
        {"call Canvas/Go Button press now", "Button.press takes no argument"},
        {"call Canvas/Meter Image set_fill_amount lots", "the argument must be a finite number"},
        {"set Canvas/Status Text size 5",
         "Text has no field \"size\" (its fields: text, color, font_size, alignment)"},
        {"set Canvas/Meter Image color [2,0,0]",
         "cannot set Image.color to [2,0,0]: colour components go from 0 to 1"},
        {"set Canvas/Meter Image sprite nothing",
         "cannot set Image.sprite to nothing: no asset \"nothing\""},
        {"load missing.json", "no scene file \"missing.json\" beside the scenario"},
        {"flow nowhere", "cannot use flow \"nowhere\": "},
        {"call Canvas/Status Txt set_text x",
         "unknown component type \"Txt\" (did you mean Text?)"},
        {"expect enabled Canvas/Status Qqqqqqqq",
         "unknown component type \"Qqqqqqqq\" (no known type has a name like it)"},
        {"load play.json\ncall Rig CameraManager ChangeState a true false 4",
         "CameraManager.ChangeState takes 1, 2 or 3 arguments, not 4"},
        {"load play.json\ncall Rig CameraManager ChangeState Far maybe",
         "the argument must be true or false, not \"maybe\""},
        {"joystick Pad 1", "wrong number of arguments: 2 given, usage: joystick PATH X Y"},
        {"joystick Pad x 1", "x must be a finite number, not \"x\""},
        {"joystick Canvas/Status 1 1", "object \"Canvas/Status\" has no Joystick"},
        {"release Canvas/Status", "object \"Canvas/Status\" has no Joystick"},
        {"set-memory -5", "the memory size in megabytes must be a whole number, 0 or more"},
        {"set-today 1.5", "the day must be a whole number, not \"1.5\""},
        {"low-memory now", "wrong number of arguments: 1 given, usage: low-memory"},
        {"expect count Canvas x", "the number of objects must be a whole number, 0 or more"},
        {"expect rotation Canvas 0 0 0 -1", "the tolerance must be a finite number, 0 or more"},
        {"expect field Canvas/Meter Image fill_amount 1 nan",
         "the tolerance must be a finite number, 0 or more"},
        {"expect log-order a", "wrong number of arguments: 1 given, usage: expect log-order A B"},
        {"expect resolution 640 tall", "the height must be a whole number, 0 or more"},
        {"expect resolution 640 480 maximised",
         "the screen mode must be full-screen or windowed, not \"maximised\""},
        {"expect resolution 640 480",
         "expected resolution 640 x 480 windowed, actual 1280 x 720 "
         "windowed"},
        {"expect quality 2", "expected quality level 2, actual 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string lines = c.line;
        const int line = 2 + static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
        const Outcome run = menu_script(lines + "\n");
        EXPECT_EQ(run.signal, 0);
        EXPECT_THAT(run.err, HasSubstr(dir_.path().string() + "/case.scn:" + std::to_string(line) +
                                       ": " + c.message));
        EXPECT_EQ(run.out, "0 passed, 1 failed\n");
        EXPECT_EQ(run.code, 1);
    }
}

TEST_F(ScenarioRunnerTest, MalformedLinesAreAllReportedBeforeAnythingRuns) {
    const Outcome run = pawtown({script("bad.scn",
                                        "expect key Coins 1\n"  // would fail, but nothing runs
                                        "frames x\n"
                                        "# a comment\n"
                                        "\n"
                                        "hop\n")});
    const std::string file = dir_.path().string() + "/bad.scn";
    EXPECT_EQ(run.err,
              file + ":2: the number of frames must be a whole number, 0 or more, not \"x\"\n" +
                  file +
                  ":5: unknown command \"hop\" (known: flow, load, set-key, delete-key, frames, "
                  "seconds, wait-until, frame-time, time-scale, press, tap, back, joystick, "
                  "release, drag, activate, deactivate, enable, disable, move, call, set, log, "
                  "set-memory, set-display, low-memory, set-today, expect)\n");
    EXPECT_EQ(run.code, 1);
}

TEST_F(ScenarioRunnerTest, EveryFileRunsAndTheCountsSayHowManyFailed) {
    const std::string failing = script("a.scn", "expect key Coins 1\n");
    const std::string passing = script("b.scn", "expect no-key Coins\n");
    const std::string missing = (dir_.path() / "absent.scn").string();
    const Outcome run = pawtown({failing, passing, missing, dir_.path().string()});
    EXPECT_THAT(run.err, HasSubstr(failing + ":1: expected key \"Coins\" 1, actual no such key"));
    EXPECT_THAT(run.err, HasSubstr(missing + ": cannot read the file"));
    EXPECT_THAT(run.err, HasSubstr(dir_.path().string() + ": is a folder, not a script"));
    EXPECT_EQ(run.out, "1 passed, 3 failed\n");
    EXPECT_EQ(run.code, 1);
}

TEST_F(ScenarioRunnerTest, EachFileHasAFreshStoreUnlessOneIsGiven) {
    const std::string writes =
        script("writes.scn", "set-key Coins int 40\nset-key Volume float 0.5\n");
    const std::string reads = script("reads.scn", "expect key Coins 40\nexpect key Volume 0.5\n");

    const Outcome fresh = pawtown({writes, reads});
    EXPECT_THAT(fresh.err, HasSubstr("reads.scn:1: expected key \"Coins\" 40, actual no such key"));
    EXPECT_EQ(fresh.out, "1 passed, 1 failed\n");

    const std::string store = (dir_.path() / "shared" / "settings.db").string();
    const Outcome shared = pawtown({"--store", store, writes, reads});
    EXPECT_EQ(shared.err, "");
    EXPECT_EQ(shared.out, "2 passed, 0 failed\n");
    EXPECT_EQ(shared.code, 0);
    // The keys stay in that store after the run.
    const Outcome again = pawtown({"--store=" + store, reads});
    EXPECT_EQ(again.out, "1 passed, 0 failed\n");
}

TEST_F(ScenarioRunnerTest, FlowBootsSceneZeroOfItsBuildList) {
    dir_.write("content/flows/level.json",
               R"({"scenes": [{"name": "Menu", "file": "scenes/menu.json"}]})");
    dir_.write("content/scenes/menu.json", menu_scene);
    dir_.write("content/flows/quest.json", R"({"scenes": []})");
    const std::string content = (dir_.path() / "content").string();

    const Outcome level = pawtown({"--content", content,
                                   script("level.scn",
                                          "flow level\nexpect scene Menu\n"
                                          "expect text Canvas/Status Ready\n")});
    EXPECT_EQ(level.err, "");
    EXPECT_EQ(level.out, "1 passed, 0 failed\n");

    const Outcome quest = pawtown({"--content", content, script("quest.scn", "flow quest\n")});
    EXPECT_THAT(quest.err, HasSubstr("quest.scn:1: flow \"quest\" has no scenes"));
    EXPECT_EQ(quest.code, 1);
}

TEST_F(ScenarioRunnerTest, SceneFilesAreFoundBesideTheScenarioThenInTheContentFolder) {
    dir_.write("content/scenes/other.json", R"({"objects": [{"name": "Elsewhere"}]})");
    dir_.write("content/menu.json", R"({"objects": [{"name": "NotThisOne"}]})");
    const std::string content = (dir_.path() / "content").string();
    const Outcome run =
        pawtown({"--content", content,
                 script("find.scn",
                        "load menu.json\nexpect active Canvas\n"
                        "load scenes/other.json\nexpect active Elsewhere\n"
                        "load " +
                            dir_.path().string() + "/menu.json\nexpect scene menu\n")});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "1 passed, 0 failed\n");
}

TEST_F(ScenarioRunnerTest, BadArgumentsAreAUsageError) {
    const std::string ok = script("ok.scn", "frames 1\n");
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--seed", "x", ok}, {"--seed", "-1", ok}, {"--seed"}, {"--fast", ok}, {"--store"}};
    for (const auto& args : cases) {
        const Outcome run = pawtown(args);
        EXPECT_EQ(run.code, 2) << ::testing::PrintToString(args);
        EXPECT_THAT(run.err, HasSubstr("usage: pawtown scenario"));
    }
    EXPECT_EQ(pawtown({"--seed", "4294967295", ok}).code, 0);
    EXPECT_EQ(pawtown({"--seed=7", "--", ok}).code, 0);
}

TEST_F(ScenarioRunnerTest, HostileValuesFailTheLineInsteadOfTheProgram) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const Outcome run = menu_script("set Canvas/Meter Image color " + deep + "\n");
    EXPECT_EQ(run.signal, 0);
    EXPECT_THAT(run.err, HasSubstr("case.scn:2: the value nests deeper than 32 levels"));
    EXPECT_EQ(run.code, 1);
}

TEST_F(ScenarioRunnerTest, AScriptWithNoCommandsFailsRatherThanPassingUnchecked) {
    const std::string empty = script("empty.scn", "");
    const std::string comments = script("comments.scn", "# to do: check the menu\n\n   \n");
    const Outcome run = pawtown({empty, comments});
    EXPECT_THAT(run.err, HasSubstr(empty + ": has no commands"));
    EXPECT_THAT(run.err, HasSubstr(comments + ": has no commands"));
    EXPECT_EQ(run.out, "0 passed, 2 failed\n");
    EXPECT_EQ(run.code, 1);
}

TEST_F(ScenarioRunnerTest, AContentFolderRelativeToTheWorkingDirectoryIsReadOnce) {
    dir_.write("mine/flows/level.json",
               R"({"scenes": [{"name": "Yard", "file": "scenes/yard.json"}]})");
    dir_.write("mine/scenes/yard.json", R"({"objects": [{"name": "Kennel"}]})");
    dir_.write("elsewhere/check.scn",
               "flow level\nexpect scene Yard\nload scenes/yard.json\nexpect count Kennel 1\n");
    const Outcome run = pt::testing::run_process(
        {PAWTOWN_EXE, "scenario", "--content", "mine", "elsewhere/check.scn"}, dir_.path(),
        dir_.path());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "1 passed, 0 failed\n");
}

// The menu's links go to a browser in the game; in a scenario they are only recorded, so a test
// run never starts one. A stand-in browser on PATH would leave a mark if it were started.
TEST_F(ScenarioRunnerTest, LinksAreRecordedPerFileAndNoBrowserStarts) {
    const std::string mark = (dir_.path() / "browser-was-started").string();
    const std::string browser = dir_.write("bin/xdg-open", "#!/bin/sh\ntouch '" + mark + "'\n");
    fs::permissions(browser, fs::perms::owner_all);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir_.path().string() + "/bin:" + old_path).c_str(), 1);
    const std::string opens = script("opens.scn", R"(flow level
seconds 3
press Canvas/PrivacyButton
frames 1
expect opened https://pawtown.example/privacy
)");
    const std::string later =
        script("later.scn", "expect opened https://pawtown.example/privacy\n");
    const Outcome run = pawtown({opens, later});
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_THAT(run.err, HasSubstr(later + ":1: expected the browser asked to open"));
    EXPECT_EQ(run.out, "1 passed, 1 failed\n");
    EXPECT_FALSE(fs::exists(mark));
}

}  // namespace
