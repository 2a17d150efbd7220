// pawtown replay: plays a recording made by `pawtown play --record` back, headless (or in a
// window), from the same start: the seed, the store's contents, the day and the machine's memory
// it recorded, on a store of its own. It says whether the run reached the same state at every
// frame, and the first frame where it did not.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "engine/audio_backend.h"
#include "engine/content_hash.h"
#include "engine/device_backend.h"
#include "engine/engine.h"
#include "engine/fnv_hash.h"
#include "engine/input_recording.h"
#include "engine/window/window.h"
#include "options.h"
#include "platform/log.h"
#include "play_session.h"
#include "signal_stop.h"
#include "temp_store.h"

namespace {

using pt::engine::hex16;

struct ReplayOptions {
    std::string file;
    std::string content;  // empty: the source tree's content folder
    bool window = false;
    bool log = false;
};

// How many changed content files are named before the rest are only counted.
constexpr std::size_t shown_changes = 10;

// Says which content files differ from those the recording was made with: a replay on other
// content is allowed (that is how a changed scene is found out), but it is said first.
void tell_content(const pt::engine::Recording& r, const std::string& root) {
    std::vector<pt::engine::ContentFile> now;
    std::string error;
    if (!pt::engine::hash_content(root, now, error)) {
        std::printf("pawtown replay: the content cannot be compared: %s\n", error.c_str());
        return;
    }
    const std::vector<std::string> changes = pt::engine::content_changes(r.start.content, now);
    if (changes.empty()) return;
    std::printf("pawtown replay: the content differs from the recording's in %zu files:\n",
                changes.size());
    for (std::size_t i = 0; i < changes.size() && i < shown_changes; ++i)
        std::printf("  %s\n", changes[i].c_str());
    if (changes.size() > shown_changes)
        std::printf("  and %zu more\n", changes.size() - shown_changes);
}

bool fill_store(pt::engine::SettingsStore& store, const pt::engine::RecordingStart& start) {
    for (const pt::engine::SettingsStore::Entry& e : start.store) {
        const bool kept = e.type == pt::engine::ValueType::int32
                              ? store.set_int(e.key, e.int_value)
                              : store.set_float(e.key, e.float_value);
        if (!kept) return false;
    }
    return true;
}

// The window's pace: a frame shown no sooner than its recorded length after the one before.
void pace(std::chrono::steady_clock::time_point& last, double seconds) {
    const auto due = last + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(seconds));
    std::this_thread::sleep_until(due);
    last = std::max(due, std::chrono::steady_clock::now() - std::chrono::milliseconds(100));
}

// Plays every frame; false when a stop signal or the window's close ended it early.
bool play_frames(pt::engine::InputReplayer& replayer, const pt::engine::Recording& recording,
                 pt::engine::Window* window) {
    auto last = std::chrono::steady_clock::now();
    while (true) {
        if (pt::engine::stop_signal()) return false;
        if (window && !window->pump_without_input()) return false;
        const std::int64_t next = replayer.played();
        if (!replayer.next()) return true;
        if (window) pace(last, recording.frames[static_cast<std::size_t>(next)].seconds);
    }
}

int report(const pt::engine::Recording& recording, const pt::engine::InputReplayer& replayer,
           bool whole) {
    const auto frames = static_cast<long long>(recording.frames.size());
    std::printf("pawtown replay: played %lld of %lld frames\n",
                static_cast<long long>(replayer.played()), frames);
    if (!recording.cut_short.empty())
        std::printf("pawtown replay: the recording ends at frame %lld: %s\n", frames,
                    recording.cut_short.c_str());
    for (const std::string& m : replayer.missing()) std::printf("pawtown replay: %s\n", m.c_str());
    const std::uint64_t recorded =
        replayer.played() > 0
            ? recording.frames[static_cast<std::size_t>(replayer.played() - 1)].state
            : 0;
    std::printf("Final state: %s (recorded %s)\n", hex16(replayer.state()).c_str(),
                hex16(recorded).c_str());
    if (const auto first = replayer.first_difference()) {
        std::printf("First differing frame: %lld (state recorded %s, replayed %s)\n",
                    static_cast<long long>(*first), hex16(replayer.recorded_state_there()).c_str(),
                    hex16(replayer.replayed_state_there()).c_str());
        return 1;
    }
    if (!whole) return 1;
    std::printf("pawtown replay: the same state at every frame\n");
    return 0;
}

}  // namespace

