// A run recorded as it was played comes back the same when replayed: the seed, the store it
// started from, every input with its frame, the window's changes to the display and the frames'
// lengths are all that a run depends on, and a replay that differs names the first frame that
// does. A player's bug report is then a file.
//
// Fixture: a scene of one button whose hook changes a text, beside a low-memory listener, written
// into the test's own content folder; and the shipped level flow, whose first level the autopilot
// plays through the menus while it is recorded.
#include <gmock/gmock.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "autopilot.h"
#include "engine/device_backend.h"
#include "engine/engine.h"
#include "engine/fnv_hash.h"
#include "engine/input_recording.h"
#include "engine/log_tap.h"
#include "platform/ui.h"
#include "process_support.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace pt;
using pt::testing::Outcome;
using pt::testing::StoreScope;
using pt::testing::TempDir;
using ::testing::HasSubstr;

constexpr const char* kButtonScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Go", "components": [{"type": "Button", "fields": {"on_click": [
      {"target": "Canvas/Label", "component": "Text", "operation": "set_text", "arg": "pressed"}],
      "on_locked": [{"target": "Canvas/Label", "component": "Text", "operation": "set_text",
                     "arg": "locked"}]}}]},
    {"name": "Label", "components": [{"type": "Text", "fields": {"text": "waiting"}}]}]},
  {"name": "Memory", "components": [{"type": "LowMemory"}]}
]})";

// A content folder of one scene, the flow "test".
struct ButtonContent {
    TempDir dir;
    explicit ButtonContent(const std::string& scene = kButtonScene) {
        dir.write("flows/test.json",
                  R"({"scenes": [{"name": "Room", "file": "scenes/room.json"}]})");
        dir.write("scenes/room.json", scene);
    }
    std::string root() const { return dir.path().string(); }
};

engine::EngineOptions options(const std::string& content, engine::SettingsStore* store) {
    engine::EngineOptions o;
    o.content_root = content;
    o.store = store;
    return o;
}

void boot(engine::Engine& engine, const std::string& flow) {
    ASSERT_TRUE(engine.scenes().use_flow(flow));
    engine.scenes().load(0, LoadMode::single);
    engine.scenes().end_of_frame();
}

struct Replayed {
    std::int64_t played = 0;
    std::optional<std::int64_t> first_difference;
    std::vector<std::string> missing;
    std::string label;
    int first_gameplay = -1;  // the first frame after which the active scene is "Gameplay"
};

// Replays a recording in process, as `pawtown replay` does: a fresh store filled from it, the
// day and memory it saw, the first scene booted as it was.
Replayed replay(const engine::Recording& r, const std::string& content) {
    TempDir dir;
    engine::SettingsStore store;
    store.open((dir.path() / "settings.db").string());
    for (const auto& e : r.start.store)
        e.type == engine::ValueType::int32 ? store.set_int(e.key, e.int_value)
                                           : store.set_float(e.key, e.float_value);
    engine::Engine engine(options(content, &store));
    engine::prepare_replay(engine, r.start);
    if (r.start.booted)
        boot(engine, r.start.flow);
    else
        EXPECT_TRUE(engine.scenes().use_flow(r.start.flow));
    engine::InputReplayer replayer(engine, r);
    Replayed out;
    while (replayer.next()) {
        const engine::SceneRecord* active = engine.scenes().active();
        if (out.first_gameplay < 0 && active && active->name == "Gameplay")
            out.first_gameplay = static_cast<int>(replayer.played() - 1);
    }
    out.played = replayer.played();
    out.first_difference = replayer.first_difference();
    out.missing = replayer.missing();
    if (engine.scenes().active() && engine.scenes().active()->name == "Room")
        out.label = pt::testing::component_at<Text>("Canvas/Label").text;
    return out;
}

engine::Recording read(const std::string& file) {
    engine::Recording r;
    std::string error;
    EXPECT_TRUE(engine::read_recording(file, r, error)) << error;
    return r;
}

Outcome pawtown(std::vector<std::string> args, const TempDir& dir) {
    args.insert(args.begin(), PAWTOWN_EXE);
    return pt::testing::run_process(std::move(args), dir.path(), dir.path(), 300);
}

// Records the button scene: a press, a window made smaller, a low-memory warning, a refused press.
std::string record_button_run(const ButtonContent& content, const TempDir& dir) {
    const std::string file = (dir.path() / "run.jsonl").string();
    engine::SettingsStore store;
    store.open((dir.path() / "settings.db").string());
    store.set_int("Coins", 40);  // what the run starts from goes with it
    engine::Engine engine(options(content.root(), &store));
    engine::RecordingStart start;
    start.flow = "test";
    std::string error;
    auto recorder = engine::InputRecorder::start(engine, file, start, error);
    EXPECT_TRUE(recorder) << error;
    if (!recorder) return file;
    boot(engine, "test");
    recorder->booted();
    engine.step();
    engine.input().press_button(pt::testing::component_at<Button>("Canvas/Go"));
    engine::set_display(800, 600);  // as a window resized between frames tells it
    engine.step(0.05);
    engine.input().warn_low_memory();
    engine.step(0.02);
    EXPECT_EQ(pt::testing::component_at<Text>("Canvas/Label").text, "pressed");
    engine.input().refuse_button(pt::testing::component_at<Button>("Canvas/Go"));
    engine.step();
    EXPECT_EQ(pt::testing::component_at<Text>("Canvas/Label").text, "locked");
    recorder->finish();
    EXPECT_EQ(recorder->write_error(), "");
    return file;
}

