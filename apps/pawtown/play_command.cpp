// pawtown play: the game in a window (SDL2 + OpenGL), at the display's rate, played with mouse,
// touch, keyboard or gamepad. With --frames it runs that many fixed frames and stops, drawing
// offscreen when there is no display, which is how screenshots of the game are taken.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "engine/audio_backend.h"
#include "engine/engine.h"
#include "engine/fnv_hash.h"
#include "engine/input_recording.h"
#include "engine/navigation_cache.h"
#include "engine/scene_watch.h"
#include "engine/settings_store.h"
#include "engine/window/inspector.h"
#include "engine/window/window.h"
#include "options.h"
#include "platform/log.h"
#include "platform/store.h"
#include "play_session.h"
#include "signal_stop.h"

namespace {

struct PlayOptions {
    std::string flow = "level";
    std::string scene;  // one scene file instead of a flow, as an absolute path
    std::string store;
    std::string content;  // empty: the source tree's content folder
    std::uint32_t seed = 1;
    int width = 1280, height = 720;
    bool fullscreen = false;
    long long frames = -1;
    std::string screenshot;
    std::string record;  // a new file for the recording of this run; "" for none
    bool watch = false;
};

// WIDTHxHEIGHT in pixels, each from 1 to 16384.
std::string read_size(const std::string& text, PlayOptions& o) {
    const std::size_t x = text.find('x');
    const auto side = [](const std::string& part, int& out) {
        const char* end = part.data() + part.size();
        const auto [stop, error] = std::from_chars(part.data(), end, out);
        return !part.empty() && error == std::errc() && stop == end && out >= 1 && out <= 16384;
    };
    if (x != std::string::npos && side(text.substr(0, x), o.width) &&
        side(text.substr(x + 1), o.height))
        return {};
    return "--size is WIDTHxHEIGHT in pixels, such as 1280x720, not \"" + text + "\"";
}

pt::cli::Options play_options(PlayOptions& o) {
    pt::cli::Options options("pawtown play", "",
                             "Plays the game in a window from a flow's first scene, or from one "
                             "scene file. With --frames\nit runs that many frames and stops, "
                             "drawing offscreen when there is no display.");
    options
        .text("--flow", "NAME", "the flow to play (content/flows/NAME.json); level by default",
              o.flow)
        .file(
            "--scene", "FILE",
            "plays this scene file (a path from the working directory), with the flow's build list",
            o.scene)
        .text("--store", "PATH", "the settings store to use; the player's own by default", o.store)
        .folder("--content", "DIR", "reads scenes and assets from DIR instead of content/",
                o.content)
        .seed("--seed", "seeds the random source; 1 by default", o.seed)
        .value("--size", "WxH", "the window's size in pixels; 1280x720 by default",
               [&o](const std::string& text) { return read_size(text, o); })
        .flag("--fullscreen", "fills the screen", o.fullscreen)
        .whole("--frames", "N", "runs N frames and stops", 1, 2147483647, o.frames)
        .text("--screenshot", "FILE", "writes the last frame to FILE as a PNG (with --frames)",
              o.screenshot)
        .text("--record", "FILE",
              "records the run into FILE, a new file, for `pawtown replay` (a bug report)",
              o.record)
        .flag("--watch",
              "loads the scene again when its file, or a template it uses, changes on the disk",
              o.watch);
    return options;
}

pt::engine::RecordingStart recording_start(const PlayOptions& o) {
    pt::engine::RecordingStart start;
    start.flow = o.flow;
    start.scene = o.scene;
    start.seed = o.seed;
    start.window_width = o.width;
    start.window_height = o.height;
    return start;
}

// The end line, and what the recording holds; a recording that could not be written whole
// fails the command.
int finish_recording(pt::engine::InputRecorder& recorder, int status) {
    recorder.finish();
    if (!recorder.write_error().empty()) {
        std::fprintf(stderr, "pawtown play: the recording %s %s after %lld frames\n",
                     recorder.path().c_str(), recorder.write_error().c_str(),
                     static_cast<long long>(recorder.frames()));
        return 1;
    }
    std::printf("pawtown play: recorded %lld frames into %s (final state %s)\n",
                static_cast<long long>(recorder.frames()), recorder.path().c_str(),
                pt::engine::hex16(recorder.state()).c_str());
    return status;
}

}  // namespace

