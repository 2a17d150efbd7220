// Recordings of a game as it was played, and their replay.
//
// A recording holds what a run starts from (the flow or scene file, the seed, the window's size,
// the calendar day, the machine's memory, the settings store's starting contents and the hash
// of every content file) and then, frame by frame, what came from outside the game: the frame's
// real length, each input the input step delivered (keys, button presses and refused ones, joystick
// drags, scroll drags, low-memory warnings, with the pressed element named by scene and path), each
// change the window made to the display between frames, and the scene loads a tool driving the game
// asked for between frames. Each frame also keeps the state hash at its
// end (engine/state_hash.h). Since everything else in a run is determined by those, a replay
// that puts the same things in at the same frames reaches the same state, frame for frame; the
// first frame whose hash differs is where the replay parted from the recording.
//
// The file is JSON lines, readable and small enough to attach to a bug report: a header line,
// one line per frame written as the frame ends (so a game that crashes keeps every frame it
// finished), and an end line with the final state once the run ended cleanly. The header is
// written with the first frame.
//
//   {"pawtown_recording": 1, "flow": "level", "scene": null, "seed": 1, "booted": true,
//    "window": [1280, 720], "day": 20100, "memory_mb": 15890, "store": [["SelectedLevel", "int",
//    2]], "content": [["flows/level.json", "5d0c..."], ...]}
//   {"frame": 0, "seconds": 0.016666666666666666, "display": {...}, "state": "8f2e..."}
//   {"frame": 1, "seconds": 0.0167, "input": [["button", "MainMenu", "Canvas/Play", [12, 3]]],
//    "state": "..."}
//   {"end": true, "frames": 2, "state": "..."}
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content_hash.h"
#include "engine/engine.h"
#include "engine/input_queue.h"
#include "engine/object_address.h"
#include "engine/settings_store.h"

namespace pt::engine {

// What a run starts from.
struct RecordingStart {
    std::string flow = "level";
    // A scene file played instead of the flow's scene 0: inside the content folder as a path
    // from it ("scenes/level/gameplay.json"), else as given. Empty for none.
    std::string scene;
    std::uint32_t seed = 1;
    // Whether the first scene was loaded before the first frame, as `pawtown play` boots; when
    // not, the frames' scene requests bring it (a tool that drives the game asks for scene 0).
    bool booted = true;
    int window_width = 1280, window_height = 720;  // as the window was asked for
    long long day = 0;                             // the calendar day the game saw
    int memory_mb = 0;                             // the machine's memory the game saw
    std::vector<SettingsStore::Entry> store;
    std::vector<ContentFile> content;
};

// The display as the window tells it to the game; a recording keeps each change it made.
struct DisplayState {
    int native_width = 0, native_height = 0;
    int width = 0, height = 0;  // the rendering resolution
    bool full_screen = false;
    screen::PixelRect safe_area{};
    int dpi = 0;
    bool operator==(const DisplayState&) const = default;
};
DisplayState display_of(const ScreenState& screen);
void set_display_state(ScreenState& screen, const DisplayState& display);

struct RecordedInput {
    DeliveredInput::Kind kind = DeliveredInput::Kind::key;
    input::Key key = input::Key::escape;
    ComponentAddress target;  // a button, joystick or scroll rect
    Vec2 value{0, 0};
};

struct RecordedFrame {
    double seconds = 0;
    std::optional<DisplayState> display;  // the window changed it just before this frame
    std::vector<SceneRequest> scenes;     // asked from outside the game just before it
    std::vector<RecordedInput> input;
    std::uint64_t state = 0;  // at the frame's end
};

struct Recording {
    RecordingStart start;
    std::vector<RecordedFrame> frames;
    bool ended = false;  // the end line is there: the run ended cleanly
    // Why the file stops early, when it does (a game that crashed leaves a cut last line).
    std::string cut_short;
};

// The recording in a file; false, with the file, the line and what is wrong, when it is not one.
bool read_recording(const std::string& path, Recording& out, std::string& error);

// What the recording's scene path means with this content folder: a path inside the folder, or
// the path as it was given.
std::string recorded_scene_path(const RecordingStart& start, const std::string& content_root);

// Records an engine's frames into a new file. Attach it after the store is open and before the
// boot, so that the store's contents are those the run starts from; call booted() once the
// first scene is loaded, before the first frame.
class InputRecorder final : public FrameObserver {
  public:
    // Starts a recording at `path`, which must not exist yet (an earlier recording is never
    // overwritten): fills in the store, the content, the day and the memory, fixes the
    // engine's calendar day for the run, and writes the header. nullptr, saying why, on failure.
    static std::unique_ptr<InputRecorder> start(Engine& engine, const std::string& path,
                                                RecordingStart start, std::string& error);
    ~InputRecorder() override;
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // The first scene is loaded, before the first frame: the display as the boot left it is
    // what the first frame's change is measured against. A recording without it starts from
    // no scene, and the scene loads asked for between frames bring the first one.
    void booted();
    // Writes the end line and lets go of the engine; later frames are not recorded. Called by
    // the destructor when not called before.
    void finish();

