// pawtown in the browser: the game in the page's canvas (WebGL 2), played by touch, on the
// browser's animation frames, with the settings store kept in IndexedDB. The page
// (web/index.html) passes its address's parameters as arguments:
//
//   flow=level|quest     the flow to play from its scene 0 (level by default)
//   scene=FILE           one scene file of content/ instead, with the flow's build list
//   seed=N               seeds the random source
//   frames=N             runs N fixed frames and stops, with a log line of what a frame cost
//   autopilot=level|quest  once a player has come into a level (or the quest gameplay) through
//                        the menus, the autopilot plays it to its result panel (or one quest)
//
// Everything the game needs lives in one session made on the heap: main returns at once, and
// the browser's frames go on calling the game.
#include <emscripten.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "autopilot.h"
#include "engine/audio_backend.h"
#include "engine/audio_openal.h"
#include "engine/engine.h"
#include "engine/screen_state.h"
#include "engine/settings_store.h"
#include "engine/window/window.h"
#include "level_flow/components.h"
#include "platform/event_hook.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "quest_flow/components.h"

namespace {

struct PageOptions {
    std::string flow = "level";
    std::string scene;
    std::uint32_t seed = 1;
    long long frames = -1;
    std::string autopilot;  // "", "level" or "quest"
};

struct Session {
    pt::engine::SettingsStore store;
    std::unique_ptr<pt::engine::Engine> engine;
    std::unique_ptr<pt::engine::Window> window;
    std::unique_ptr<pt::engine::AudioBackend> sound;
    std::unique_ptr<pt::autopilot::Report> report;
    std::unique_ptr<pt::autopilot::Autopilot> pilot;
};

// The page's one game, for as long as the page is open.
Session* g_session = nullptr;

bool whole(std::string_view text, long long low, long long high, long long& out) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, out);
    return !text.empty() && error == std::errc() && stop == end && out >= low && out <= high;
}

// NAME=VALUE arguments; a mistake is told and the default kept.
PageOptions read_options(int argc, char** argv) {
    PageOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const std::size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        const std::string_view value = eq == std::string_view::npos ? "" : arg.substr(eq + 1);
        long long n = 0;
        if (name == "flow" && (value == "level" || value == "quest"))
            o.flow = value;
        else if (name == "scene" && !value.empty() && value[0] != '/' &&
                 value.find("..") == std::string_view::npos)
            o.scene = value;  // a file of content/, never one outside it
        else if (name == "seed" && whole(value, 0, 4294967295LL, n))
            o.seed = static_cast<std::uint32_t>(n);
        else if (name == "frames" && whole(value, 1, 2147483647LL, n))
            o.frames = n;
        else if (name == "autopilot" && (value == "level" || value == "quest"))
            o.autopilot = value;
        else
            pt::log::error("The page's address asks for \"" + std::string(arg) +
                           "\", which pawtown does not know: flow=level|quest, scene=FILE, "
                           "seed=N, frames=N, autopilot=level|quest");
    }
    return o;
}

// Whether the store's folder is IndexedDB's (web/store.js says).
EM_JS(int, store_lasts, (), { return Module.pawtownStoreLasts ? Module.pawtownStoreLasts() : 0; });

// Tells the page that the game has ended (the exit dialog's quit, or a start that failed).
EM_JS(void, tell_page_ended, (int status), {
    if (Module.onGameEnded) Module.onGameEnded(status);
});

void open_store(pt::engine::SettingsStore& store) {
    if (store_lasts()) {
        store.open("/store/settings.db");
        return;
    }
    // A private window, or a browser that keeps nothing for the page: the game plays all the
    // same, on a store that lasts as long as the page.
    store.open("/memory/settings.db");
    pt::log::info(
        "This browser keeps no data for the page (a private window?): progress lasts only until "
        "the page is closed");
}

bool boot(pt::engine::Engine& engine, const PageOptions& o) {
    if (!engine.scenes().use_flow(o.flow)) return false;
    if (o.scene.empty()) {
        engine.scenes().load(0, pt::LoadMode::single);
        engine.scenes().end_of_frame();
        return engine.scenes().active() != nullptr;
    }
    return engine.scenes().load_file_now(engine.scenes().content_root() + "/" + o.scene,
                                         pt::LoadMode::single) != nullptr;
}

// The page's autopilot: hands on the game's input before each frame, until it is done.
void drive(Session& s, const std::string& flow) {
    pt::autopilot::Settings settings;
    settings.quests = 1;
    s.report = std::make_unique<pt::autopilot::Report>(std::cout, std::cerr);
    s.pilot = std::make_unique<pt::autopilot::Autopilot>(*s.engine, settings, *s.report);
    const bool level = flow == "level";
    s.window->set_before_step([&s, level] {
        const bool done = level ? s.pilot->drive_level() : s.pilot->drive_quests();
        if (done) s.window->set_before_step(nullptr);
    });
}

}  // namespace