TEST(Replay, ARecordedRunComesBackTheSameAndAChangeNamesItsFirstFrame) {
    const ButtonContent recorded;
    const TempDir dir;
    const engine::Recording r = read(record_button_run(recorded, dir));
    ASSERT_EQ(r.frames.size(), 4u);
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.frames[1].input.size(), 1u);
    ASSERT_TRUE(r.frames[1].display.has_value());
    EXPECT_EQ(r.frames[1].display->native_width, 800);
    EXPECT_EQ(r.frames[1].seconds, 0.05);

    struct Case {
        std::string what;
        std::string scene;  // the content replayed on
        std::optional<std::int64_t> first_difference;
        std::vector<std::string> missing;
    };
    std::string renamed = kButtonScene, retexted = kButtonScene;
    renamed.replace(renamed.find("\"Go\""), 4, "\"Start\"");
    retexted.replace(retexted.find("\"pressed\""), 9, "\"tapped\"");
    const Case cases[] = {
        {"the same content", kButtonScene, std::nullopt, {}},
        // The button's press shows one frame later than the scene it is in.
        {"the press says something else", retexted, 1, {}},
        {"the button is renamed",
         renamed,
         0,
         {"frame 1: no Button \"Room: Canvas/Go\" for the recorded button",
          "frame 3: no Button \"Room: Canvas/Go\" for the recorded refused"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ButtonContent content(c.scene);
        const Replayed out = replay(r, content.root());
        EXPECT_EQ(out.played, 4);
        EXPECT_EQ(out.first_difference, c.first_difference);
        EXPECT_EQ(out.missing, c.missing);
    }
}

TEST(Replay, AWarningADisplayChangeOrARefusedPressLeftOutIsTheFrameThatDiffers) {
    const ButtonContent content;
    const TempDir dir;
    const engine::Recording whole = read(record_button_run(content, dir));
    engine::Recording no_resize = whole, no_warning = whole, no_refusal = whole;
    no_resize.frames[1].display.reset();
    no_warning.frames[2].input.clear();
    ASSERT_EQ(no_refusal.frames[3].input.size(), 1u);
    no_refusal.frames[3].input.clear();
    EXPECT_EQ(replay(no_resize, content.root()).first_difference, 1);
    EXPECT_EQ(replay(no_warning, content.root()).first_difference, 2);
    EXPECT_EQ(replay(no_refusal, content.root()).first_difference, 3);
}

TEST(Replay, ARecordingThatIsNotOneIsNamedByItsLine) {
    const ButtonContent content;
    const TempDir dir;
    const std::string good = pt::testing::read_file(record_button_run(content, dir));
    const std::string header = good.substr(0, good.find('\n') + 1);
    const std::string frame0 = R"({"frame": 0, "seconds": 0.02, "state": "0123456789abcdef"})";
    struct Case {
        std::string text;
        std::string error;  // empty: read, but cut short
    };
    const Case cases[] = {
        {"", "empty, not a recording"},
        {"{\"objects\": []}\n", ":1: not a pawtown recording"},
        {R"({"pawtown_recording": 7})"
         "\n",
         ":1: a recording of format 7; this pawtown reads format 1"},
        {header + R"({"frame": 1, "seconds": 0.02, "state": "0123456789abcdef"})"
                  "\n",
         ":2: frame 1 where frame 0 comes"},
        {header + frame0 + "\n" + R"({"frame": 1, "seconds": -1, "state": "0123456789abcdef"})",
         ":3: a frame of negative length"},
        {header +
             R"({"frame": 0, "seconds": 0.02, "input": [["tap", 3]], "state": "0123456789abcdef"})",
         ":2: an input of the unknown kind \"tap\""},
        {header +
             R"({"frame": 0, "seconds": 0.02, "input": [["button", "Room", "Go", [0]]], "state": "0123456789abcdef"})",
         ":2: a \"button\" input has 4 items, not 5"},
        {header + frame0 + "\nnot json\n" + frame0, ":3: not a line of JSON"},
        // A game killed mid-line leaves the last one cut: what came before still replays.
        {header + frame0 + "\n{\"frame\": 1, \"sec", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = dir.write("bad.jsonl", c.text);
        engine::Recording r;
        std::string error;
        const bool ok = engine::read_recording(file, r, error);
        if (c.error.empty()) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(r.frames.size(), 1u);
            EXPECT_THAT(r.cut_short, HasSubstr("cut short"));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_THAT(error, HasSubstr(c.error));
        }
    }
}

// The shipped level flow, as a player comes to level 1 through the menus: the autopilot's
// presses and drags are recorded, and `pawtown replay` plays them back.
TEST(Replay, ARecordedLevelOneReplaysToItsFinalStateAndAMovedGateNamesTheLoadFrame) {
    const TempDir dir;
    const std::string file = (dir.path() / "level1.jsonl").string();
    std::uint64_t final_state = 0;
    {
        engine::ErrorTap errors;
        engine::Engine engine(options(engine::default_content_root(), nullptr));
        StoreScope store(engine);
        ASSERT_TRUE(engine.scenes().use_flow("level"));
        std::string error;
        auto recorder = engine::InputRecorder::start(engine, file, {}, error);
        ASSERT_TRUE(recorder) << error;
        std::ostringstream out, err;
        autopilot::Report report(out, err);
        autopilot::Settings settings;
        settings.levels = 1;
        autopilot::Autopilot pilot(engine, settings, report);
        ASSERT_EQ(pilot.play_levels(), 1) << out.str() << err.str();
        recorder->finish();
        final_state = recorder->state();
        EXPECT_THAT(errors.lines, ::testing::IsEmpty());
    }
    const engine::Recording r = read(file);
    EXPECT_FALSE(r.start.booted) << "the autopilot asks for scene 0 itself";
    const Replayed here = replay(r, engine::default_content_root());
    EXPECT_EQ(here.first_difference, std::nullopt);
    ASSERT_GT(here.first_gameplay, 0);

    const Outcome same = pawtown({"replay", file}, dir);
    EXPECT_EQ(same.code, 0) << same.out << same.err;
    EXPECT_THAT(same.out, HasSubstr("Final state: " + engine::hex16(final_state) + " (recorded " +
                                    engine::hex16(final_state) + ")"));
    EXPECT_THAT(same.out, HasSubstr("the same state at every frame"));

    // The same content but for level 1's gate, a step to the side.
    const fs::path copy = dir.path() / "content";
    fs::copy(engine::default_content_root(), copy, fs::copy_options::recursive);
    const fs::path gameplay = copy / "scenes/level/gameplay.json";
    nlohmann::json scene = nlohmann::json::parse(pt::testing::read_file(gameplay));
    bool moved = false;
    for (auto& level : scene["objects"])
        if (level["name"] == "Level0")
            for (auto& child : level["children"])
                if (child["name"] == "ParkGate") {
                    child["position"][0] = child["position"][0].get<double>() + 1.5;
                    moved = true;
                }
    ASSERT_TRUE(moved);
    std::ofstream(gameplay) << scene.dump(1);
    const Outcome changed = pawtown({"replay", file, "--content", copy.string()}, dir);
    EXPECT_EQ(changed.code, 1) << changed.out << changed.err;
    EXPECT_THAT(changed.out, HasSubstr("the content differs from the recording's in 1 files:\n"
                                       "  scenes/level/gameplay.json (changed)"));
    EXPECT_THAT(changed.out,
                HasSubstr("First differing frame: " + std::to_string(here.first_gameplay) + " "));
}

// The real window's loop (offscreen here) records what it plays; an earlier recording is never
// written over.
TEST(Replay, PlayRecordsWhatTheWindowPlayedAndNeverWritesOverAFile) {
    const TempDir dir;
    const std::string file = (dir.path() / "menu.jsonl").string();
    const std::vector<std::string> env = {"DISPLAY=", "WAYLAND_DISPLAY="};
    auto play = [&](const std::string& into) {
        std::vector<std::string> argv = {PAWTOWN_EXE, "play",    "--frames",
                                         "90",        "--store", (dir.path() / "s.db").string(),
                                         "--record",  into};
        return pt::testing::Child(argv, dir.path(), pt::testing::Start{dir.path(), env, {}})
            .wait(300);
    };
    const Outcome played = play(file);
    ASSERT_EQ(played.code, 0) << played.out << played.err;
    EXPECT_THAT(played.out, HasSubstr("recorded 90 frames into " + file));
    const engine::Recording r = read(file);
    EXPECT_TRUE(r.start.booted);
    EXPECT_EQ(r.frames.size(), 90u);
    const Outcome back = pawtown({"replay", file}, dir);
    EXPECT_EQ(back.code, 0) << back.out << back.err;
    EXPECT_THAT(back.out, HasSubstr("the same state at every frame"));

    const std::string before = pt::testing::read_file(file);
    const Outcome again = play(file);
    EXPECT_EQ(again.code, 1);
    EXPECT_THAT(again.err, HasSubstr("exists already"));
    EXPECT_EQ(pt::testing::read_file(file), before);
}

}  // namespace
