// A small quest gameplay scene for the HUD and quest tests: the HUD handler with every
// element it switches, the quest manager with its target slots, a dog with a respawner, a
// few animals of known kinds and a piece of meat. It runs in a small build list shaped like
// the quest flow's (menu, gameplay, night, day), with a real settings store in a temporary
// folder. Each test picks the quest templates the manager cycles through.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "quest_flow/hud/GamePlayUIHandler.h"
#include "quest_flow/quests/AnimalType.h"
#include "quest_flow/quests/Quest.h"
#include "quest_flow/quests/QuestManager.h"
#include "test_support.h"

using pt::testing::component_at;

namespace quest_fixture {

// One quest template: its name (also its file), objective and (kind, count) targets.
struct QuestSpec {
    // Used as the file name under templates/ and in the "template:" reference that Play writes, so
    // two specs in one list must not share a name.
    std::string name;
    // Written out in this order. The scene gives the manager three target slots, Ui/Info/Slot0 to
    // Slot2, so the specs here stay within three targets.
    std::vector<std::pair<std::string, int>> targets;
    // The default lets a spec be written with just a name and its targets.
    std::string objective = "Hunt!";
};

// Builds the JSON by joining strings without escaping, so a name, kind or objective must not
// contain a double quote or a backslash. The target {"Wolf", 3} becomes {"targetIcon": "Icon",
// "animalType": "Wolf", "targetCount": 3}.
inline std::string TemplateJson(const QuestSpec& q) {
    std::string list;
    for (const auto& [kind, count] : q.targets) {
        // The list is empty only before the first target, so commas fall between entries and a
        // spec without targets gives a valid empty array.
        if (!list.empty()) list += ", ";
        // Every target uses the sprite "Icon", which the QuestTest constructor declares in
        // assets/quest.json; the two names must stay the same.
        list += R"({"targetIcon": "Icon", "animalType": ")" + kind + R"(", "targetCount": )" +
                std::to_string(count) + "}";
    }
    // The closing run ends, in order, the target list, the fields, the component, the component
    // list, the object, the object list and the document.
    return R"({"objects": [{"name": ")" + q.name +
           R"(", "components": [{"type": "Quest", "fields": {"objectiveText": ")" + q.objective +
           R"(", "questTargets": [)" + list + "]}}]}]}";
}

