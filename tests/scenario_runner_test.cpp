// `pawtown scenario` as a designer or tester uses it: scripts written to a temporary folder and
// run by the real executable, which is what CI runs too.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/window/png_io.h"
#include "process_support.h"
#include "test_support.h"

// Runs the built `pawtown` executable on small scenario scripts and checks how it ended: the exit
// code, the one-line count on standard output and the messages on standard error. A fixture writes
// a set of scenes into a temporary folder, tests add their scripts beside them, and its helpers
// put the executable and the word `scenario` in front of the arguments before handing them to
// run_process. The exit codes expected are 0 when the scripts passed, 1 when one failed and 2 when
// the arguments were refused. Long tables of faulty lines go through one loop each, which works
// out the line number that the message must carry from the newlines in the case. Folder and scenes
// are made afresh for each test, while PATH, which one test changes, belongs to the whole test
// process and has to be put back.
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

// A screen of a phone's interface, laid out pixel for pixel: a status line, a button in the
// middle (200 x 100), a cover over everything that starts hidden, a rectangle fitted to the safe
// area; beside it what adapts to the device.
const char* const screen_scene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"scale_mode": "constant_pixel_size"}}],
   "children": [
    {"name": "Safe", "components": [
      {"type": "RectTransform", "fields": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0]}},
      {"type": "SafeAera"}]},
    {"name": "Status", "components": [
      {"type": "RectTransform", "fields": {"anchored_position": [0, 200], "size_delta": [300, 50]}},
      {"type": "Text", "fields": {"text": "Ready"}}]},
    {"name": "Go", "components": [
      {"type": "RectTransform", "fields": {"size_delta": [200, 100]}},
      {"type": "Image"},
      {"type": "Button", "fields": {"on_click": [
        {"target": "Canvas/Status", "component": "Text", "operation": "set_text", "arg": "Going"}]}}]},
    {"name": "Cover", "active": false, "components": [
      {"type": "RectTransform", "fields": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0]}},
      {"type": "Image", "fields": {"color": [0, 0, 0, 0.5]}}]}
  ]},
  {"name": "Memory", "components": [{"type": "LowMemory"}]},
  {"name": "Adjuster", "components": [{"type": "QualitySettingsAdjusterScript"}]}
]})";

// What is drawn and heard: a lamp drawn with a material, music that loops, a button that plays
// it again from the start after a moment.
const char* const stage_scene = R"({"objects": [
  {"name": "Lamp", "position": [1, 2, 3], "components": [
    {"type": "Renderer", "fields": {"material": "TownSky"}}]},
  {"name": "Music", "components": [
    {"type": "AudioSource", "fields": {"clip": "MainMenuMusic", "loop": true, "play_on_awake": false}}]},
  {"name": "Sparks", "components": [
    {"type": "ParticleSystem", "fields": {"play_on_awake": false, "burst": 6, "duration": 2}}]},
  {"name": "Canvas", "children": [
    {"name": "Status", "components": [{"type": "Text", "fields": {"text": "Ready"}}]},
    {"name": "Go", "components": [{"type": "Button", "fields": {"on_click": [
      {"target": "Canvas/Status", "component": "Text", "operation": "set_text", "arg": "Going"}]}}]}
  ]}
]})";

// The rewarded video service alone: it starts as the scene loads and asks for videos.
const char* const ads_scene = R"({"objects": [
  {"name": "Ads", "components": [
    {"type": "GoogleAdMobController", "fields": {"RewardedID": "test-unit"}}]}
]})";

using pt::testing::Outcome;
using pt::testing::read_file;

// GoogleTest builds a new fixture object for each test, so a script or scene that one test writes
// or overwrites is not seen by the next. A test calls script() to get a path and passes that path
// to pawtown(); menu_script() does both for scripts that start on the menu.
class ScenarioRunnerTest : public ::testing::Test {
  protected:
    // The scenes must exist before any script runs, and they lie in the folder the scripts are
    // written to, because `load NAME` looks beside the scenario first. The file's name without its
    // ending is the scene's name in later checks: menu.json gives `expect scene menu`.
    ScenarioRunnerTest() {
        dir_.write("menu.json", menu_scene);
        dir_.write("play.json", play_scene);
        dir_.write("screen.json", screen_scene);
        dir_.write("stage.json", stage_scene);
        dir_.write("ads.json", ads_scene);
    }

    // Returns the path that write() reports. Tests put that same string into the messages they
    // expect, so the runner has to print a script's path as it was given on the command line.
    std::string script(const std::string& name, const std::string& text) {
        return dir_.write(name, text);
    }

    // Runs `pawtown scenario ARGS...` with its output in files of the temporary folder.
    Outcome pawtown(std::vector<std::string> args) {
        // The two words go in front and the caller's arguments keep their order: {"--seed", "7",
        // file} becomes {PAWTOWN_EXE, "scenario", "--seed", "7", file}. An empty list is allowed
        // and gives the bare subcommand, which the usage test relies on.
        args.insert(args.begin(), {PAWTOWN_EXE, "scenario"});
        return pt::testing::run_process(std::move(args), dir_.path());
    }

    // Runs one script: "load menu.json" and then the given lines.
    Outcome menu_script(const std::string& lines) {
        return pawtown({script("case.scn", "load menu.json\n" + lines)});
    }

    // The same, killed after `most` seconds of real time, so that a run that would never end
    // fails the test instead of stopping the suite: it then exits with 137.
    Outcome pawtown_within(int most, std::vector<std::string> args) {
        // `timeout` becomes the program that is started and the executable its argument. Status
        // 137 is 128 + 9, the number of SIGKILL, so a test can tell a run that was cut off from
        // one that failed by itself with 1. This helper needs /usr/bin/timeout on the machine.
        args.insert(args.begin(), {"/usr/bin/timeout", "-s", "KILL", std::to_string(most),
                                   PAWTOWN_EXE, "scenario"});
        return pt::testing::run_process(std::move(args), dir_.path());
    }

    // One folder holds the scenes, the scripts, any stores or pictures a test asks for, and the
    // captured output of the runs, since run_process is given its path too.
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
    // Standard error must be empty as well: a stray warning from the engine fails this test even
    // when the script itself passes and exits with 0.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "1 passed, 0 failed\n");
    EXPECT_EQ(run.code, 0);
}