int play_command(const Args& args) {
    PlayOptions o;
    const pt::cli::Options command_line = play_options(o);
    std::vector<std::string> operands;
    if (auto status = command_line.parse(args, operands)) return *status;
    if (!operands.empty())
        return command_line.usage_error("unexpected argument \"" + operands[0] + "\"");
    if (!o.screenshot.empty() && o.frames < 0)
        return command_line.usage_error("--screenshot needs --frames N");
    // A reload reads files the recording knows nothing of: a replay could not repeat it.
    if (o.watch && !o.record.empty())
        return command_line.usage_error("--watch and --record do not go together");
    if (!pt::cli::is_flow_name(o.flow))
        return command_line.usage_error("a flow is named by a plain word, not \"" + o.flow + "\"");
    if (std::string missing = pt::cli::missing_flow(o.content, o.flow); !missing.empty()) {
        std::fprintf(stderr, "pawtown play: %s\n", missing.c_str());
        return 1;
    }
    pt::engine::WindowOptions window;
    window.width = o.width;
    window.height = o.height;
    window.fullscreen = o.fullscreen;
    window.offscreen = !pt::engine::display_available();
    if (window.offscreen && o.frames < 0) {
        std::fprintf(stderr,
                     "pawtown play: no display to open a window on (DISPLAY and WAYLAND_DISPLAY "
                     "are unset); `pawtown run` plays headless, and `pawtown play --frames N "
                     "--screenshot FILE` draws offscreen\n");
        return 1;
    }
    pt::log::set_echo(true);
    // Every line is on the terminal: the log need not hold them all for the whole session.
    pt::log::keep_recent(4096);
    pt::engine::SettingsStore store;
    const std::string store_path = o.store.empty() ? pt::prefs::default_path() : o.store;
    // As for `pawtown run`: a store the user named must be one, the player's own may fall back.
    if (!store.open(store_path) && !o.store.empty()) return 1;

    int status = 0;
    {
        pt::engine::EngineOptions options;
        options.seed = o.seed;
        options.content_root = o.content;
        options.nav_cache = pt::engine::default_nav_cache_dir();  // bakes kept between runs
        options.store = &store;
        pt::engine::Engine engine(options);
        std::string error;
        std::unique_ptr<pt::engine::InputRecorder> recorder;
        auto w = pt::engine::Window::open(window, engine.scenes().content_root(), error);
        if (!w) {
            std::fprintf(stderr, "pawtown play: %s\n", error.c_str());
            status = 1;
        } else if (!o.record.empty() && !(recorder = pt::engine::InputRecorder::start(
                                              engine, o.record, recording_start(o), error))) {
            std::fprintf(stderr, "pawtown play: the recording cannot start: %s\n", error.c_str());
            status = 1;
        } else if (!pt::cli::boot_play(engine, o.flow, o.scene)) {
            status = 1;
        } else {
            if (recorder) recorder->booted();
            std::printf("pawtown: %s\n", window.offscreen ? "drawing offscreen (no display)"
                                                          : "playing in a window");
            auto sound = pt::cli::window_sound(window.offscreen);
            // F1 opens the inspector; without it the game plays on.
            auto inspector = pt::engine::Inspector::attach(*w, engine, error);
            if (!inspector) pt::log::error("The inspector is not available: " + error);
            // An edit made in the inspector is not input: a replay could not make it again.
            if (inspector && recorder)
                inspector->set_read_only("the run is being recorded (--record)");
            std::unique_ptr<pt::engine::SceneWatcher> watcher;
            if (o.watch) {
                watcher = std::make_unique<pt::engine::SceneWatcher>(engine);
                w->set_before_step([&] {
                    watcher->check();
                    w->set_notice(watcher->error());
                });
                std::printf("pawtown: watching the scene files for changes\n");
            }
            pt::engine::PlayLimits limits;
            limits.frames = o.frames;
            limits.screenshot = o.screenshot;
            limits.screenshot_dir = std::filesystem::path(store_path).parent_path().string();
            status = w->run(engine, limits);
            w->set_before_step(nullptr);
            if (sound) pt::engine::use_audio_backend(nullptr);
        }
        if (recorder) status = finish_recording(*recorder, status);
    }
    status = pt::cli::store_status(store, !o.store.empty(), "pawtown play", status);
    return pt::cli::stopped_status("pawtown play", &store).value_or(status);
}
