// pawtown play: the game in a window (SDL2 + OpenGL), at the display's rate, played with mouse,
// touch, keyboard or gamepad. With --frames it runs that many fixed frames and stops, drawing
// offscreen when there is no display, which is how screenshots of the game are taken.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "commands.h"
#include "engine/audio_backend.h"
#include "engine/audio_openal.h"
#include "engine/engine.h"
#include "engine/settings_store.h"
#include "engine/window/window.h"
#include "platform/log.h"
#include "platform/store.h"
#include "store_option.h"

namespace {

struct PlayOptions {
    std::string flow = "level";
    std::string scene;  // one scene file instead of a flow
    std::string store;
    std::uint32_t seed = 1;
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::int64_t frames = -1;
    std::string screenshot;
};

template <class N>
bool whole(const std::string& text, N& out, N least) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out);
    return !text.empty() && error == std::errc() && stop == end && out >= least;
}

bool size_of(const std::string& text, int& w, int& h) {
    const std::size_t x = text.find('x');
    return x != std::string::npos && whole(text.substr(0, x), w, 1) &&
           whole(text.substr(x + 1), h, 1) && w <= 16384 && h <= 16384;
}

// Reads the options; returns "" or what is wrong.
std::string parse_play_options(Args args, PlayOptions& o) {
    o.store = take_store_option(args);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < args.size();
        const std::string value = has_value ? args[i + 1] : "";
        if (a == "--fullscreen") {
            o.fullscreen = true;
            continue;
        }
        if (!has_value) return "unexpected argument \"" + a + "\"";
        if (a == "--flow") {
            o.flow = value;
        } else if (a == "--scene") {
            o.scene = value;
        } else if (a == "--seed") {
            if (!whole(value, o.seed, 0u))
                return "the seed is a whole number from 0 to 4294967295, not \"" + value + "\"";
        } else if (a == "--size") {
            if (!size_of(value, o.width, o.height))
                return "the size is WIDTHxHEIGHT in pixels, such as 1280x720, not \"" + value +
                       "\"";
        } else if (a == "--frames") {
            if (!whole(value, o.frames, std::int64_t{1}))
                return "the number of frames is a whole number from 1, not \"" + value + "\"";
        } else if (a == "--screenshot") {
            if (value.empty()) return "the screenshot needs a file name";
            o.screenshot = value;
        } else {
            return "unexpected argument \"" + a + "\"";
        }
        ++i;
    }
    if (!o.screenshot.empty() && o.frames < 0) return "--screenshot needs --frames N";
    return "";
}

// Boots the flow's scene 0, or the one scene file asked for (with the flow's build list for
// the scenes it loads in turn), before the first frame.
bool boot(pt::engine::Engine& engine, const PlayOptions& o) {
    if (!engine.scenes().use_flow(o.flow)) return false;
    if (o.scene.empty()) {
        engine.scenes().load(0, pt::LoadMode::single);
        engine.scenes().end_of_frame();
        return engine.scenes().active() != nullptr;
    }
    std::string file = o.scene;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        file = engine.scenes().content_root() + "/" + o.scene;
    return engine.scenes().load_file_now(file, pt::LoadMode::single) != nullptr;
}

// Sound: a real window plays through OpenAL Soft; offscreen drawing, or a machine with no sound
// device, keeps the headless backend, which records what would have played.
std::unique_ptr<pt::engine::AudioBackend> choose_sound(bool offscreen) {
    if (offscreen) return nullptr;
    auto sound = pt::engine::make_openal_backend();
    if (sound) pt::engine::use_audio_backend(sound.get());
    return sound;
}

}  // namespace

int play_command(const Args& args) {
    PlayOptions o;
    if (const std::string problem = parse_play_options(args, o); !problem.empty()) {
        std::fprintf(stderr, "pawtown play: %s\n", problem.c_str());
        return 2;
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
    pt::engine::SettingsStore store;
    const std::string store_path = o.store.empty() ? pt::prefs::default_path() : o.store;
    store.open(store_path);
    pt::engine::use_store(&store);

    int status = 0;
    {
        pt::engine::EngineOptions options;
        options.seed = o.seed;
        pt::engine::Engine engine(options);
        std::string error;
        auto w = pt::engine::Window::open(window, engine.scenes().content_root(), error);
        if (!w) {
            std::fprintf(stderr, "pawtown play: %s\n", error.c_str());
            status = 1;
        } else if (!boot(engine, o)) {
            status = 1;
        } else {
            std::printf("pawtown: %s\n", window.offscreen ? "drawing offscreen (no display)"
                                                          : "playing in a window");
            auto sound = choose_sound(window.offscreen);
            pt::engine::PlayLimits limits;
            limits.frames = o.frames;
            limits.screenshot = o.screenshot;
            limits.screenshot_dir = std::filesystem::path(store_path).parent_path().string();
            status = w->run(engine, limits);
            if (sound) pt::engine::use_audio_backend(nullptr);
        }
    }
    pt::engine::use_store(nullptr);
    return status;
}
