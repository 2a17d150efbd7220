// A small level gameplay scene for the level manager and task sequencer tests: the dog, the
// parrot, their cameras and controls, the companion, the task panel, the marker HUD, a wallet,
// coin texts, and a level controller whose two level roots each carry a task sequencer.
//
// The controller is disabled, so only its creation runs (it registers as gsh); the level
// roots are active, so the sequencers can run as soon as a test enables them.
#pragma once

#include <string>

#include "engine/settings_store.h"
#include "level/GameplayScript_Handler.h"
#include "level/LevelManager.h"
#include "missions/TaskHandeler.h"
#include "platform/camera_rig.h"
#include "platform/fault.h"
#include "platform/marker_hud.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "state/StoreScriptHandler.h"
#include "test_support.h"

namespace pt::testing {

// Writes a level scene as JSON and gives the tests a base class that loads it and asks about its
// state. A test fills in these options, level_scene splices them into the scene text, and
// LevelSceneTest::load saves that text, loads it and runs one frame. The manager, the controller
// and the wallet are reached through static handles that outlast a test, so the fixture clears
// them before and after each one. The settings store and the content files are set up in the
// constructor, ahead of any load.
struct LevelSceneOptions {
    // Extra fields of Level0's TaskHandeler, as JSON members ("\"taskNo\": 1, ...").
    std::string level0Tasks;
    // Extra fields of the LevelManager.
    std::string manager;
    // Number of tasks of level 0 (each a root "Level0/TaskK", inactive).
    int taskCount = 3;