int replay_command(const Args& args) {
    ReplayOptions o;
    pt::cli::Options options(
        "pawtown replay", "FILE",
        "Plays a recording made by `pawtown play --record` back headless, from the same seed,\n"
        "store and day, and prints the final state's hash; when a frame's state differs from\n"
        "the recording's, names the first one and exits with 1.");
    options.flag("--window", "shows the replay in a window, at the pace it was played", o.window)
        .folder("--content", "DIR", "reads scenes and assets from DIR instead of content/",
                o.content)
        .flag("--log", "prints the game's debug log as it replays", o.log);
    std::vector<std::string> operands;
    if (auto status = options.parse(args, operands)) return *status;
    if (operands.size() != 1)
        return options.usage_error(operands.empty() ? "no recording given"
                                                    : "one recording at a time");
    o.file = operands[0];

    pt::engine::Recording recording;
    std::string error;
    if (!pt::engine::read_recording(o.file, recording, error)) {
        std::fprintf(stderr, "pawtown replay: %s\n", error.c_str());
        return 1;
    }
    const pt::engine::RecordingStart& start = recording.start;
    if (!pt::cli::is_flow_name(start.flow) ||
        !pt::cli::missing_flow(o.content, start.flow).empty()) {
        std::fprintf(stderr, "pawtown replay: %s: the flow \"%s\" cannot be played here\n",
                     o.file.c_str(), start.flow.c_str());
        return 1;
    }
    if (o.window && !pt::engine::display_available()) {
        std::fprintf(stderr,
                     "pawtown replay: no display to open a window on (DISPLAY and "
                     "WAYLAND_DISPLAY are unset); without --window it replays headless\n");
        return 1;
    }
    pt::log::set_echo(o.log);
    pt::log::keep_recent(4096);
    pt::cli::TempStore store("pawtown-replay");
    if (!store.ready() || !fill_store(store.store(), start)) {
        std::fprintf(stderr, "pawtown replay: cannot make a settings store for the replay\n");
        return 1;
    }

    int status = 1;
    {
        pt::engine::EngineOptions engine_options;
        engine_options.seed = start.seed;
        engine_options.content_root = o.content;
        engine_options.store = &store.store();
        pt::engine::Engine engine(engine_options);
        tell_content(recording, engine.scenes().content_root());
        pt::engine::prepare_replay(engine, start);
        std::unique_ptr<pt::engine::Window> window;
        if (o.window) {
            pt::engine::WindowOptions w;
            w.width = start.window_width;
            w.height = start.window_height;
            w.title = "Pawtown (replay)";
            window = pt::engine::Window::open(w, engine.scenes().content_root(), error);
            if (!window) {
                std::fprintf(stderr, "pawtown replay: %s\n", error.c_str());
                return 1;
            }
        }
        const std::string scene =
            pt::engine::recorded_scene_path(start, engine.scenes().content_root());
        // A run a tool drove from no scene at all gets its first scene from the recording.
        const bool started = start.booted ? pt::cli::boot_play(engine, start.flow, scene)
                                          : engine.scenes().use_flow(start.flow);
        if (!started) {
            std::fprintf(stderr, "pawtown replay: the recorded run cannot start here\n");
            return 1;
        }
        auto sound = window ? pt::cli::window_sound(false) : nullptr;
        if (window) engine.set_draw_hook([&] { window->draw(engine.world()); });
        pt::engine::InputReplayer replayer(engine, recording);
        const bool whole = play_frames(replayer, recording, window.get());
        engine.set_draw_hook(nullptr);
        if (sound) pt::engine::use_audio_backend(nullptr);
        status = report(recording, replayer, whole);
    }
    return pt::cli::stopped_status("pawtown replay", nullptr).value_or(status);
}