// The scene; `quests` is the JSON list of the manager's templates.
inline std::string GameplayJson(const std::string& quests) {
    // `quests` goes in unchanged after its key, so it must be a whole JSON array with its
    // brackets. Fields refer to objects by path, so renaming an object means changing the paths
    // that lead to it as well. Panels start inactive, which lets a test see the HUD switch them
    // on. The dog at (2, 0, 5) is about 15 units from the meat at (0, 0, 20), far more than their
    // radii of 0.4 and 0.5 together, so they do not touch at the start. Rock has no AnimalType,
    // unlike its siblings.
    return R"({"objects": [
  {"name": "Hud", "components": [{"type": "GamePlayUIHandler", "fields": {
    "Paused_Panel": "Ui/Paused", "Paused_Dailogue": "Ui/Paused/Dialogue", "Control_Canvas": "Ui/Controls",
    "Tutorial_Main": "Ui/Tutorial",
    "Tutorial_Pannels": ["Ui/Tutorial/Page0", "Ui/Tutorial/Page1", "Ui/Tutorial/Page2"],
    "Tutorial_Texts": ["Ui/Tutorial/Text0", "Ui/Tutorial/Text1", "Ui/Tutorial/Text2"],
    "QuestManager": "Quests", "MainCamera": "Camera", "Mypickups": "Pickups",
    "_DaySky": "DaySky", "_NightSky": "NightSky",
    "QuestCompleted_UI": "Ui/Completed", "Gold_panel": "Ui/Gold", "Silver_Panel": "Ui/Silver",
    "Star_Gold": "Ui/GoldStar", "Star_Silver": "Ui/SilverStar", "LevelCompleteFX": "Fx",
    "NextQuestTimmerParent": "Ui/Next", "NextQuestTimmer": "Ui/Next/Seconds",
    "Attack_btn": ["Ui/Controls/A0", "Ui/Controls/A1", "Ui/Controls/A2", "Ui/Controls/A3", "Ui/Controls/A4"],
    "LevelnoText": "Ui/Level", "QuestnoText": "Ui/Number", "ObjectiveText": "Ui/Objective/Text",
    "Total_AnimalsEnemy": "Ui/Info/Total", "Animals_Remaining": "Ui/Info/Killed",
    "Quest_Percentage_Display": "Ui/Info/Percentage", "Objective_text_Obj": "Ui/Objective",
    "Questinfo": "Ui/Info", "Fadein_out": "Ui/Fade", "Gold_stars_UI": "Ui/Badges",
    "Quest_Filler": "Ui/Info/Bar", "EnemyHealth": "Ui/EnemyHealth", "Shooter_Health": "Ui/EnemyHealth",
    "eating_Btn": "Ui/Controls/Eat", "eating_Fill": "Ui/Controls/Eat/Fill", "ZoneSit": "ZoneSit",
    "Player": "Dog", "notAvailable1": "Ui/Note1", "notAvailable2": "Ui/Note2"}}]},
  {"name": "Quests", "active": false, "components": [{"type": "QuestManager", "fields": {
    "quests": )" +
           quests +
           R"(, "player": "Dog", "Enemy_info": ["Ui/Info/Slot0", "Ui/Info/Slot1", "Ui/Info/Slot2"]}}]},
  {"name": "Respawn", "components": [{"type": "Respawner", "fields": {"player": "Dog", "respawn_time": 3,
      "on_reset": [{"target": "Quests", "component": "QuestManager", "operation": "OnSceneReset"}]}}]},
  {"name": "Camera", "components": [{"type": "Camera"}]},
  {"name": "Dog", "position": [2, 0, 5], "rotation": [0, 90, 0], "components": [
    {"type": "SphereCollider", "fields": {"radius": 0.4}}, {"type": "AnimalStats"}]},
  {"name": "Animals", "children": [
    {"name": "Wolf", "components": [{"type": "AnimalType", "fields": {"Animtype": "Wolf"}}]},
    {"name": "Fox", "components": [{"type": "AnimalType", "fields": {"Animtype": "Fox"}}]},
    {"name": "Bear", "components": [{"type": "AnimalType", "fields": {"Animtype": "Bear"}}]},
    {"name": "Rock"}]},
  {"name": "Pickups", "children": [
    {"name": "Meat", "position": [0, 0, 20], "components": [
      {"type": "SphereCollider", "fields": {"radius": 0.5, "is_trigger": true}},
      {"type": "FoodPickupTrigger", "fields": {"animalMeat": true}}]},
    {"name": "Berries", "position": [0, 0, -20], "components": [
      {"type": "SphereCollider", "fields": {"radius": 0.5, "is_trigger": true}},
      {"type": "FoodPickupTrigger", "fields": {"animalMeat": false}}]}]},
  {"name": "ZoneSit", "active": false},
  {"name": "Fx", "active": false},
  {"name": "Ui", "components": [{"type": "Canvas"}], "children": [
    {"name": "Controls", "children": [
      {"name": "A0", "components": [{"type": "Button"}]}, {"name": "A1", "components": [{"type": "Button"}]},
      {"name": "A2", "components": [{"type": "Button"}]}, {"name": "A3", "components": [{"type": "Button"}]},
      {"name": "A4", "components": [{"type": "Button"}]},
      {"name": "Eat", "active": false, "children": [
        {"name": "Fill", "components": [{"type": "Image", "fields": {"fill_amount": 0}}]}]}]},
    {"name": "Paused", "active": false, "children": [{"name": "Dialogue", "active": false}]},
    {"name": "Tutorial", "active": false, "children": [
      {"name": "Page0", "active": false}, {"name": "Page1", "active": false}, {"name": "Page2", "active": false},
      {"name": "Text0", "active": false}, {"name": "Text1", "active": false}, {"name": "Text2", "active": false}]},
    {"name": "Completed", "active": false}, {"name": "Gold", "active": false}, {"name": "Silver", "active": false},
    {"name": "GoldStar", "active": false}, {"name": "SilverStar", "active": false},
    {"name": "Next", "active": false, "children": [{"name": "Seconds", "components": [{"type": "Text"}]}]},
    {"name": "Level", "components": [{"type": "Text"}]}, {"name": "Number", "components": [{"type": "Text"}]},
    {"name": "Objective", "active": false, "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
    {"name": "Info", "active": false, "children": [
      {"name": "Total", "components": [{"type": "Text"}]}, {"name": "Killed", "components": [{"type": "Text"}]},
      {"name": "Percentage", "components": [{"type": "Text"}]},
      {"name": "Bar", "components": [{"type": "Image", "fields": {"fill_amount": 0}}]},
      {"name": "Slot0", "components": [{"type": "Image"}], "children": [
        {"name": "Required", "components": [{"type": "Text"}]}, {"name": "Of"},
        {"name": "Killed", "components": [{"type": "Text"}]}]},
      {"name": "Slot1", "components": [{"type": "Image"}], "children": [
        {"name": "Required", "components": [{"type": "Text"}]}, {"name": "Of"},
        {"name": "Killed", "components": [{"type": "Text"}]}]},
      {"name": "Slot2", "components": [{"type": "Image"}], "children": [
        {"name": "Required", "components": [{"type": "Text"}]}, {"name": "Of"},
        {"name": "Killed", "components": [{"type": "Text"}]}]}]},
    {"name": "Fade", "active": false},
    {"name": "Badges", "children": [{"name": "Count", "components": [{"type": "Text"}]}]},
    {"name": "EnemyHealth", "active": false},
    {"name": "Note1", "active": false}, {"name": "Note2", "active": false}]}
]})";
}

// The files every quest-flow test writes beside its own menu and gameplay: the two environment
// scenes and the build list (menu, gameplay, night, day).
inline const std::pair<const char*, const char*> QuestFlowFiles[] = {
    {"scenes/night.json", R"({"objects": [{"name": "NightEnvironment"}]})"},
    {"scenes/day.json", R"({"objects": [{"name": "DayEnvironment"}]})"},
    {"flows/quest_test.json", R"({"scenes": [
        {"name": "QuestMenu", "file": "scenes/menu.json"},
        {"name": "Gameplay", "file": "scenes/gameplay.json"},
        {"name": "NightEnvironment", "file": "scenes/night.json"},
        {"name": "DayEnvironment", "file": "scenes/day.json"}]})"}};