// For the page: the browser's back gesture is the game's back key.
extern "C" EMSCRIPTEN_KEEPALIVE void pawtown_back_key() {
    if (g_session && g_session->window) g_session->window->back_key();
}

// For the page's tests, which tap the screen as a player does and must know where: every
// button a tap would reach now (topmost at its centre, interactable), as JSON: its object's
// path, its centre in CSS pixels, and the operations its click calls ("Type.operation").
extern "C" EMSCRIPTEN_KEEPALIVE const char* pawtown_buttons() {
    static std::string text;
    nlohmann::json out = nlohmann::json::array();
    if (g_session && g_session->window) {
        const pt::engine::UiFrame& ui = g_session->window->interface();
        std::vector<pt::Id> seen;
        for (const pt::engine::UiTarget& t : ui.targets) {
            const pt::Button* button = t.button.get();
            if (!button || !t.interactable) continue;
            if (std::find(seen.begin(), seen.end(), button->id()) != seen.end()) continue;
            const pt::Vec2 centre(t.rect.x + t.rect.w / 2, t.rect.y + t.rect.h / 2);
            const pt::engine::UiTarget* top = ui.hit(centre);
            if (!top || top->button.get() != button) continue;
            seen.push_back(button->id());
            nlohmann::json calls = nlohmann::json::array();
            for (const pt::BoundCall& call : button->on_click.calls())
                if (call.type && call.op) calls.push_back(call.type->name + "." + call.op->name);
            const pt::Vec2 at = g_session->window->to_window(centre);
            out.push_back({{"path", button->game_object().path()},
                           {"x", at.x},
                           {"y", at.y},
                           {"calls", calls}});
        }
    }
    text = out.dump();
    return text.c_str();
}

// The active scene's name, for the page's tests to wait on a screen.
extern "C" EMSCRIPTEN_KEEPALIVE const char* pawtown_scene() {
    static std::string name;
    const pt::engine::SceneRecord* active =
        g_session && g_session->engine ? g_session->engine->scenes().active() : nullptr;
    name = active ? active->name : "";
    return name.c_str();
}

// For the page's tests of steering and turning the view: the main camera's heading (degrees
// about the vertical, 0 looking north), where the player's animal stands, and the centre of the
// first joystick drawn, in CSS pixels. Read-only, like the questions above.
extern "C" EMSCRIPTEN_KEEPALIVE const char* pawtown_view() {
    static std::string text;
    nlohmann::json out = nlohmann::json::object();
    if (const pt::Camera* cam = pt::Camera::main()) {
        const pt::Vec3 f = cam->transform().forward();
        out["camera_heading"] = glm::degrees(std::atan2(f.x, f.z));
    }
    if (const pt::GameObject* player = pt::find_with_tag("Player")) {
        const pt::Vec3 p = player->transform().position();
        out["player"] = {p.x, p.y, p.z};
    }
    if (g_session && g_session->window)
        for (const pt::engine::UiTarget& t : g_session->window->interface().targets)
            if (t.joystick.get()) {
                const pt::Vec2 at = g_session->window->to_window(
                    pt::Vec2(t.rect.x + t.rect.w / 2, t.rect.y + t.rect.h / 2));
                out["joystick"] = {at.x, at.y};
                break;
            }
    text = out.dump();
    return text.c_str();
}

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // The page plays both flows' scenes.
    register_level_flow_components();
    register_quest_flow_components();
    pt::log::set_echo(true);
    pt::log::keep_recent(4096);
    const PageOptions o = read_options(argc, argv);

    auto* s = new Session();
    g_session = s;
    open_store(s->store);
    pt::engine::EngineOptions options;
    options.seed = o.seed;
    options.content_root = "/content";
    options.store = &s->store;
    s->engine = std::make_unique<pt::engine::Engine>(options);

    pt::engine::WindowOptions window;
    window.width = 412;  // the canvas's own size takes over at once
    window.height = 915;
    window.title = "Pawtown";
    std::string error;
    s->window = pt::engine::Window::open(window, "/content", error);
    if (!s->window) {
        pt::log::error("The game cannot draw in this browser: " + error);
        tell_page_ended(1);
        return 0;
    }
    if (!boot(*s->engine, o)) {
        tell_page_ended(1);
        return 0;
    }
    s->sound = pt::engine::make_openal_backend();
    if (s->sound) pt::engine::use_audio_backend(s->sound.get());
    if (!o.autopilot.empty()) drive(*s, o.autopilot);
    pt::engine::PlayLimits limits;
    limits.frames = o.frames;
    s->window->run_in_browser(*s->engine, limits, [](int status) { tell_page_ended(status); });
    return 0;
}
