// pawtown run: boots a flow's build list headless at scene 0 and runs it for a while,
// printing the debug log as it goes.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "commands.h"
#include "engine/device_backend.h"
#include "engine/engine.h"
#include "engine/navigation_cache.h"
#include "engine/settings_store.h"
#include "options.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/store.h"
#include "signal_stop.h"

namespace {

struct RunSettings {
    std::string flow = "level";
    double seconds = 10;
    std::uint32_t seed = 1;
    std::string store;    // empty: the player's default store
    std::string content;  // empty: the source tree's content folder
};

std::string active_scene(pt::engine::Engine& engine) {
    return engine.scenes().active() ? engine.scenes().active()->name : "";
}

// Runs in slices of one second, saying when the active scene changes.
int play(const RunSettings& settings, pt::engine::SettingsStore& store) {
    pt::engine::EngineOptions options;
    options.seed = settings.seed;
    options.content_root = settings.content;
    options.nav_cache = pt::engine::default_nav_cache_dir();  // bakes kept between runs
    options.store = &store;
    pt::engine::Engine engine(options);
    if (!engine.scenes().use_flow(settings.flow)) return 1;
    engine.scenes().load(0, pt::LoadMode::single);
    engine.scenes().end_of_frame();  // boot: scene 0 is there before the first frame
    std::string scene = active_scene(engine);
    std::printf("pawtown: scene %s\n", scene.c_str());
    for (double done = 0;
         done < settings.seconds && !pt::device::quit_requested() && !pt::engine::stop_signal();
         done += 1) {
        engine.run_seconds(std::min(1.0, settings.seconds - done));
        const std::string now = active_scene(engine);
        if (now != scene) std::printf("pawtown: scene %s\n", now.c_str());
        scene = now;
    }
    std::printf("pawtown: ran %lld frames, %.2f s of game time\n",
                static_cast<long long>(engine.time().frame), engine.time().time);
    return 0;
}

}  // namespace

int run_command(const Args& args) {
    RunSettings settings;
    pt::cli::Options options("pawtown run", "",
                             "Boots a flow's build list headless at scene 0 and plays it for a "
                             "while, printing the\ndebug log and each change of the active scene.");
    options
        .text("--flow", "NAME", "the flow to play (content/flows/NAME.json); level by default",
              settings.flow)
        .seconds("--seconds", "how long to play, in seconds of real time; 10 by default",
                 settings.seconds)
        .seed("--seed", "seeds the random source; 1 by default", settings.seed)
        .text("--store", "PATH",
              "the settings store to use; the player's own by default "
              "($XDG_DATA_HOME/pawtown/settings.db)",
              settings.store)
        .folder("--content", "DIR", "reads scenes and assets from DIR instead of content/",
                settings.content);
    std::vector<std::string> operands;
    if (auto status = options.parse(args, operands)) return *status;
    if (!operands.empty())
        return options.usage_error("unexpected argument \"" + operands[0] + "\"");
    if (!pt::cli::is_flow_name(settings.flow))
        return options.usage_error("a flow is named by a plain word, not \"" + settings.flow +
                                   "\"");
    if (std::string missing = pt::cli::missing_flow(settings.content, settings.flow);
        !missing.empty()) {
        std::fprintf(stderr, "pawtown run: %s\n", missing.c_str());
        return 1;
    }

    pt::log::set_echo(true);
    // Every line is on the terminal: the log need not hold them all for the whole session.
    pt::log::keep_recent(4096);
    pt::engine::SettingsStore store;
    // A store the user named and that cannot be used would silently keep nothing: stop. The
    // player's own store falls back to memory, with an error line, and the game goes on.
    const bool named = !settings.store.empty();
    const bool opened = store.open(named ? settings.store : pt::prefs::default_path());
    if (!opened && named) return 1;
    const int status = pt::cli::store_status(store, named, "pawtown run", play(settings, store));
    return pt::cli::stopped_status("pawtown run", &store).value_or(status);
}