// Three templates as on a fresh install's cycle: 0 bear and wolves, 1 wolves, 2 wolves and a fox.
inline std::vector<QuestSpec> ThreeQuests() {
    // Each template takes three kills in all (1 + 2, 3 and 2 + 1), but shared out differently
    // between kinds. Every kind used has an animal of the same name under Animals in the scene,
    // which is what Kill looks up.
    return {{"BearHunt", {{"Bear", 1}, {"Wolf", 2}}, "Hunt a bear"},
            {"WolfPack", {{"Wolf", 3}}, "Hunt three wolves"},
            {"FoxAndWolves", {{"Wolf", 2}, {"Fox", 1}}, "Hunt wolves and a fox"}};
}

// The constructor prepares files and the build list but loads no gameplay. A test calls Play
// first, and then uses the helpers below, which look objects up by path in the loaded scene or go
// through the static handles.
class QuestTest : public pt::testing::EngineTest {
  protected:
    QuestTest() {
        // Cleared here against whatever ran earlier in the process, and again in the destructor
        // for whatever runs next.
        ResetStatics();
        // Declares the names that the templates and the gameplay scene refer to: the target icon
        // and the two sky materials.
        write_content("assets/quest.json", R"({"sprites": ["Icon"],
            "materials": ["DaySky", "NightSky"]})");
        write_content("scenes/menu.json", R"({"objects": [{"name": "MenuRoot"}]})");
        // Has to come before use_flow, because the loop writes flows/quest_test.json, the build
        // list which that call selects.
        for (const auto& [file, text] : QuestFlowFiles) write_content(file, text);
        // A constructor cannot use the ASSERT macros, since they return from the function, so a
        // failure is recorded here and the setup goes on.
        EXPECT_TRUE(engine_.scenes().use_flow("quest_test"));
        // Takes the base fixture's scene out of the world, which leaves the gameplay JSON to
        // supply the objects that tests look up.
        engine_.world().remove_scene(*scene_);
    }
    // Runs before the base class is destroyed, so the engine still exists while the handles are
    // let go. The time scale is put back because a test may end with the game paused or slowed.
    ~QuestTest() override {
        pt::time::set_scale(1);
        ResetStatics();
    }
    static void ResetStatics() {
        // Statics outlive an engine; a handle from an earlier test must not look live.
        GamePlayUIHandler::GPH.reset();
        QuestManager::instance.reset();
    }

    // Writes the templates and loads the scene as the menu's loader would; a returning
    // player unless told otherwise.
    GamePlayUIHandler& Play(const std::vector<QuestSpec>& quests = ThreeQuests(),
                            int firstAttempt = 1) {
        std::string list;
        for (const QuestSpec& q : quests) {
            write_content("templates/" + q.name + ".json", TemplateJson(q));
            // Adds one quoted reference per template, with a comma before all but the first:
            // "template:BearHunt", "template:WolfPack" and so on. The order of the specs is thus
            // the order of the manager's list.
            list += (list.empty() ? "\"template:" : ", \"template:") + q.name + "\"";
        }
        // Stored before the load, so the value is already in place when the scene's components
        // start.
        pt::prefs::set_int("FirstAttempt", firstAttempt);
        // The brackets are added here because GameplayJson expects a complete array; no specs at
        // all would give [].
        write_content("scenes/gameplay.json", GameplayJson("[" + list + "]"));
        // The name and the number 1 match Gameplay's place in the flow's scene list, counted from
        // 0 after QuestMenu.
        EXPECT_NE(engine_.scenes().load_file_now("scenes/gameplay.json", pt::LoadMode::single,
                                                 "Gameplay", 1),
                  nullptr);
        // The HUD handler must have set its static handle by the time the load returns, as the
        // next line dereferences it.
        EXPECT_TRUE(GamePlayUIHandler::GPH);
        return *GamePlayUIHandler::GPH;
    }

    // Dereferences the handle unchecked, so call it only once the manager has set it. The Quests
    // object starts inactive in the scene.
    QuestManager& Manager() { return *QuestManager::instance; }
    // Reads currentQuest afresh on each call. A reference kept from before the manager moves on
    // still refers to the earlier quest.
    Quest& Current() { return *Manager().currentQuest; }
    // A kill of the animal of that name under Animals, reported as combat reports it.
    void Kill(const std::string& animal, int times = 1) {
        // Reports the same animal object each time, so Kill("Wolf", 3) can fill a target of three
        // although the scene holds one wolf. The name must be Wolf, Fox or Bear.
        for (int k = 0; k < times; ++k)
            QuestManager::ReportKill(component_at<AnimalType>("Animals/" + animal));
    }

    pt::GameObject& Find(const std::string& path) { return pt::testing::object_at(path); }
    // Takes the parents into account: Ui/Info/Slot0 counts as inactive for as long as Ui/Info is,
    // whatever its own flag says.
    bool Active(const std::string& path) { return Find(path).active_in_hierarchy(); }
    // Returns a reference to the live text, so copy it when comparing the display before and after
    // a change.
    const std::string& TextOf(const std::string& path) { return component_at<pt::Text>(path).text; }
    // Yields -1 for a key never written, which tells it apart from a stored 0.
    int Key(std::string_view key) { return pt::prefs::get_int(key, -1); }

    // Whole frames until `seconds` of real (or scaled game) time have passed.
    void RealSeconds(double seconds) {
        // Goes by the real clock, so it also works while the game is paused. The 1e-9 in the loop
        // absorbs rounding in the summed frame times, which could otherwise cost an extra frame.
        const double until = pt::time::real_since_start() + seconds;
        while (pt::time::real_since_start() < until - 1e-9) frames(1);
    }
    // Follows the scaled clock: at a scale of 0.001 one second here takes about a thousand real
    // ones, and at 0 the loop would not end. Use RealSeconds while the game is paused.
    void GameSeconds(double seconds) {
        const double until = pt::time::since_start() + seconds;
        while (pt::time::since_start() < until - 1e-9) frames(1);
    }
    // Copies the texts of all error lines the log holds at the time of the call, in order.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& l : pt::log::lines())
            if (l.level == pt::log::Level::error) out.push_back(l.text);
        return out;
    }
    // The analytics lines, in order.
    std::vector<std::string> Analytics() const {
        std::vector<std::string> out;
        // rfind with position 0 can match only at the start of the line, so a line that merely
        // mentions the prefix further on is left out. The prefix stays in the returned text.
        for (const auto& l : pt::log::lines())
            if (l.text.rfind("Analytics: ", 0) == 0) out.push_back(l.text);
        return out;
    }

    // Although declared last, it is built before the constructor's body runs and destroyed after
    // the destructor's body, but before engine_, which belongs to the base class and which it
    // refers to.
    pt::testing::StoreScope store_scope_{engine_};
};

}  // namespace quest_fixture