TEST_F(ScenarioRunnerTest, ObjectsSoundsMaterialsLinksAndTheLogCanAllBeChecked) {
    // set-memory stands before the load because the camera's far clip is worked out from it: 2048
    // x 0.015 = 30.72, and 31 passes with tolerance 0.5 since it is 0.28 off. Turns of 180 about X
    // and Z together equal a half turn about Y, so 180 270 180 is 270 + 180 = 450, the same as 90.
    // `Ring/Spark` counts 1 because just the second ring has that child. The last check passes
    // after a real error line because it counts from the marker logged after it.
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

// Each case holds one wrong expectation, preceded where needed by the lines that set it up. The
// loop demands the message, its position in the file, and that nothing after it was run.
TEST_F(ScenarioRunnerTest, FailedExpectationNamesFileLineExpectedAndActual) {
    // `line` may hold several script lines joined by newlines, and the last of them is the one
    // that must fail. `message` is matched as the start of what follows the line number, so it may
    // stop early where the rest is not pinned, as after "actual 1 error line: ".
    struct Case {
        const char* line;
        const char* message;
    };
    // Cases lean on the scenes' own values and on the default display of 1280 x 720. Its centre
    // (640, 360) is the middle of the 200 x 100 button, while (10, 10) lies outside it. Two frames
    // into the music is 2/60 = 0.0333 s. A press or tap that had no effect is not reported at
    // once: the hint about it is added to the next expectation that fails, so the tap cases need
    // the `expect text` after the frame.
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
        {"load stage.json\nexpect keyword Lamp _EMISSION on",
         "expected keyword \"_EMISSION\" of material \"TownSky\" (drawn on \"Lamp\") on, actual "
         "off"},
        {"expect keyword TownSky _EMISSION on",
         "expected keyword \"_EMISSION\" of material \"TownSky\" on, actual off"},
        {"expect keyword Canvas/Status _EMISSION off",
         "object \"Canvas/Status\" has no Renderer (and no material is named so)"},
        {"expect keyword Moon _EMISSION off",
         "no object \"Moon\" in the loaded scenes and no material of that name"},
        {"load scenes/fixtures/animals/meadow.json\nexpect animator Dog Moving true",
         "expected animator parameter \"Moving\" of \"Dog\" true, actual false"},
        {"load scenes/fixtures/animals/meadow.json\ncall Dog AnimalStats damage 10\n"
         "expect animator Dog Hit false",
         "expected animator parameter \"Hit\" of \"Dog\" false, actual true (a trigger, set)"},
        {"load scenes/fixtures/animals/meadow.json\nexpect animator Dog Speed 2",
         "expected animator parameter \"Speed\" of \"Dog\" 2, actual 0"},
        {"load stage.json\nexpect playing-from-start Music",
         "expected the sound of \"Music\" playing from its start, actual stopped"},
        {"load stage.json\ncall Music AudioSource play\nframes 2\nexpect playing-from-start Music",
         "expected the sound of \"Music\" playing from its start, actual playing 0.033333335 s "
         "into its clip"},
        {"load stage.json\nexpect bursting Sparks",
         "expected a burst of \"Sparks\" set off just now, actual not playing"},
        {"load stage.json\ncall Sparks ParticleSystem play\nframes 10\nexpect bursting Sparks",
         "expected a burst of \"Sparks\" set off just now, actual playing 0.15999998 s into its "
         "play"},
        {"load stage.json\nexpect audio-position Music 1",
         "expected the sound of \"Music\" 1 s into its clip, actual 0 s (stopped)"},
        {"expect no-component Canvas/Status Text",
         "expected no Text on \"Canvas/Status\", actual 1 Text"},
        {"expect position Canvas/Go 0 1 0 within 0.5",
         "expected position of \"Canvas/Go\" (0, 1, 0) (within 0.5), actual (0, 0, 0), 1 away"},
        {"expect number Canvas/Meter Image.fill_amount between 0.5 1",
         "expected Image.fill_amount of \"Canvas/Meter\" between 0.5 and 1, actual 0.25"},
        {"expect number Canvas/Meter Image fill_amount between 0 0.2",
         "expected Image.fill_amount of \"Canvas/Meter\" between 0 and 0.2, actual 0.25"},
        {"expect number Canvas/Status Text.text between 0 1",
         "Text.text of \"Canvas/Status\" is not a number: it holds \"Ready\""},
        {"expect field template:Nothing Text text x", "no template \"Nothing\": "},
        {"expect field template:RingBurst/Nothing Text text x",
         "no object \"template:RingBurst/Nothing\" in the template \"RingBurst\""},
        {"activate template:RingBurst", "a template's objects are only set and read"},
        {"load screen.json\ntap 10 10\nframes 1\nexpect text Canvas/Status Going",
         "expected text of \"Canvas/Status\" \"Going\", actual \"Ready\" (the tap at (10, 10) "
         "landed on no interface element)"},
        {"load screen.json\nactivate Canvas/Cover\ntap 640 360\nframes 1\n"
         "expect text Canvas/Status Going",
         "expected text of \"Canvas/Status\" \"Going\", actual \"Ready\" (the tap at (640, 360) "
         "landed on \"Canvas/Cover\", which takes no press)"},
        {"load screen.json\nset Canvas/Go Button interactable false\ntap 640 360\nframes 1\n"
         "expect text Canvas/Status Going",
         "expected text of \"Canvas/Status\" \"Going\", actual \"Ready\" (the tap at (640, 360) "
         "landed on \"Canvas/Go\", which takes no press)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string lines = c.line;
        const int failing_line = 2 + static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
        // The added last line would fail too, since the status never holds that text. Its words
        // are therefore missing from the output just when the runner stopped at the case's own
        // failure.
        const Outcome run = menu_script(lines + "\nexpect text Canvas/Status \"never reached\"\n");
        EXPECT_EQ(run.signal, 0);
        // Path, line number and message are matched as one string, so a right message reported at
        // the wrong line fails the case.
        EXPECT_THAT(run.err, HasSubstr(dir_.path().string() + "/case.scn:" +
                                       std::to_string(failing_line) + ": " + c.message));
        EXPECT_THAT(run.err, Not(HasSubstr("never reached")))
            << "the file stops at its first failure";
        // A file with a failed expectation counts once, however many lines it has; the counts are
        // of files and not of checks.
        EXPECT_EQ(run.out, "0 passed, 1 failed\n");
        EXPECT_EQ(run.code, 1);
    }
}

TEST_F(ScenarioRunnerTest, FailureShowsTheEndOfTheLog) {
    // The marker must follow the heading directly, indented by four spaces. The match would break
    // if loading the menu wrote a log line that is shown ahead of it, so this also holds the load
    // to being quiet.
    const Outcome run =
        menu_script("log \"before the failure\"\nexpect text Canvas/Status Going\n");
    EXPECT_THAT(run.err, HasSubstr("last log lines:\n    before the failure\n"));
}

// Two kinds of fault share this table: lines that are wrong as written, such as a bad number or a
// missing argument, and lines that read well but fail when they run, such as a path with no
// object. Both must give a file and line, and end in the same counts and exit code.
TEST_F(ScenarioRunnerTest, MalformedLineIsRejectedWithFileAndLine) {
    // As in the table above, the last line within `line` is the faulty one, and `message` may be
    // just the beginning of the text reported.
    struct Case {
        const char* line;
        const char* message;
    };
    // Several cases sit on a limit. Cut-outs of 360 left and 360 right use up a width of 720,
    // leaving 0, which is refused. Two cut-outs of 2147483647 would overflow a 32-bit sum, and
    // must still be refused. A tap at x = 1280 is off a display 1280 wide, since its columns run
    // from 0 to 1279. The cases for resolution and quality also pin the defaults a script starts
    // with: 1280 x 720 windowed, and quality level 4.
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
        {"wait-until",
         "wrong number of arguments: 0 given, usage: wait-until CONDITION [within S]"},
        {"wait-until jump", "unknown expectation \"jump\""},
        {"wait-until fill Canvas/Meter lots", "the fill amount must be a finite number"},
        {"wait-until text Canvas/Status Going within -1",
         "the time to wait must be a finite number, 0 or more, not \"-1\""},
        {"wait-until text Canvas/Status Going within 2e6",
         "the time to wait must be at most 1000000"},
        {"frame-time 0",
         "the frame time is a number of milliseconds above 0 and at most 1000, or "
         "off, not \"0\""},
        {"frame-time 1001", "the frame time is a number of milliseconds above 0"},
        {"frame-time slow", "the frame time is a number of milliseconds above 0"},
        {"set-display 0 720", "the width goes from 1 to 16384 pixels, not 0"},
        {"set-display 720 1280.5", "the height must be a whole number, 0 or more"},
        {"set-display 720 1280 safe-area 0 80 0", "usage: set-display W H [safe-area L T R B]"},
        {"set-display 720 1280 notch 80", "usage: set-display W H [safe-area L T R B] [dpi N]"},
        {"set-display 720 1280 dpi 0", "the dpi must be 1 or more, not 0"},
        {"set-display 720 1280 safe-area 360 0 360 0",
         "the cut-outs leave no safe area on a display of 720 x 1280 pixels"},
        {"set-display 720 1280 safe-area 0 2147483647 0 2147483647",
         "the cut-outs leave no safe area"},
        {"tap 1 2 3", "wrong number of arguments: 3 given, usage: tap X Y | tap PATH"},
        {"tap Canvas/Meter/Nowhere", "no object \"Canvas/Meter/Nowhere\" in the loaded scenes"},
        {"screenshot ../menu", "a screenshot's name is letters, digits, _ and - (at most 100)"},
        {"screenshot menu 1280", "a size is written WIDTHxHEIGHT (1280x720), not 1280"},
        {"expect screen-fits 0x720", "a side goes from 1 to 16384 pixels, not 0x720"},
        {"tap -1 10", "x must be a finite number, 0 or more"},
        {"tap 1280 10", "the point (1280, 10) is off the display of 1280 x 720 pixels"},
        {"enable Canvas/Status",
         "wrong number of arguments: 1 given, usage: enable PATH COMPONENT"},
        {"load play.json\ndisable Ring/Spark Pickable",
         "Pickable has no enabled flag (it is not a behaviour)"},
        {"disable Canvas/Status Txt", "unknown component type \"Txt\" (did you mean Text?)"},
        {"expect keyword Lamp _EMISSION maybe", "a keyword is on or off, not \"maybe\""},
        {"expect animator Dog Walk yes", "the value must be a finite number, not \"yes\""},
        {"expect position Canvas 0 0 0 near 1", "usage: expect position PATH X Y Z [within D]"},
        {"expect position Canvas 0 0 0 within -1",
         "the distance must be a finite number, 0 or more"},
        {"expect number Canvas Image.fill_amount from 0 1",
         "usage: expect number PATH COMPONENT.FIELD between A B"},
        {"expect number Canvas fill_amount between 0 1",
         "the field is written COMPONENT.FIELD (Image.fill_amount), not \"fill_amount\""},
        {"expect number Canvas Image.fill_amount between 1 0",
         "the lower bound 1 is above the upper 0"},
        {"expect playing-from-start", "wrong number of arguments: 0 given"},
        {"expect audio-position Speaker -1", "the position must be a finite number, 0 or more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string lines = c.line;
        // The same count as for failed expectations: 2 for a single line, 3 when the case first
        // loads play.json.
        const int line = 2 + static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
        // Nothing is added after the case, so the faulty line is the last of the script, and the
        // counts below come from that one fault.
        const Outcome run = menu_script(lines + "\n");
        EXPECT_EQ(run.signal, 0);
        // The leading ": " and line number belong to the match, so the message has to begin with
        // the expected text; extra words are allowed after it alone.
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
    // Compared whole and not as a part, so a third message or a change of order fails here. The
    // list of known commands is written out in full: adding, renaming or moving a command in the
    // runner means changing this text too.
    EXPECT_EQ(run.err,
              file + ":2: the number of frames must be a whole number, 0 or more, not \"x\"\n" +
                  file +
                  ":5: unknown command \"hop\" (known: flow, load, set-key, delete-key, frames, "
                  "seconds, wait-until, frame-time, time-scale, press, tap, back, joystick, "
                  "release, steer, drag, activate, deactivate, enable, disable, move, call, set, "
                  "log, set-memory, set-display, low-memory, set-today, screenshot, expect)\n");
    EXPECT_EQ(run.code, 1);
}

TEST_F(ScenarioRunnerTest, EveryFileRunsAndTheCountsSayHowManyFailed) {
    const std::string failing = script("a.scn", "expect key Coins 1\n");
    const std::string passing = script("b.scn", "expect no-key Coins\n");
    // The path is put together but no file is written there, which makes it the case of a script
    // that cannot be read.
    const std::string missing = (dir_.path() / "absent.scn").string();
    // A failing script stands first, so the pass of the second shows that the run goes on after a
    // failure. The missing file and the folder each count as a failed file: 1 passed and 1 + 1 + 1
    // = 3 failed.
    const Outcome run = pawtown({failing, passing, missing, dir_.path().string()});
    EXPECT_THAT(run.err, HasSubstr(failing + ":1: expected key \"Coins\" 1, actual no such key"));
    EXPECT_THAT(run.err, HasSubstr(missing + ": cannot read the file"));
    EXPECT_THAT(run.err, HasSubstr(dir_.path().string() + ": is a folder, not a script"));
    EXPECT_EQ(run.out, "1 passed, 3 failed\n");
    EXPECT_EQ(run.code, 1);
}

// The same two scripts run in the same order with and without a store. Only the option differs, so
// it alone decides whether the second script sees the keys that the first one set.
TEST_F(ScenarioRunnerTest, EachFileHasAFreshStoreUnlessOneIsGiven) {
    const std::string writes =
        script("writes.scn", "set-key Coins int 40\nset-key Volume float 0.5\n");
    const std::string reads = script("reads.scn", "expect key Coins 40\nexpect key Volume 0.5\n");

    // Both files are run by one process, yet the second finds no key: the store is renewed for
    // each file and not just for each run. It stops at its first line, so Volume is not looked at
    // here.
    const Outcome fresh = pawtown({writes, reads});
    EXPECT_THAT(fresh.err, HasSubstr("reads.scn:1: expected key \"Coins\" 40, actual no such key"));
    EXPECT_EQ(fresh.out, "1 passed, 1 failed\n");

    // The folder `shared` has not been made by this test, so the run has to create it along with
    // the store. A run that needed it to exist would fail here.
    const std::string store = (dir_.path() / "shared" / "settings.db").string();
    const Outcome shared = pawtown({"--store", store, writes, reads});
    EXPECT_EQ(shared.err, "");
    EXPECT_EQ(shared.out, "2 passed, 0 failed\n");
    EXPECT_EQ(shared.code, 0);
    // The keys stay in that store after the run.
    const Outcome again = pawtown({"--store=" + store, reads});
    // This run has just the reading script, so both values can come from nowhere but the store
    // left behind by the run before. It also covers the spelling with an equals sign,
    // `--store=PATH`.
    EXPECT_EQ(again.out, "1 passed, 0 failed\n");
}

// A flow is found by name under flows/ in the content folder, and its scene paths are taken from
// the content folder too, not from flows/.
TEST_F(ScenarioRunnerTest, FlowBootsSceneZeroOfItsBuildList) {
    // The list calls the scene "Menu" while its file is menu.json. `expect scene Menu` below
    // therefore shows that a scene booted by a flow has the name from the list, whereas one loaded
    // by file has the name of the file.
    dir_.write("content/flows/level.json",
               R"({"scenes": [{"name": "Menu", "file": "scenes/menu.json"}]})");
    dir_.write("content/scenes/menu.json", menu_scene);
    // A flow that exists but lists nothing has no scene zero to boot. It must fail at the line
    // that names it and not leave the script running on without a scene.
    dir_.write("content/flows/quest.json", R"({"scenes": []})");
    const std::string content = (dir_.path() / "content").string();

    // The expectations follow the flow with no frames between, so the scene must be loaded and
    // active by the time the command is done.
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

// The three loads in one script take the three ways to a file: beside the scenario, in the content
// folder when nothing lies beside it, and by its full path.
TEST_F(ScenarioRunnerTest, SceneFilesAreFoundBesideTheScenarioThenInTheContentFolder) {
    dir_.write("content/scenes/other.json", R"({"objects": [{"name": "Elsewhere"}]})");
    // A second menu.json with other contents tells the two places apart. If the content folder
    // were searched first, the load would give "NotThisOne" and `expect active Canvas` would fail.
    dir_.write("content/menu.json", R"({"objects": [{"name": "NotThisOne"}]})");
    const std::string content = (dir_.path() / "content").string();
    // scenes/other.json exists in the content folder alone, so it is found by the second place
    // searched. The last load has a full path, and the scene is still named just "menu", without
    // its folders.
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
    // In order: no script at all, a seed that is no number, a negative seed, a seed without its
    // value, an unknown option and a store without its value. Where a script is given it is a good
    // one, so the arguments alone are to blame.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--seed", "x", ok}, {"--seed", "-1", ok}, {"--seed"}, {"--fast", ok}, {"--store"}};
    for (const auto& args : cases) {
        const Outcome run = pawtown(args);
        // 2 sets a wrong command line apart from 1, a script that failed. The arguments are
        // printed with a failure because the loop has no other mark of which case it was in.
        EXPECT_EQ(run.code, 2) << ::testing::PrintToString(args);
        EXPECT_THAT(run.err, HasSubstr("usage: pawtown scenario"));
    }
    // 4294967295 is 2^32 - 1, the largest 32-bit unsigned number, so the seed must not be read
    // through a signed 32-bit type.
    EXPECT_EQ(pawtown({"--seed", "4294967295", ok}).code, 0);
    // Covers `--seed=7` written as one word, and `--`, after which the remaining words are taken
    // as scripts.
    EXPECT_EQ(pawtown({"--seed=7", "--", ok}).code, 0);
}

TEST_F(ScenarioRunnerTest, HostileValuesFailTheLineInsteadOfTheProgram) {
    // 100000 opening brackets and as many closing ones: well formed as brackets go, but far too
    // deep. A reader that calls itself for each level without a limit could run out of stack on
    // this, which would show as a signal and not as a message.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const Outcome run = menu_script("set Canvas/Meter Image color " + deep + "\n");
    EXPECT_EQ(run.signal, 0);
    EXPECT_THAT(run.err, HasSubstr("case.scn:2: the value nests deeper than 32 levels"));
    EXPECT_EQ(run.code, 1);
}

TEST_F(ScenarioRunnerTest, AScriptWithNoCommandsFailsRatherThanPassingUnchecked) {
    const std::string empty = script("empty.scn", "");
    // A comment, an empty line and a line of nothing but spaces: none of them is a command, so
    // this file must be treated like the empty one.
    const std::string comments = script("comments.scn", "# to do: check the menu\n\n   \n");
    const Outcome run = pawtown({empty, comments});
    EXPECT_THAT(run.err, HasSubstr(empty + ": has no commands"));
    EXPECT_THAT(run.err, HasSubstr(comments + ": has no commands"));
    // Both are failures, although no expectation in them failed. A script whose steps were all
    // commented out would otherwise count as a pass.
    EXPECT_EQ(run.out, "0 passed, 2 failed\n");
    EXPECT_EQ(run.code, 1);
}

// Everything is named relative to the working directory, and the script lies in a folder of its
// own, so no scene file is beside it. The scene is reached twice, first through the flow and then
// by `load`; joining "mine" to a path that already has it would look in mine/mine and find
// nothing.
TEST_F(ScenarioRunnerTest, AContentFolderRelativeToTheWorkingDirectoryIsReadOnce) {
    dir_.write("mine/flows/level.json",
               R"({"scenes": [{"name": "Yard", "file": "scenes/yard.json"}]})");
    dir_.write("mine/scenes/yard.json", R"({"objects": [{"name": "Kennel"}]})");
    dir_.write("elsewhere/check.scn",
               "flow level\nexpect scene Yard\nload scenes/yard.json\nexpect count Kennel 1\n");
    // Calls run_process directly because the fixture's helpers pass no working directory. Here the
    // third argument sets it, so that "mine" and "elsewhere/check.scn" can be found.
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
    // The file has the name of the command that opens links on a Linux desktop. All it does is
    // create the mark, whose full path is quoted so that the working directory and spaces do not
    // matter.
    const std::string browser = dir_.write("bin/xdg-open", "#!/bin/sh\ntouch '" + mark + "'\n");
    // A file without the execute permission is passed over when a command is looked up on PATH,
    // and the mark would then be missing for the wrong reason.
    fs::permissions(browser, fs::perms::owner_all);
    // Copied into a string at once, because the pointer that getenv returns may stop being valid
    // when setenv changes the variable.
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The folder goes in front of the old PATH, so this xdg-open is found ahead of an installed
    // one. The old entries stay, since other commands must still be found.
    setenv("PATH", (dir_.path().string() + "/bin:" + old_path).c_str(), 1);
    // No --content is given, so `flow level` is the game's own flow and not one written here; the
    // button's path and the address depend on the real menu. The frame after the press is needed
    // because a press takes effect in the next frame.
    const std::string opens = script("opens.scn", R"(flow level
seconds 3
press Canvas/PrivacyButton
frames 1
expect opened https://pawtown.example/privacy
)");
    const std::string later =
        script("later.scn", "expect opened https://pawtown.example/privacy\n");
    const Outcome run = pawtown({opens, later});
    // Restored before the checks. The environment is shared by the tests that run later in this
    // process, and they should not find the folder on their PATH.
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_THAT(run.err, HasSubstr(later + ":1: expected the browser asked to open"));
    EXPECT_EQ(run.out, "1 passed, 1 failed\n");
    // The first script passed, so the link was asked for and recorded; the missing mark shows that
    // recording it did not start the command.
    EXPECT_FALSE(fs::exists(mark));
}

// A wait ends in the first frame after which its condition holds: the music, started with the
// press, is then exactly one frame into its clip.
TEST_F(ScenarioRunnerTest, WaitUntilRunsFramesOnlyUntilTheConditionHolds) {
    // A frame lasts 1/60 s = 0.016667 s, and the tolerance of 0.00001 is far below that, so one
    // frame too many would be seen. The lamp is 0.5 from the point asked for, within its 0.6. The
    // wait for 1 s allows 0.01 either way: the window from 0.99 to 1.01 is 0.02 wide, more than
    // one frame, so a frame is sure to land in it; the 59th is at 0.9833 and the 60th at 1.
    const Outcome run = pawtown({script("wait.scn", R"(load stage.json
call Music AudioSource play
press Canvas/Go
wait-until text Canvas/Status Going within 5
expect audio-position Music 0.016667 0.00001
wait-until expect text Canvas/Status Going       # holds already: no frame runs
expect audio-position Music 0.016667 0.00001
wait-until position Lamp 1 2 3.5 within 0.6 within 1   # the lamp's own tolerance, then the wait's
wait-until audio-position Music 1 0.01 within 2
expect audio-position Music 1 0.01
)")});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "1 passed, 0 failed\n");
}

TEST_F(ScenarioRunnerTest, WaitUntilFailsWithTheConditionsLastValue) {
    // `lines` ends with the wait that must run out, and `message` starts with how long it waited,
    // followed by what a plain expectation would have said at that moment.
    struct Case {
        const char* lines;
        const char* message;
    };
    // Times are game time at 60 frames a second: 0.5 s is 30 frames, 0.1 s is 6 and the default of
    // 10 s is 600. An object that does not exist is waited for like anything else, since it may
    // still appear, and is reported when time is up. `within 0` runs no frame at all, so the press
    // before it is still queued. With a single `within`, the lamp gets no tolerance of its own and
    // 3.5 does not match 3.
    const Case cases[] = {
        {"wait-until text Canvas/Status Gone within 0.5",
         "waited 0.5 s (30 frames): expected text of \"Canvas/Status\" \"Gone\", actual \"Ready\""},
        {"wait-until active Canvas/Later within 0.1",
         "waited 0.1 s (6 frames): no object \"Canvas/Later\" in the loaded scenes"},
        {"call Music AudioSource play\nwait-until stopped Music",  // ten seconds by default
         "waited 10 s (600 frames): expected the sound of \"Music\" stopped, actual playing"},
        {"press Canvas/Go\nwait-until text Canvas/Status Gone within 0",
         "waited 0 s (0 frames): expected text of \"Canvas/Status\" \"Gone\", actual \"Ready\" (a "
         "press or key is still queued"},
        {"wait-until position Lamp 1 2 3.5 within 0.6",  // the trailing within is the wait's
         "waited 0.6 s (36 frames): expected position of \"Lamp\" (1, 2, 3.5), actual (1, 2, 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string lines = c.lines;
        const int line = 2 + static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
        // Uses the stage scene and not the menu, since the cases need its music and its lamp; that
        // is why menu_script is not used here.
        const Outcome run = pawtown({script("case.scn", "load stage.json\n" + lines + "\n")});
        EXPECT_THAT(run.err, HasSubstr("case.scn:" + std::to_string(line) + ": " + c.message));
        EXPECT_EQ(run.code, 1);
    }
}

// The resolution adjuster measures its frame rate from the frame's length: a slow device is
// four frames a second, and each of them really lasts a quarter of a second.
TEST_F(ScenarioRunnerTest, FrameTimeMakesEachFrameLastThatLongInRealTime) {
    // 250 ms a frame makes 1000 / 250 = 4 frames in the second asked for, and the component should
    // measure 4 frames a second from them. After `frame-time off` the script runs 60 ordinary
    // frames to show that the setting can be undone.
    const std::string slow = script("slow.scn", R"(load screen.json
frame-time 250
seconds 1                       # four frames of a quarter of a second
expect field Adjuster QualitySettingsAdjusterScript currentFrameRate 4
frame-time off
frames 60                       # the fixed frames again, which do not wait
)");
    // A steady clock is not moved when the system's time is set, so the difference is time that
    // really passed. It covers starting the program as well as the script.
    const auto start = std::chrono::steady_clock::now();
    const Outcome run = pawtown({slow});
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "1 passed, 0 failed\n");
    // Four frames of 0.25 s have to take at least one real second. Had the frames merely been told
    // they were long, the run could end sooner.
    EXPECT_GE(took, 1.0);
    // The upper bound is wide, leaving room for start-up and a busy machine. It catches a run that
    // hangs about and does not measure the 60 fixed frames closely.
    EXPECT_LT(took, 10.0);
}

// A phone held upright with a notch and a home bar: the fitter's anchors leave them out, and a
// low-memory warning lowers the phone's own resolution.
TEST_F(ScenarioRunnerTest, SetDisplayIsTheScreenTheGameAdaptsTo) {
    // The cut-outs are given as left, top, right, bottom, while anchors are fractions measured
    // from the bottom. The lower anchor is 40 / 1280 = 0.03125 and the upper one 1 - 80 / 1280 =
    // 0.9375. After the memory warning both sides are 0.8 of what they were: 720 x 0.8 = 576 and
    // 1280 x 0.8 = 1024. The frame after each display gives the fitter its turn before it is read.
    const Outcome run =
        pawtown({script("phone.scn", R"(set-display 720 1280 safe-area 0 80 0 40 dpi 420
load screen.json
frames 1
expect resolution 720 1280 full-screen        # the adjuster goes full screen as it starts
expect field Adjuster QualitySettingsAdjusterScript screenWidth 720
expect field Canvas/Safe SafeAera minAnchor [0,0.03125]
expect field Canvas/Safe SafeAera maxAnchor [1,0.9375]
low-memory
expect resolution 576 1024 windowed
set-display 1280 720                          # a new display has no cut-outs
frames 1
expect field Canvas/Safe SafeAera minAnchor [0,0]
expect field Canvas/Safe SafeAera maxAnchor [1,1]
)")});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "1 passed, 0 failed\n");
}

// A tap goes where the window sends a click: to the topmost element under the point, in the
// interface laid out inside the safe area.
TEST_F(ScenarioRunnerTest, TapPressesWhatIsUnderThePointAsTheWindowDoes) {
    // Tap points count from the top left corner. The button covers x 540 to 740 and y 310 to 410,
    // so (735, 405) is 5 pixels inside its corner. The cover has no button but is drawn later, and
    // takes the tap. With 200 pixels cut off on the left, the middle moves to 200 + 1080 / 2 = 740
    // and the button to 640 to 840: 545 now misses and 835 hits. The text is set back to Ready so
    // that a later miss can be seen.
    const Outcome run = pawtown({script("tap.scn", R"(load screen.json
tap 100 100                 # beside the button
frames 1
expect text Canvas/Status Ready
tap 735 405                 # the button's lower right corner
frames 1
expect text Canvas/Status Going
set Canvas/Status Text text Ready
activate Canvas/Cover
tap 640 360
frames 1
expect text Canvas/Status Ready
deactivate Canvas/Cover
set-display 1280 720 safe-area 200 0 0 0
tap 545 360                 # where the button was: the safe area moved it 100 pixels right
frames 1
expect text Canvas/Status Ready
tap 835 360
frames 1
expect text Canvas/Status Going
)")});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "1 passed, 0 failed\n");
}

// A tap at an element's centre, as drawn: the same place whatever the display.
TEST_F(ScenarioRunnerTest, TapOnAnElementPressesItWhereverItIsDrawn) {
    const Outcome run = pawtown({script("tap.scn", R"(load screen.json
set-display 720 1280 safe-area 0 80 0 0
tap Canvas/Go
frames 1
expect text Canvas/Status Going
set Canvas/Status Text text Ready
activate Canvas/Cover
tap Canvas/Go
frames 1
expect text Canvas/Status Going
)")});
    // The hint names both elements, the one aimed at and the one that was hit. A tap given as a
    // point has its coordinates in this place instead.
    EXPECT_THAT(run.err, HasSubstr("tap.scn:10: expected text of \"Canvas/Status\" \"Going\", "
                                   "actual \"Ready\" (the tap at the centre of \"Canvas/Go\" "
                                   "landed on \"Canvas/Cover\", which takes no press)"));
    EXPECT_EQ(run.out, "0 passed, 1 failed\n");
}

// A screen of a phone game, each case a small fault of its layout that a player would meet on
// one shape of screen: the canvas keeps its shorter side 720 units, as the game's do.
TEST_F(ScenarioRunnerTest, AScreenThatDoesNotFitSaysWhatAndWhereAtEachSize) {
    // Builds the JSON of one child of the canvas. `rect` is the whole object of RectTransform
    // fields. `rest` is pasted in directly after that component, so it must be empty or begin with
    // a comma. Order matters to the callers: an element written later is drawn over the earlier
    // ones and takes their taps.
    auto element = [](const std::string& name, const std::string& rect, const std::string& rest) {
        return R"({"name": ")" + name +
               R"(", "components": [{"type": "RectTransform", "fields": )" + rect + "}" + rest +
               "]}";
    };
    // Begins with a comma because it continues the list of components that `element` has opened.
    // The image gives the button an area that can be seen and tapped.
    const std::string button = R"(, {"type": "Image"}, {"type": "Button"})";
    // The same without a button: it covers what is beneath it and can take a tap, but does nothing
    // with one.
    const std::string picture = R"(, {"type": "Image"})";
    // Centred 150 left of the middle and 200 wide, so it reaches from -250 to -50. A neighbour at
    // +150 covers 50 to 250 and leaves a gap of 100, while one at -50 covers -150 to 50 and shares
    // 100 units with it, including the first one's centre.
    const char* centre_left = R"({"anchored_position": [-150, 0], "size_delta": [200, 100]})";
    // `sizes` goes into the script as written. `faults` must be complete, because the loop counts
    // them too. At 720x1280 the canvas is 720 units wide and a unit is a pixel, so the edges are
    // 360 from the middle. "Next" ends at 540 + 124 / 2 = 602, which is 602 - 360 = 242 past; the
    // banner of 820 reaches 410 each way, 50 past either edge.
    struct Case {
        const char* name;
        std::string elements;
        const char* sizes;
        std::vector<std::string> faults;  // all of them, at their sizes; none: it fits
    } cases[] = {
        {"a button and one beside it",
         element("A", centre_left, button) + "," +
             element("B", R"({"anchored_position": [150, 0], "size_delta": [200, 100]})", button),
         "1280x720 720x1280",
         {}},
        {"two buttons run into each other",
         element("A", centre_left, button) + "," +
             element("B", R"({"anchored_position": [-50, 0], "size_delta": [200, 100]})", button),
         "1280x720",
         {"at 1280x720: a tap at the centre of \"Canvas/A\" lands on \"Canvas/B\"",
          "at 1280x720: \"Canvas/A\" and \"Canvas/B\" overlap"}},
        {"a button placed for a wide screen only",
         element("Next", R"({"anchored_position": [540, 0], "size_delta": [124, 124]})", button),
         "1280x720 720x1280",
         {"at 720x1280: \"Canvas/Next\" reaches 242 px past the right edge of the safe area"}},
        {"a banner wider than a tall screen",
         element("Ribbon", R"({"anchored_position": [0, 200], "size_delta": [820, 100]})", picture),
         "1280x720 720x1280",
         {"at 720x1280: \"Canvas/Ribbon\" is cut off 50 px past the left edge, 50 px past the "
          "right edge of the safe area"}},
        {"a title in letters too large for a tall screen",
         element(
             "Title", R"({"anchored_position": [0, 200], "size_delta": [1000, 100]})",
             R"(, {"type": "Text", "fields": {"text": "Pawtown: The Great Hunt", "font_size": 80}})"),
         "1280x720 720x1280",
         {"at 720x1280: the text of \"Canvas/Title\" is cut off"}},
        {"a picture over a button's middle takes its taps",
         element("A", centre_left, button) + "," +
             element("Badge", R"({"anchored_position": [-150, 0], "size_delta": [40, 40]})",
                     picture),
         "1280x720",
         {"at 1280x720: a tap at the centre of \"Canvas/A\" lands on \"Canvas/Badge\"",
          "at 1280x720: \"Canvas/A\" lies partly under \"Canvas/Badge\""}},
        {"a counter in the corner meets a centred title on a squarer screen",
         element(
             "Coins",
             R"({"anchor_min": [1, 1], "anchor_max": [1, 1], "anchored_position": [-150, -60], "size_delta": [250, 70]})",
             picture) +
             "," +
             element("Ribbon", R"({"anchored_position": [0, 300], "size_delta": [620, 100]})",
                     picture),
         "1280x720 1024x768",
         {"at 1024x768: \"Canvas/Coins\" and \"Canvas/Ribbon\", anchored to different places, run "
          "into each other"}},
        {"an open panel over the menu hides what lies beneath it",
         element("A", centre_left, button) + "," +
             element("Panel",
                     R"({"anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0]})",
                     picture) +
             "," +
             element("Close", R"({"anchored_position": [-100, 0], "size_delta": [80, 80]})",
                     button),
         "1280x720 720x1280 2400x1080 1024x768",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With shorter_side the 720 units are laid along the shorter side. At 1024x768 the scale
        // is 768 / 720, so the width is 960 units and the right edge is 480 from the middle: the
        // counter covers 205 to 455 and meets the title, which ends at 310. At 1280x720 the edge
        // is at 640, the counter starts at 365 and the two stay apart.
        dir_.write("fits.json", std::string(R"({"objects": [{"name": "Canvas", "components": [
            {"type": "Canvas", "fields": {"screen_match_mode": "shorter_side"}}], "children": [)") +
                                    c.elements + "]}]}");
        const Outcome run = pawtown({script(
            "fits.scn", std::string("load fits.json\nexpect screen-fits ") + c.sizes + "\n")});
        EXPECT_EQ(run.signal, 0);
        // No faults listed means that the screen must pass at each size given. The last case
        // matters here: its first button lies under an open panel, and that must not be reported
        // as an overlap.
        if (c.faults.empty()) {
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.code, 0);
            continue;
        }
        EXPECT_THAT(run.err, HasSubstr("fits.scn:2: expected the screen to fit, actual"));
        // The log's last lines follow the faults in the same output and would upset the count of
        // lines, so the text is cut before their heading. Without that heading, find gives npos
        // and substr keeps the whole text.
        const std::string said = run.err.substr(0, run.err.find("last log lines"));
        const auto lines = std::count(said.begin(), said.end(), '\n');
        // One line for the heading and one for each fault, so two faults give 3. This is what
        // catches a fault too many; the loop after it would just find the ones that are missing.
        // The text is printed to show which one came extra.
        EXPECT_EQ(lines, 1 + static_cast<long>(c.faults.size())) << said;
        // The newline and the four spaces hold each fault to a line of its own. They may come in a
        // different order from the one in the table.
        for (const std::string& f : c.faults) EXPECT_THAT(run.err, HasSubstr("\n    " + f));
        EXPECT_EQ(run.code, 1);
    }
}

// Screenshots go only where --screenshots says, named after the size they are drawn at; with
// no folder named nothing is drawn, and the display is as it was after them.
TEST_F(ScenarioRunnerTest, ScreenshotsAreDrawnAtEachSizeIntoTheFolderNamed) {
    const std::string shots = (dir_.path() / "shots").string();
    // The folder is made first because the runner does not make one: a folder that is missing is
    // refused, as the last check of this test shows.
    std::filesystem::create_directory(shots);
    // The cut-out of 30 at the top leaves 690 pixels, whose middle is at 30 + 690 / 2 = 375, the
    // point that is tapped. The pictures at other sizes come before it, so the resolution check
    // and the tap also see whether drawing them left the display changed.
    const std::string file = script("shots.scn", R"(load screen.json
set-display 1280 720 safe-area 0 30 0 0
screenshot menu 720x1280 1024x768
screenshot plain
expect resolution 1280 720
tap 640 375                 # the button, still 15 pixels down for the cut-out
frames 1
expect text Canvas/Status Going
)");
    const Outcome drawn = pawtown({"--screenshots", shots, file});
    EXPECT_EQ(drawn.err, "");
    EXPECT_EQ(drawn.out, "1 passed, 0 failed\n");
    // A size asked for is added to the name, as in menu_720x1280.png; a screenshot without sizes
    // has the bare name and the size of the current display. The first entry spells out std::tuple
    // to give the list its type, and the braces after it convert to that.
    for (const auto& [name, w, h] : {std::tuple{"menu_720x1280.png", 720, 1280},
                                     {"menu_1024x768.png", 1024, 768},
                                     {"plain.png", 1280, 720}}) {
        SCOPED_TRACE(name);
        pt::engine::Image8 image;
        std::string error;
        // An assertion and not an expectation: without a picture there is nothing to measure, so
        // the test ends here with the reader's own message.
        ASSERT_TRUE(
            pt::engine::read_png((std::filesystem::path(shots) / name).string(), image, error))
            << error;
        EXPECT_EQ(image.width, w);
        EXPECT_EQ(image.height, h);
    }
    // Emptied and made again, so that a picture left from the first run cannot be taken for one
    // drawn by the second.
    std::filesystem::remove_all(shots);
    std::filesystem::create_directory(shots);
    // The same script, with its screenshot lines, must still pass when no folder is named, so a
    // script can be run either way without being edited.
    const Outcome undrawn = pawtown({file});
    EXPECT_EQ(undrawn.out, "1 passed, 0 failed\n");
    EXPECT_TRUE(std::filesystem::is_empty(shots));
    // A folder that does not exist counts as a wrong argument, hence 2 and not 1: it is refused as
    // part of the command line, and not as a failed script.
    const Outcome nowhere = pawtown({"--screenshots", (dir_.path() / "absent").string(), file});
    EXPECT_EQ(nowhere.code, 2);
}

TEST_F(ScenarioRunnerTest, WhatIsDrawnAndPlayedCanBeChecked) {
    // A keyword can be asked of an object, through the material it is drawn with, or of the
    // material by name; the lamp is drawn with TownSky, so both agree. "From the start" still
    // holds one frame in, while two frames, 2/60 = 0.0333 s, are too many, as the table of
    // failures shows. Playing the music again takes it back to 0. The stick is left held for the
    // ten frames, so the dog is moving when it is read.
    const Outcome run = pawtown({script("drawn.scn", R"(load stage.json
expect keyword Lamp _EMISSION off
expect keyword TownSky _EMISSION off
expect no-component Lamp AudioSource
expect no-component Canvas Text
expect position Lamp 1.05 2 3 within 0.1
expect number Music AudioSource volume between 0.9 1
call Music AudioSource play
expect playing-from-start Music
frames 1
expect playing-from-start Music     # one frame into its clip
frames 1
expect audio-position Music 0.0333 0.001
call Music AudioSource play
expect audio-position Music 0
call Sparks ParticleSystem play
expect bursting Sparks
frames 1
expect bursting Sparks              # one frame into its play

load scenes/fixtures/animals/meadow.json
frames 1
expect animator Dog Moving false
joystick Hud/Stick 0 1
frames 10
expect animator Dog Moving true
call Dog AnimalStats damage 10
expect animator Dog Hit true        # a trigger reads true once set
expect animator Dog Dead false
expect animator Dog VerticalSpeed 0 0.5
)")});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "1 passed, 0 failed\n");
}

// Components switched on and off directly, an operation given no object, and a template
// changed before a copy of it is made: the copy has the change.
TEST_F(ScenarioRunnerTest, ComponentsTemplatesAndEmptyReferencesCanBeSetAndCalled) {
    // The template has a text on its root and another on a child, so the script can check that a
    // change by path reaches both levels and that both changes are in the copy.
    dir_.write("content/templates/Spark.json", R"({"objects": [{"name": "Spark",
      "components": [{"type": "Text", "fields": {"text": "as made"}}],
      "children": [{"name": "Glow", "components": [{"type": "Text"}]}]}]})");
    // The gate's box is 2 wide and centred at x = 10, so it covers 9 to 11 and is away from the
    // dog at the origin. Nothing sets it off until the script moves it there, which gives the
    // template time to be changed first.
    dir_.write("content/scenes/gate.json", R"({"objects": [
      {"name": "Gate", "position": [10, 0, 0], "components": [
        {"type": "BoxCollider", "fields": {"size": [2, 2, 2], "is_trigger": true}},
        {"type": "path", "fields": {"blast": "template:Spark"}}]},
      {"name": "Dog", "tag": "Player", "components": [{"type": "BoxCollider"}]}]})");
    // --content points the run at the temporary folder in place of the default one, so the assets
    // that the scenes draw on have to be copied into it.
    fs::copy(PAWTOWN_SOURCE_DIR "/content/assets", dir_.path() / "content/assets",
             fs::copy_options::recursive);
    const std::string content = (dir_.path() / "content").string();
    // `expect no-object Spark` stands between the change and the move: changing a template must
    // not put a copy in the scene. `null` hands the operation an empty reference, and the script
    // then checks the log line for that case after the video has gone. The waits have limits of 2
    // and 6 seconds of game time, so a service that gives no answer fails at a line of its own.
    const Outcome run = pawtown({"--content", content, script("set.scn", R"(load scenes/gate.json
set template:Spark Text text "set before"
set template:Spark/Glow Text text bright
expect field template:Spark Text text "set before"
expect no-object Spark
move Gate 0 0 0                 # over the dog: the gate's blast is a copy of the template
frames 3
expect text Spark "set before"
expect text Spark/Glow bright

load ads.json
wait-until log "AdmobMediationManager::HandleRewardBasedVideoLoaded event received" within 2
frames 40
call Ads GoogleAdMobController ShowRewardedAd null
expect active RewardedVideo
wait-until no-object RewardedVideo within 6
expect log "AdmobMediationManager::Call Back Object is Null, Cant Reward Users. Needs a Fix in Code."

load play.json
disable Rig/Pivot/Holder/Camera Camera
expect disabled Rig/Pivot/Holder/Camera Camera
enable Rig/Pivot/Holder/Camera Camera
expect enabled Rig/Pivot/Holder/Camera Camera
enable Prop Text
expect enabled Prop Text
)")});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "1 passed, 0 failed\n");
}

// The stand-in keeps every load request the game made: a request made after the player
// declined personalised ads says so, the earlier ones do not.
TEST_F(ScenarioRunnerTest, AdRequestsCanBeCheckedLatestAndEvery) {
    // `ad-request` looks at the latest request and `ad-requests` at each one made so far. The
    // check that none has the extra "npa" comes before the call that declines, since it would fail
    // after it; from then on just the latest request is asked for it.
    const std::string passes = script("ads.scn", R"(load ads.json
expect ad-request unit test-unit
expect ad-requests test-device SIMULATOR
expect ad-requests test-device 0123456789ABCDEF0123456789ABCDEF
expect ad-requests child-directed false
expect ad-requests extra color_bg 9B30FF
expect ad-requests no-extra npa
call Ads GoogleAdMobController Initialize false
expect ad-request extra npa 1
)");
    const Outcome run = pawtown({passes});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "1 passed, 0 failed\n");

    // `message` is compared from its first word. For a failed check it says what was asked of the
    // request and then what the request really had.
    struct Case {
        const char* lines;
        const char* message;
    };
    // The first three ask the latest request for something it does not have. The fourth declines
    // and then asks every request for "npa"; the check stops at request 1 of 4, made in frame 0
    // before the choice, and names it. The last three are wrongly written lines and report what
    // may stand there.
    const Case cases[] = {
        {"expect ad-request keyword cats",
         "expected the latest ad request to carry the keyword "
         "\"cats\", actual keywords \"game\""},
        {"expect ad-request child-directed unspecified",
         "expected the latest ad request to be tagged child-directed unspecified, actual "
         "child-directed false"},
        {"expect ad-request test-device PHONE",
         "expected the latest ad request to list the test device \"PHONE\", actual test devices "
         "\"SIMULATOR\", \"0123456789ABCDEF0123456789ABCDEF\""},
        {"call Ads GoogleAdMobController Initialize false\nexpect ad-requests extra npa 1",
         "expected every ad request to carry the extra \"npa\" = \"1\", actual request 1 of 4 "
         "(frame 0) has extras \"color_bg\" = \"9B30FF\""},
        {"expect ad-request colour red",
         "an ad request is checked for test-device, keyword, "
         "extra, no-extra, child-directed or unit, not \"colour\""},
        {"expect ad-request extra npa", "usage: expect ad-request extra KEY VALUE"},
        {"expect ad-request child-directed maybe",
         "the child-directed tag is true, false or unspecified, not \"maybe\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const std::string lines = c.lines;
        const int line = 2 + static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
        const Outcome failed = pawtown({script("case.scn", "load ads.json\n" + lines + "\n")});
        EXPECT_THAT(failed.err, HasSubstr("case.scn:" + std::to_string(line) + ": " + c.message));
        EXPECT_EQ(failed.code, 1);
    }
    // The menu has no ad service, so the list of requests is empty. "Every request has it" would
    // be true of an empty list by logic alone; the runner must fail it, or a script would pass
    // without any request having been made.
    const Outcome none = menu_script("expect ad-requests keyword dogs\n");
    EXPECT_THAT(none.err, HasSubstr("case.scn:2: expected every ad request to carry the keyword "
                                    "\"dogs\", actual no ad request was made"));
}

// A pipe named as a script would block a plain read for ever; it is refused at once, and the
// other files still run.
TEST_F(ScenarioRunnerTest, AFileThatIsNotARegularFileIsRefusedWithoutWaiting) {
    const std::string fifo = (dir_.path() / "pipe.scn").string();
    // Nothing opens the pipe for writing, so a plain open for reading would wait without end. An
    // assertion is used because the rest of the test means nothing without the pipe.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string ok = script("ok.scn", "frames 1\n");
    // The pipe comes first, so the good script is reached only if the pipe was given up. Twenty
    // seconds are ample for both, and if they run out the run is killed.
    const Outcome run = pawtown_within(20, {fifo, ok});
    // Checked ahead of the rest so that a run that hung is named as such; the later checks would
    // fail as well but not say why.
    EXPECT_NE(run.code, 137) << "it waited on the pipe";
    EXPECT_THAT(run.err, HasSubstr(fifo + ": is not a regular file"));
    EXPECT_EQ(run.out, "1 passed, 1 failed\n");
    EXPECT_EQ(run.code, 1);
}

// Time that would never end in a test run ends at the file's limit, at the line it reached;
// the next file gets a limit of its own.
TEST_F(ScenarioRunnerTest, AFileStopsAtItsTimeLimitAtTheLineItReached) {
    // 1000000 is the most that `seconds` and a wait accept, so these lines are valid and have to
    // be stopped while they run. The short frames before and after show that the message names the
    // line that was reached and not the first or the last.
    const std::string long_wait = script("long.scn", "frames 1\nseconds 1000000\nframes 1\n");
    // 2147483647 is 2^31 - 1, the largest 32-bit signed number. At 60 frames a second it stands
    // for about 35.8 million seconds of play, some 414 days.
    const std::string many = script("many.scn", "frames 2147483647\n");
    const std::string waits =
        script("waits.scn", "load menu.json\nwait-until text Canvas/Status x within 1000000\n");
    const std::string quick = script("quick.scn", "frames 60\n");
    // The limit of 1 s is for each file, so three long ones need about 3 s in all, well under the
    // 60 s after which the run is killed. The quick script comes last: if the limit were shared by
    // the files, no time would be left for it.
    const Outcome run = pawtown_within(60, {"--time-limit", "1", long_wait, many, waits, quick});
    EXPECT_NE(run.code, 137) << "a file ran on past its limit";
    // Each entry is a path with the line at which that file must have stopped: 2 for the long
    // `seconds`, 1 for the frames and 2 for the wait, which has a load before it.
    for (const std::string& at : {long_wait + ":2: ", many + ":1: ", waits + ":2: "})
        EXPECT_THAT(run.err, HasSubstr(at + "stopped here: the file ran past its time limit of "
                                            "1 s of real time (--time-limit S sets another)"));
    EXPECT_EQ(run.out, "1 passed, 3 failed\n");

    // Zero, a negative number, a word, a number that is too large and infinity. Each is refused as
    // a wrong argument with 2, before the good script can run; 1e7 shows that the limit itself has
    // an upper bound.
    for (const char* limit : {"0", "-1", "x", "1e7", "inf"}) {
        const Outcome bad = pawtown({"--time-limit", limit, quick});
        EXPECT_EQ(bad.code, 2) << limit;
        EXPECT_THAT(bad.err, HasSubstr("--time-limit takes a number of seconds above 0"));
    }
}

// Eight megabytes of bad lines: the first twenty faults and a count of the rest.
TEST_F(ScenarioRunnerTest, AFileOfManyBadLinesShowsItsFirstFaultsAndCountsTheRest) {
    std::string lines;
    // 14 letters and spaces, 60 times x and a newline make 75 bytes a line, all with the same
    // fault, so the number of faults equals the number of lines.
    const std::string bad = "jump over the " + std::string(60, 'x') + "\n";
    while (lines.size() < 8 * 1024 * 1024) lines += bad;
    // Divides evenly, because the text is made of whole copies. 8388608 / 75 is a little over
    // 111848, and the loop adds one more copy to reach the size, so there are 111849 lines and
    // 111829 of them are not shown.
    const std::size_t count = lines.size() / bad.size();
    const std::string file = script("bad.scn", lines);
    const Outcome run = pawtown({file});
    // Twenty faults have to fit in 20000 bytes, under 1000 each on average. Without a cap, more
    // than a hundred thousand lines of messages would be written.
    EXPECT_LT(run.err.size(), 20000u);
    EXPECT_THAT(run.err, HasSubstr(file + ":20: unknown command \"jump\""));
    EXPECT_THAT(run.err, Not(HasSubstr(file + ":21:")));
    EXPECT_THAT(run.err,
                HasSubstr(file + ": " + std::to_string(count - 20) + " more bad lines not shown (" +
                          std::to_string(count) + " in all)"));
    EXPECT_EQ(run.code, 1);
}

}  // namespace
