// A small level gameplay scene for the level-play and countdown tests: the level controller,
// the level manager with the actors and rigs it switches, a wallet, the interface panels and a
// few level roots whose settings each test picks. It runs in a small build list with the
// scenes the controller leaves to (splash, main menu), itself as "Gameplay" and the city.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/settings_store.h"
#include "level/GameplayScript_Handler.h"
#include "level/LevelManager.h"
#include "level/LevelModel_Handler.h"
#include "level/TimerScript.h"
#include "missions/TaskHandeler.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "state/StoreScriptHandler.h"
#include "test_support.h"

namespace level_fixture {

using nlohmann::json;

// What the level designer sets on one level root.
struct LevelSettings {
    std::string objective = "Find the bone";
    // Also decides whether the shared skip button calls this level, see skipCalls in
    // gameplay_scene.
    bool cutScene = false;
    // In seconds. It is written to the level model even when cutScene is false.
    float cutSceneDuration = 0;
    bool timed = false;
    // Written to the level model whether or not timed is set; the two are separate fields there.
    float timeAloted = 0;
};

// Lists are std::vector<json>: a braced list of two strings would read as a key and a value.
using List = std::vector<json>;

// Builds one scene object as JSON and leaves out whatever has its default: object("Dog") gives
// just {"name": "Dog"}, and "active" appears only when it is false. Paths elsewhere in the scene
// refer to these names, joined by slashes.
inline json object(const std::string& name, List components = {}, List children = {},
                   bool active = true) {
    json o = {{"name", name}};
    // Parentheses, not braces: json(components) turns the vector into an array, whereas braces may
    // wrap that array in a second one.
    if (!components.empty()) o["components"] = json(components);
    if (!children.empty()) o["children"] = json(children);
    if (!active) o["active"] = false;
    return o;
}
// Takes a List so that the braces at the call site build a vector, which always becomes a JSON
// array. Despite the name it also carries numbers, such as the rewards, and whole objects, such as
// the task entries.
inline json paths(List items) {
    return json(items);
}
// Describes one component. Without fields only the type is written, so component("Camera") gives
// {"type": "Camera"}. Keys placed beside "fields", such as "enabled", are added by the caller
// afterwards.
inline json component(const std::string& type, json fields = json::object()) {
    json c = {{"type", type}};
    if (!fields.empty()) c["fields"] = std::move(fields);
    return c;
}
inline json text(const std::string& value = "") {
    return component("Text", {{"text", value}});
}
// The calls are stored in the order given. The objective's Ok button, for instance, lists
// showButtons before displayTimerScript.
inline json button(List calls) {
    return component("Button", {{"on_click", json(calls)}});
}
// Target, component and operation are plain text. The compiler cannot check them, so renaming an
// operation or moving its object means changing the strings here as well.
inline json call(const std::string& target, const std::string& type, const std::string& op) {
    return {{"target", target}, {"component", type}, {"operation", op}};
}

// Index 1 gives the root "Level1" with the children "Level1/Timer" and "Level1/Task0". The root
// and both children start inactive, so loading the scene shows no level until one is chosen.
inline json level_root(int index, const LevelSettings& level) {
    const std::string name = "Level" + std::to_string(index);
    json model = component("LevelModel_Handler", {{"primaryObjective", level.objective},
                                                  {"containsCutScene", level.cutScene},
                                                  {"cutSceneDuration", level.cutSceneDuration},
                                                  {"timeAloted", level.timeAloted},
                                                  {"isTimeOn", level.timed},
                                                  {"timerScript", name + "/Timer"}});
    // The sequence holds one task, an object whose Tasks entry is the path of the Task0 child
    // created below. The three actor flags are off, so the level asks for no special start with
    // the parrot.
    json tasks =
        component("TaskHandeler",
                  {{"levelTask",
                    paths({{{"TaskDiscription", "Reach the park"}, {"Tasks", name + "/Task0"}}})},
                   {"startWithParrot", false},
                   {"IsParrotUsed", false},
                   {"IsPlayerUsed", false}});
    // This key sits on the component itself, next to its type, and is not one of its fields.
    // Activating the root therefore does not start the tasks; the handler has to be enabled
    // separately.
    tasks["enabled"] = false;
    return object(
        name, {model, tasks},
        {object("Timer", {component("TimerScript")}, {}, false), object("Task0", {}, {}, false)},
        false);
}

// Returns the whole scene as JSON text. The controller and the manager come first and refer by
// path to objects added further down, so a name changed in one place must be changed in the other.
// The level roots come last, one for each entry in levels, named by index.
inline std::string gameplay_scene(const std::vector<LevelSettings>& levels) {
    List roots;
    List levelPaths;
    for (std::size_t i = 0; i < levels.size(); ++i)
        levelPaths.push_back("Level" + std::to_string(i));

    // One skip button serves all levels. It calls the controller first and then each level that
    // has a cut-scene: for levels with, without and with one, the targets are Controller, Level0
    // and Level2.
    List skipCalls = {call("Controller", "GameplayScript_Handler", "skipButtonPressed")};
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (levels[i].cutScene)
            skipCalls.push_back(
                call("Level" + std::to_string(i), "LevelModel_Handler", "skipCutSceneHandler"));

    // The keys are the component's field names, spelled exactly as they are there, and most values
    // are paths into the canvas built below. The two times are the 1 s the loading cover stays and
    // the 30 added after a rewarded video.
    roots.push_back(
        object("Controller", {component("GameplayScript_Handler",
                                        {{"Levels", json(levelPaths)},
                                         {"gpButtons", paths({"Canvas/Joystick", "Canvas/Jump"})},
                                         {"objDialoug", "Canvas/Objective"},
                                         {"objText", "Canvas/Objective/Text"},
                                         {"loadingScreen", "Canvas/Loading"},
                                         {"loadingScreenDisplayTime", 1.0},
                                         {"LoadingImage", "Canvas/Loading/Bar"},
                                         {"loading_Text", "Canvas/Loading/Percent"},
                                         {"skipCutScene", "Canvas/Skip"},
                                         {"pauseScreen", "Canvas/Pause"},
                                         {"failedScreen", "Canvas/Failed"},
                                         {"completeScreen", "Canvas/Complete"},
                                         {"levelCompleteCam", "ResultCam"},
                                         {"mainCanvas", "Canvas"},
                                         {"rainbowExp", "Canvas/Complete/Rainbow"},
                                         {"timerText", "Canvas/TimeBar/Text"},
                                         {"timeBar", "Canvas/TimeBar"},
                                         {"rewardedAd", "Canvas/Offer"},
                                         {"spinnerImage", "Canvas/Offer/Ring"},
                                         {"timeToBeAlotedAfterRewardedVideo", 30.0},
                                         {"totalCoinsEarned", "Canvas/Complete/Coins"}})}));
    // DogCam fills two fields, as the camera object to switch and as the free-look rig. The coin
    // text listed here, Canvas/Coins, is a different one from the Canvas/Complete/Coins that the
    // controller fills.
    roots.push_back(
        object("Manager", {component("LevelManager", {{"player", "Dog"},
                                                      {"playerUi", "Canvas/DogControls"},
                                                      {"playerCam", "DogCam"},
                                                      {"parrot", "Parrot"},
                                                      {"parrotUi", "Canvas/ParrotControls"},
                                                      {"parrotCam", "ParrotCam"},
                                                      {"wingSound", "Parrot/Wings"},
                                                      {"cineFreelook", "DogCam"},
                                                      {"AIKid", "Kid"},
                                                      {"screenUi", "Canvas/TaskPanel"},
                                                      {"taskDisc", "Canvas/TaskPanel/Text"},
                                                      {"hudNavigationCanvas", "Markers"},
                                                      {"fadeScreen", "Fade"},
                                                      {"environemnt", "Environment"},
                                                      {"scoreText", paths({"Canvas/Coins"})},
                                                      {"pickUpSound", "PickUp"},
                                                      {"TaskButton", "Canvas/TaskButton"},
                                                      {"paymentPanel", "Canvas/Payment"},
                                                      {"paymentText", "Canvas/Payment/Text"}})}));
    // There is one reward for each of three levels. A scene built with more levels would have some
    // without an entry in this list.
    roots.push_back(object(
        "Wallet", {component("StoreScriptHandler", {{"rewardPerLevels", paths({100, 150, 200})},
                                                    {"costOfProduct", paths({0})}})}));
    // object() has no parameter for a tag, so it is added to the JSON afterwards.
    json dog = object("Dog");
    dog["tag"] = "Player";
    roots.push_back(dog);
    roots.push_back(object("DogCam", {component("FreeLookRig", {{"follow", "Dog"}})},
                           {object("Camera", {component("Camera")})}));
    // Pose, Body and Wings are separate children because they are used separately: a place to
    // stand, the visible part and the sound. The wing source does not play by itself when the
    // scene loads.
    roots.push_back(
        object("Parrot", {},
               {object("Pose"), object("Body", {component("Renderer")}),
                object("Wings", {component("AudioSource", {{"play_on_awake", false}})})}));
    roots.push_back(
        object("ParrotCam", {}, {object("Rig"), object("Camera", {component("Camera")})}));
    // Starts inactive, so a test can see the companion being switched on.
    roots.push_back(object("Kid", {}, {}, false));
    roots.push_back(object("Environment"));
    roots.push_back(object("Markers", {component("MarkerHud")}));
    roots.push_back(object("Fade", {component("TimelinePlayer")}));
    roots.push_back(object("PickUp", {component("AudioSource", {{"play_on_awake", false}})}));
    roots.push_back(object("ResultCam", {component("Camera")}, {}, false));

    // Shorthands for the target and component that the controller's buttons below repeat. The
    // strings must match the Controller object and its component above.
    const std::string c = "Controller";
    const std::string g = "GameplayScript_Handler";
    // The children the fields above point at. Panels, the skip control and the time bar end in
    // false and start hidden, while the joystick, the jump button and the two control groups start
    // active, so hiding them is a visible change.
    List canvas = {
        object("Joystick"),
        object("Jump"),
        object("DogControls"),
        object("ParrotControls", {component("CanvasGroup")}),
        object("TaskPanel", {}, {object("Text", {text()})}, false),
        object("TaskButton", {}, {}, false),
        object("Payment", {}, {object("Text", {text()})}, false),
        object("Coins", {text()}),
        object(
            "Objective", {},
            {object("Text", {text()}),
             object("Ok", {button({call(c, g, "showButtons"), call(c, g, "displayTimerScript")})})},
            false),
        object("Loading", {},
               {object("Percent", {text()}),
                object("Bar", {component("Image", {{"fill_amount", 0.0}})})},
               false),
        object("Skip", {button(skipCalls)}, {}, false),
        object("PauseButton", {button({call(c, g, "pauseGameDialoug")})}),
        object("Pause", {}, {object("Resume", {button({call(c, g, "resumeGameplay")})})}, false),
        object("Failed", {},
               {object("Restart", {button({call(c, g, "restartGame")})}),
                object("Home", {button({call(c, g, "home")})}),
                object("SkipLevel", {button({call(c, g, "WatchVideoToSkipLevel")})})},
               false),
        object("Complete", {},
               {object("Rainbow", {}, {}, false), object("Coins", {text()}),
                object("Next", {button({call(c, g, "next")})}),
                object("Restart", {button({call(c, g, "restartGame")})}),
                object("Home", {button({call(c, g, "home")})})},
               false),
        object("TimeBar", {}, {object("Text", {text()})}, false),
        object("Offer", {},
               {object("Ring", {component("Image", {{"fill_amount", 0.0}})}),
                object("Accept", {button({call(c, g, "VideoRewarded")})})},
               false),
    };
    // Starts in overlay mode, so a switch to another render mode can be told apart from the
    // initial state.
    roots.push_back(object("Canvas", {component("Canvas", {{"render_mode", "overlay"}})}, canvas));

    for (std::size_t i = 0; i < levels.size(); ++i)
        roots.push_back(level_root(static_cast<int>(i), levels[i]));
    // Indented by one space, which keeps the written scene file readable when a test has to be
    // looked into.
    return json{{"objects", json(roots)}}.dump(1);
}

// The engine with a real settings store and the level flow's build list around the fixture.
class LevelPlayTest : public pt::testing::EngineTest {
  protected:
    // Everything a scene load depends on is set up first: stale handles are dropped, the store is
    // opened and given to the engine, and the small scenes and the build list are written before
    // the list is chosen. The gameplay file is missing until Play writes it.
    LevelPlayTest() {
        ResetStatics();
        store_.open((store_dir_.path() / "settings.db").string());
        pt::engine::use_store(&store_);
        // Each of these scenes holds a single object with its own name, which is enough to tell
        // where a button led.
        write_content("scenes/splash.json", R"({"objects": [{"name": "SplashRoot"}]})");
        write_content("scenes/menu.json", R"({"objects": [{"name": "MenuRoot"}]})");
        write_content("scenes/city.json", R"({"objects": [{"name": "City"}]})");
        // The order matters: counted from 0, Gameplay is entry 4, the index Play passes when it
        // loads the scene. Three of the names share the menu file, so they differ only by name.
        write_content("flows/test.json", R"({"scenes": [
            {"name": "Splash", "file": "scenes/splash.json"},
            {"name": "MainMenu", "file": "scenes/menu.json"},
            {"name": "CharacterStore", "file": "scenes/menu.json"},
            {"name": "LevelSelection", "file": "scenes/menu.json"},
            {"name": "Gameplay", "file": "scenes/gameplay.json"},
            {"name": "Parrot_City", "file": "scenes/city.json"}]})");
        // EXPECT rather than ASSERT, because ASSERT returns from the function on failure and
        // cannot be used in a constructor.
        EXPECT_TRUE(engine_.scenes().use_flow("test"));
        // Drops the scene the base fixture made, so that only objects loaded by a test are in the
        // world.
        engine_.world().remove_scene(*scene_);
    }
    // The body runs before the members are destroyed, so the engine lets go of store_ while it
    // still exists. The time scale is global, and a test that ends paused would otherwise slow
    // down the next one.
    ~LevelPlayTest() override {
        pt::time::set_scale(1);
        ResetStatics();
        pt::engine::use_store(nullptr);
    }
    static void ResetStatics() {
        // Statics outlive an engine; a handle from an earlier test must not look live.
        GameplayScript_Handler::gsh.reset();
        LevelManager::instance.reset();
        StoreScriptHandler::storeScript.reset();
    }

    // Loads the gameplay scene with these levels, as the level selection's load would.
    GameplayScript_Handler& Play(const std::vector<LevelSettings>& levels) {
        // Overwrites the file of an earlier call, so a later load of "Gameplay" by a restart or
        // next button reads the same levels as this run.
        write_content("scenes/gameplay.json", gameplay_scene(levels));
        EXPECT_NE(engine_.scenes().load_file_now("scenes/gameplay.json", pt::LoadMode::single,
                                                 "Gameplay", 4),
                  nullptr);
        // The load alone has to set the handle, since no frame has run yet. A caller that needs
        // the first frame's work must run it itself.
        EXPECT_TRUE(GameplayScript_Handler::gsh);
        return *GameplayScript_Handler::gsh;
    }
    // Three untimed levels without cut-scenes.
    GameplayScript_Handler& PlayPlain() { return Play({{}, {"Level two"}, {"Level three"}}); }

    pt::GameObject& Find(const std::string& path) { return pt::testing::object_at(path); }
    // Looks at the whole chain of parents: an active child of a hidden panel counts as not active.
    bool Active(const std::string& path) { return Find(path).active_in_hierarchy(); }
    template <class T>
    T& Get(const std::string& path) {
        return pt::testing::component_at<T>(path);
    }
    // Queues a press; it is delivered in the next frame.
    void Press(const std::string& path) {
        engine_.input().press_button(pt::Ref<pt::Button>(&Get<pt::Button>(path)));
    }
    void Back() { engine_.input().press_key(pt::input::Key::escape); }
    // Runs frames until the loading cover has gone (at most 5 s of real time).
    void PastTheCover() {
        // Gives the controller its first frame to put up the cover. Without it the loop could find
        // no cover yet and end before the level has started.
        frames(1);
        for (int i = 0; i < 300 && Active("Canvas/Loading"); ++i) frames(1);
        ASSERT_FALSE(Active("Canvas/Loading"));
    }
    // Runs whole frames until `seconds` of scaled game time have passed.
    void GameSeconds(double seconds) {
        // The end is fixed from the current game clock, and the small tolerance stops rounding
        // from adding a frame. The time scale must be above zero or the loop does not end; at 0.01
        // one second takes about a hundred times as many frames.
        const double until = pt::time::since_start() + seconds;
        while (pt::time::since_start() < until - 1e-9) frames(1);
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& l : pt::log::lines())
            if (l.level == pt::log::Level::error) out.push_back(l.text);
        return out;
    }

    // Declared before store_ and so destroyed after it: the store goes first, and its directory is
    // removed once nothing has the file open.
    pt::testing::TempDir store_dir_;
    pt::engine::SettingsStore store_;
};

}  // namespace level_fixture
