// pawtown run: boots a flow's build list headless at scene 0 and runs it for a while,
// printing the debug log as it goes.
#include <algorithm>
#include <cstdio>
#include <string>

#include "commands.h"
#include "engine/engine.h"
#include "engine/settings_store.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/store.h"
#include "store_option.h"

namespace {

bool parse_number(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && out >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int run_command(const Args& given) {
    Args args = given;
    std::string store_path = take_store_option(args);
    std::string flow = "level";
    double seconds = 10;
    double seed = 1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool has_value = i + 1 < args.size();
        if (a == "--flow" && has_value) {
            flow = args[++i];
        } else if (a == "--seconds" && has_value && parse_number(args[i + 1], seconds)) {
            ++i;
        } else if (a == "--seed" && has_value && parse_number(args[i + 1], seed)) {
            ++i;
        } else {
            std::fprintf(stderr, "pawtown run: unexpected argument \"%s\"\n", a.c_str());
            return 2;
        }
    }
    pt::log::set_echo(true);
    pt::engine::SettingsStore store;
    store.open(store_path.empty() ? pt::prefs::default_path() : store_path);
    pt::engine::use_store(&store);

    pt::engine::EngineOptions options;
    options.seed = static_cast<std::uint32_t>(seed);
    int status = 0;
    {
        pt::engine::Engine engine(options);
        if (!engine.scenes().use_flow(flow)) {
            status = 1;
        } else {
            engine.scenes().load(0, pt::LoadMode::single);
            engine.scenes().end_of_frame();  // boot: scene 0 is there before the first frame
            std::string scene = engine.scenes().active() ? engine.scenes().active()->name : "";
            std::printf("pawtown: scene %s\n", scene.c_str());
            // Runs in slices of one second, saying when the active scene changes.
            for (double done = 0; done < seconds && !pt::device::quit_requested(); done += 1) {
                engine.run_seconds(std::min(1.0, seconds - done));
                std::string now = engine.scenes().active() ? engine.scenes().active()->name : "";
                if (now != scene) std::printf("pawtown: scene %s\n", now.c_str());
                scene = now;
            }
            std::printf("pawtown: ran %lld frames, %.2f s of game time\n",
                        static_cast<long long>(engine.time().frame), engine.time().time);
        }
    }
    pt::engine::use_store(nullptr);
    return status;
}
