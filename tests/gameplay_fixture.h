// The level gameplay scene for tests, and the engine around it.
//
// GameplayScene builds one small level gameplay scene: the level controller with every panel
// of its canvas, the level manager with the dog, the parrot, the companion, their cameras and
// controls, the marker HUD, the fade, the wallet, spawn points, a probe that hooks can call,
// and one level root per LevelSettings. A test adds its own objects and components, changes
// fields, or leaves a part out. GameplayTest runs it in the level flow's build list (splash,
// main menu, store, level selection, the scene itself as "Gameplay", the city) with a settings
// store of the test's own.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/state/StoreScriptHandler.h"
#include "level_flow/play/GameplayScript_Handler.h"
#include "level_flow/play/LevelManager.h"
#include "level_flow/play/LevelModel_Handler.h"
#include "level_flow/play/TimerScript.h"
#include "level_flow/tasks/TaskHandeler.h"
#include "platform/camera_rig.h"
#include "platform/log.h"
#include "platform/marker_hud.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "test_support.h"

using pt::testing::component_at;

namespace pt::testing {

using nlohmann::json;
// Lists are std::vector<json>: a braced list of two strings would read as a key and a value.
using List = std::vector<json>;

// Scene-file pieces.
json node(const std::string& name, List components = {}, List children = {}, bool active = true);
json component(const std::string& type, json fields = json::object());
json ui_text(const std::string& value = "");
json ui_button(List calls);
json hook_call(const std::string& target, const std::string& type, const std::string& operation);
// A hook call of the probe, as a scene file writes it: HookProbe.Mark(label).
json probe_call(const std::string& label);
// The same as JSON text, for tests that write their objects as text.
std::string probe_call_text(const std::string& label);

// Hooks call HookProbe.Mark with a label; the probe records "label" while the level plays and
// "label+done" once its result has begun (the gameplay controls are hidden), with the game
// time of the call.
class HookProbe : public Behaviour {
  public:
    struct Mark_ {
        std::string label;
        double time;
    };
    static std::vector<Mark_>& marks() {
        static std::vector<Mark_> m;
        return m;
    }
    void Mark(const std::string& label);
    static void reflect(TypeBuilder<HookProbe>& t) { t.op("Mark", &HookProbe::Mark); }
};

// What the level designer sets on one level root.
struct LevelSettings {
    std::string objective = "Find the bone";
    bool cutScene = false;
    float cutSceneDuration = 0;
    bool timed = false;
    float timeAloted = 0;
    // Task descriptions; task K's root is "LevelN/TaskK", inactive.
    std::vector<std::string> tasks = {"Reach the park"};
    // Fields of the level's TaskHandeler, over the spawn points the scene gives it.
    json taskFields = {
        {"startWithParrot", false}, {"IsParrotUsed", false}, {"IsPlayerUsed", false}};
};

// Two levels for the task and actor tests: level 0 with three tasks ("Task 0 text" ...) and
// these fields over its sequencer's defaults, level 1 with one task ("Other level").
std::vector<LevelSettings> task_levels(const json& level0_fields = json::object());

class GameplayScene {
  public:
    explicit GameplayScene(const std::vector<LevelSettings>& levels = {LevelSettings{}});

    // The level controller only registers itself: it is disabled, so its first frame never
    // runs and the level stays the one given here. Its result sequence still runs.
    GameplayScene& registering_controller(int level);
    // Sets fields of a component on the object at a path (the first of that type).
    GameplayScene& fields(const std::string& path, const std::string& type, const json& values);
    GameplayScene& controller(const json& values) {
        return fields("Controller", "GameplayScript_Handler", values);
    }
    GameplayScene& manager(const json& values) { return fields("Manager", "LevelManager", values); }
    // Adds components to the object at a path.
    GameplayScene& with(const std::string& path, const List& components);
    // The same with components written as JSON text, comma separated, as a scene file has them.
    GameplayScene& with(const std::string& path, const std::string& components);
    // Sets a key of the object at a path ("position", "tag", "active").
    GameplayScene& set(const std::string& path, const std::string& key, const json& value);
    // Adds root objects: one, or several written as JSON text, comma separated.
    GameplayScene& add(const json& object);
    GameplayScene& add(const std::string& objects);
    // Leaves out the root object of that name.
    GameplayScene& without(const std::string& root);

    std::string text() const;

  private:
    json& at(const std::string& path);
    json objects_ = json::array();
};

class GameplayTest : public EngineTest {
  protected:
    GameplayTest();

    // Loads the scene as the level selection's load would; nothing has run yet.
    void load(const GameplayScene& scene);
    // Loads the scene, shows the gameplay controls as if play had begun, and runs the first
    // frame.
    void load_playing(const GameplayScene& scene);
    // The same for the scene with the controller registering on `level`, the test's root
    // objects (JSON text, comma separated) and components added to the dog (the same).
    void load_with(const std::string& objects, int level = 0, const std::string& dog = "");
    // Loads the scene and returns its live controller.
    GameplayScript_Handler& play(const std::vector<LevelSettings>& levels);
    // Three untimed levels without cut-scenes.
    GameplayScript_Handler& play_plain() { return play({{}, {"Level two"}, {"Level three"}}); }

    static GameObject& obj(const std::string& path) { return object_at(path); }
    static bool active(const std::string& path) { return obj(path).active_in_hierarchy(); }

    // Queues a press; it is delivered in the next frame.
    void press(const std::string& path);
    void back();
    // Runs frames until the loading cover has gone (at most 5 s of real time).
    void past_the_cover();
    // Runs whole frames until at least this much more scaled game time has passed.
    void seconds(double s);
    // Puts an object somewhere and runs the frames that carry the next fixed step.
    void move(const std::string& path, Vec3 to, int frames_after = 2);

    // The gameplay controls are hidden: the controller was asked for a result.
    static bool completed() { return !obj("Canvas/Joystick").active_self(); }
    // Results asked for after the first, which the controller turns away.
    static std::size_t repeated_completions() {
        return log::count("Level result already shown; ignoring another result");
    }
    // The labels the probe has recorded, in order.
    static std::vector<std::string> labels();
    static std::vector<std::string> errors();
    // Error lines that contain the text.
    static std::size_t errors_mentioning(const std::string& what);

    StoreScope store_{engine_};
};

// The two task levels (task_levels) and the actors the level manager switches between.
class LevelTasksTest : public GameplayTest {
  protected:
    // Loads the scene with these fields (JSON members, "\"taskNo\": 2") on level 0's
    // sequencer and on the manager, as load_playing does.
    void load_tasks(const std::string& level0 = "", const std::string& manager = "");
    static LevelManager& manager() { return component_at<LevelManager>("Manager"); }
    static TaskHandeler& tasks0() { return component_at<TaskHandeler>("Level0"); }
    static bool dogInControl();
    static bool parrotShown();
    static bool parrotHidden();
};

}  // namespace pt::testing