    std::int64_t frames() const { return frames_; }
    std::uint64_t state() const { return state_; }
    // Why the file could not be written, once a write failed (the recording then stops).
    const std::string& write_error() const { return write_error_; }
    const std::string& path() const { return path_; }

    void before_frame(double real_seconds) override;
    void after_frame() override;

  private:
    InputRecorder(Engine& engine, std::string path) : engine_(engine), path_(std::move(path)) {}
    void delivered(const DeliveredInput& input);
    bool write_line(const std::string& line);
    // The header goes out with the first frame, once it is known how the run was booted.
    bool write_header();

    Engine& engine_;
    std::string path_;
    std::FILE* file_ = nullptr;
    bool attached_ = false;
    std::int64_t frames_ = 0;
    std::uint64_t state_ = 0;
    std::string write_error_;
    RecordingStart start_;
    bool header_written_ = false;
    DisplayState display_;
    std::size_t scene_requests_ = 0;  // waiting when the last frame ended
    RecordedFrame frame_;             // the frame in hand
};

// Plays a recording back into an engine set up as the recording started (see
// replay_engine_options and prepare_replay): each frame gets the display changes and the input
// the recording gave it, and steps with the recorded length.
class InputReplayer {
  public:
    InputReplayer(Engine& engine, const Recording& recording)
        : engine_(engine), recording_(recording) {}

    // Plays the next frame and compares its state with the recording's; false when every frame
    // has been played.
    bool next();
    std::int64_t played() const { return played_; }
    std::uint64_t state() const { return state_; }
    // The first frame whose state differs from the recording's, when one did.
    std::optional<std::int64_t> first_difference() const { return first_difference_; }
    std::uint64_t recorded_state_there() const { return recorded_there_; }
    std::uint64_t replayed_state_there() const { return replayed_there_; }
    // Inputs of the recording that found nothing to go to, each with its frame, as said to a
    // person: "frame 310: no button "MainMenu: Canvas/Panel/Play" to press".
    const std::vector<std::string>& missing() const { return missing_; }

  private:
    void put_in(const RecordedInput& input, std::int64_t frame);

    Engine& engine_;
    const Recording& recording_;
    std::int64_t played_ = 0;
    std::uint64_t state_ = 0;
    std::optional<std::int64_t> first_difference_;
    std::uint64_t recorded_there_ = 0, replayed_there_ = 0;
    std::vector<std::string> missing_;
};

// Sets a replay's engine up as the recording's run started: the calendar day and the memory the
// game saw, and addresses the game opens logged instead of sent to a browser. Call with the
// engine running, before the boot.
void prepare_replay(Engine& engine, const RecordingStart& start);

}  // namespace pt::engine