    // Replaces any text given before and returns the options, so calls can be chained, as in
    // LevelSceneOptions{}.tasks(...).managerFields(...).
    LevelSceneOptions& tasks(std::string fields) {
        level0Tasks = std::move(fields);
        return *this;
    }
    // Also replaces earlier text. If the fields include "scoreText", the scene's default coin
    // texts are left out, so the member does not appear twice.
    LevelSceneOptions& managerFields(std::string fields) {
        manager = std::move(fields);
        return *this;
    }
};

// Puts the scene together by joining strings. The extra fields go in as they are, so they must be
// complete JSON members separated by commas, with no comma at either end.
inline std::string level_scene(const LevelSceneOptions& o) {
    std::string tasks, taskObjects;
    for (int k = 0; k < o.taskCount; ++k) {
        // Builds the task entry and its object side by side, so each path in the list has a
        // target. For k = 1 the entry reads "Task 1 text" with the path Level0/Task1, and a comma
        // goes before it because it is not the first.
        const std::string n = std::to_string(k);
        tasks += std::string(k ? ", " : "") + R"({"TaskDiscription": "Task )" + n +
                 R"( text", "Tasks": "Level0/Task)" + n + R"("})";
        // The task objects start inactive, so a test can see which one the sequencer switches on.
        taskObjects +=
            std::string(k ? ", " : "") + R"({"name": "Task)" + n + R"(", "active": false})";
    }
    // The joining comma is added only when there is something to join, as JSON allows no trailing
    // comma.
    const std::string level0Extra = o.level0Tasks.empty() ? "" : ", " + o.level0Tasks;
    const std::string managerExtra = o.manager.empty() ? "" : ", " + o.manager;
    // A test may give its own coin texts.
    const std::string scoreText = o.manager.find("\"scoreText\"") == std::string::npos
                                      ? R"("scoreText": ["CoinsTop", "CoinsPause"], )"
                                      : "";
    // Spawn points differ from starting positions, so a test can tell a character that was moved
    // from one that was not: the dog starts at (1, 0, 1) and its spawn is (-3, 0, 4), turned by 45
    // degrees. HookProbe's text changes from "not fired" to "fired" when the manager's
    // triggerEvent runs. Level1 has a single task and only a parrot spawn, which leaves its other
    // two spawn references unset.
    return R"({"objects": [
      {"name": "Markers", "components": [{"type": "MarkerHud"}]},
      {"name": "Wallet", "components": [{"type": "StoreScriptHandler"}]},
      {"name": "Dog", "position": [1, 0, 1], "components": [
        {"type": "Animator", "fields": {"controller": "DogWalk"}}]},
      {"name": "DogUi"},
      {"name": "DogCam", "children": [{"name": "Cam", "components": [{"type": "Camera"}]}]},
      {"name": "Parrot", "position": [7, 3, 0], "children": [
        {"name": "Pose", "position": [2, 1, 0], "rotation": [0, 90, 0]},
        {"name": "Body", "components": [{"type": "Renderer"}]}]},
      {"name": "ParrotUi", "components": [{"type": "CanvasGroup"}]},
      {"name": "ParrotCam", "children": [
        {"name": "Rig"}, {"name": "Cam", "components": [{"type": "Camera"}]}]},
      {"name": "Wing", "components": [{"type": "AudioSource",
        "fields": {"volume": 0.2, "play_on_awake": false}}]},
      {"name": "FreeLook", "components": [{"type": "FreeLookRig"}]},
      {"name": "Kid", "active": false, "position": [-5, 0, -5]},
      {"name": "TaskPanel", "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
      {"name": "HudCanvas"},
      {"name": "Environment"},
      {"name": "CoinsTop", "components": [{"type": "Text"}]},
      {"name": "CoinsPause", "components": [{"type": "Text"}]},
      {"name": "TaskButton", "active": false},
      {"name": "PaymentPanel", "active": false, "children": [
        {"name": "Text", "components": [{"type": "Text"}]}]},
      {"name": "HookProbe", "components": [{"type": "Text", "fields": {"text": "not fired"}}]},
      {"name": "Spawns", "children": [
        {"name": "Parrot", "position": [10, 5, 10], "rotation": [0, 180, 0]},
        {"name": "Dog", "position": [-3, 0, 4], "rotation": [0, 45, 0]},
        {"name": "Kid", "position": [2, 0, 8], "rotation": [0, 270, 0]}]},
      {"name": "Manager", "components": [{"type": "LevelManager", "fields": {
        "player": "Dog", "playerUi": "DogUi", "playerCam": "DogCam",
        "parrot": "Parrot", "parrotUi": "ParrotUi", "parrotCam": "ParrotCam",
        "wingSound": "Wing", "cineFreelook": "FreeLook", "AIKid": "Kid",
        "screenUi": "TaskPanel", "taskDisc": "TaskPanel/Text",
        "hudNavigationCanvas": "HudCanvas", "environemnt": "Environment",
        )" +
           scoreText + R"("TaskButton": "TaskButton",
        "paymentPanel": "PaymentPanel", "paymentText": "PaymentPanel/Text",
        "triggerEvent": [{"target": "HookProbe", "component": "Text", "operation": "set_text",
                          "arg": "fired"}])" +
           managerExtra + R"(}}]},
      {"name": "Controller", "components": [{"type": "GameplayScript_Handler", "enabled": false,
        "fields": {"Levels": ["Level0", "Level1"]}}]},
      {"name": "Level0", "components": [{"type": "TaskHandeler", "enabled": false, "fields": {
        "levelTask": [)" +
           tasks + R"(],
        "parrotSpawn": "Spawns/Parrot", "playerSpawn": "Spawns/Dog",
        "AIKidSpaenPoint": "Spawns/Kid")" +
           level0Extra + R"(}}], "children": [)" + taskObjects + R"(]},
      {"name": "Level1", "components": [{"type": "TaskHandeler", "enabled": false, "fields": {
        "levelTask": [{"TaskDiscription": "Other level", "Tasks": "Level1/Task0"}],
        "parrotSpawn": "Spawns/Parrot"}}],
        "children": [{"name": "Task0", "active": false}]}
    ]})";
}

class LevelSceneTest : public EngineTest {
  protected:
    LevelSceneTest() {
        // Statics outlive an engine; a handle from an earlier test must not look live.
        ResetStatics();
        // A database in this test's own temporary folder, so saved settings do not pass from one
        // test to another.
        store_.open((store_dir_.path() / "settings.db").string());
        engine::use_store(&store_);
        // Dog starts with the DogWalk controller; DogSwim has to be defined here as well for a
        // switch to it to find its states.
        write_content("assets/level.json", R"({"controllers": [
            {"name": "DogWalk", "states": ["Idle", "Walk"]},
            {"name": "DogSwim", "states": ["Swim", "Float"]}]})");
        // The level controller adds the city scene when it is created.
        write_content("scenes/city.json", R"({"objects": [{"name": "City"}]})");
        // Maps the scene name to the file written above, so the city can be loaded by name.
        engine_.scenes().set_build_list({{"Parrot_City", "scenes/city.json"}});
    }
    ~LevelSceneTest() override {
        // The engine was given a pointer to store_, so it must let go here, before the members are
        // destroyed.
        engine::use_store(nullptr);
        ResetStatics();
    }
    static void ResetStatics() {
        LevelManager::instance.reset();
        GameplayScript_Handler::gsh.reset();
        StoreScriptHandler::storeScript.reset();
    }

    void load(const LevelSceneOptions& o = {}) {
        write_content("scenes/level.json", level_scene(o));
        // ASSERT needs a function that returns void, and on failure it leaves only this helper,
        // not the test that called it.
        ASSERT_NE(engine_.scenes().load_file_now("scenes/level.json", LoadMode::single), nullptr);
        frames(1);  // first frames have run
    }

    static GameObject& obj(const std::string& path) { return pt::testing::object_at(path); }
    template <class T>
    static T& comp(const std::string& path) {
        return pt::testing::component_at<T>(path);
    }
    // Usable only after load, once the manager has registered itself.
    static LevelManager& manager() { return *LevelManager::instance; }
    static TaskHandeler& tasks0() { return comp<TaskHandeler>("Level0"); }

    // Runs frames until at least this much more scaled game time has passed.
    void seconds(double s) {
        // The clock is scaled, so this needs a time scale above zero to finish. The small
        // allowance in the loop keeps rounding in the summed frame times from costing an extra
        // frame.
        const double until = time::since_start() + s;
        while (time::since_start() < until - 1e-9) frames(1);
    }

    // The dog's controls are judged by their scale, not their active flag: they count as shown at
    // a scale of 1.
    static bool dogInControl() {
        return obj("Dog").active_self() && obj("DogCam").active_self() &&
               obj("DogUi").transform().local_scale().x == 1.0f;
    }
    // The parrot is shown or hidden through its renderer, its camera and the opacity of its
    // controls, not through the active flag of its object.
    static bool parrotShown() {
        return comp<Renderer>("Parrot/Body").enabled() && comp<Camera>("ParrotCam/Cam").enabled() &&
               comp<CanvasGroup>("ParrotUi").alpha == 1.0f;
    }
    // Not the plain opposite of parrotShown: all three parts must be off, so a half-finished
    // switch fails both checks.
    static bool parrotHidden() {
        return !comp<Renderer>("Parrot/Body").enabled() &&
               !comp<Camera>("ParrotCam/Cam").enabled() &&
               comp<CanvasGroup>("ParrotUi").alpha == 0.0f;
    }
    // Counts error lines that contain both "Scene fault" and the given text, so a test can expect
    // one particular fault and ignore other errors.
    static std::size_t faultsMentioning(const std::string& what) {
        std::size_t n = 0;
        for (const auto& l : log::lines())
            if (l.level == log::Level::error && l.text.find("Scene fault") != std::string::npos &&
                l.text.find(what) != std::string::npos)
                ++n;
        return n;
    }
    // Counts error lines of every kind, scene faults included.
    static std::size_t errorCount() {
        std::size_t n = 0;
        for (const auto& l : log::lines())
            if (l.level == log::Level::error) ++n;
        return n;
    }

    // Declared before the store, so it is destroyed after it: the database is closed before its
    // folder goes.
    TempDir store_dir_;
    engine::SettingsStore store_;
};

}  // namespace pt::testing
