// The autopilot as a level designer relies on it: it reads what a task asks from the task's
// own components, steers the dog along the navigation mesh the way the dog's controller reads
// the joystick, gives up on a dog that gets nowhere, goes in through the menus as a player does,
// plays a list of levels and quests to their result panels and says, line by line, how each
// went and why one could not be finished or a screen could not be got past.
//
// Fixtures: content/scenes/fixtures/autopilot/level.json (six small levels: an arrival and a
// delivery, a cage, a lock with a wrong key beside the right one, rings behind a wall, an
// arrival on an island and one in a pen of walls the mesh does not know of), hunt.json (the
// quest gameplay with wolves, a fox and a bear in a row, on a navigation mesh), and splash.json
// and menu.json (a splash of bare frames and a main menu with only its Play button).
#include "autopilot.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/engine.h"
#include "engine/log_tap.h"
#include "level_flow/play/GameplayScript_Handler.h"
#include "level_flow/tasks/TaskHandeler.h"
#include "platform/animal_controller.h"
#include "platform/joystick.h"
#include "platform/physics.h"
#include "platform/pickup.h"
#include "platform/render.h"
#include "process_support.h"
#include "test_support.h"

using namespace pt;
using namespace pt::autopilot;
using pt::testing::object_at;
using pt::testing::StoreScope;
using pt::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

namespace fs = std::filesystem;

constexpr const char* kLevels = "scenes/fixtures/autopilot/level.json";
constexpr const char* kCity = "scenes/fixtures/autopilot/city.json";
constexpr const char* kHunt = "scenes/fixtures/autopilot/hunt.json";
// Where the flows' build lists hold their gameplay scenes.
constexpr int kLevelGameplay = 4;
constexpr int kQuestGameplay = 1;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

float flat_distance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// An engine on the real content folder with a store of its own, whose level or quest flow
// opens the autopilot's fixtures in place of the shipped gameplay scenes.
class AutopilotTest : public ::testing::Test {
  protected:
    AutopilotTest() : engine_(options()), store_(engine_) { log::clear(); }

    static engine::EngineOptions options() {
        engine::EngineOptions o;
        o.content_root = engine::default_content_root();
        return o;
    }
    void level_flow(const std::string& gameplay = kLevels) {
        ASSERT_TRUE(engine_.scenes().use_flow("level"));
        auto list = engine_.scenes().build_list();
        list[kLevelGameplay].file = gameplay;
        list[engine_.scenes().index_of("Parrot_City")].file = kCity;
        engine_.scenes().set_build_list(list);
    }
    void quest_flow() {
        ASSERT_TRUE(engine_.scenes().use_flow("quest"));
        auto list = engine_.scenes().build_list();
        list[kQuestGameplay].file = kHunt;
        engine_.scenes().set_build_list(list);
    }
    // Level `level` of the fixture with play begun, as the objective's button begins it.
    void begin_level(int level) {
        engine_.store().set_int("SelectedLevel", level);
        engine_.scenes().load(kLevelGameplay, LoadMode::single);
        engine_.run_seconds(1.2);  // the loading cover
        GameplayScript_Handler::gsh.get()->showButtons();
        engine_.run_frames(2);
    }
    std::vector<std::string> goals_now() {
        LevelView view;
        EXPECT_TRUE(read_level(view));
        std::vector<Goal> goals;
        GoalReader().level(view, goals);
        std::vector<std::string> said;
        for (const Goal& g : goals) said.push_back(describe(g));
        return said;
    }
    void TearDown() override {
        for (const std::string& line : errors_.lines) ADD_FAILURE() << "error line: " << line;
    }

    engine::ErrorTap errors_;
    engine::Engine engine_;
    StoreScope store_;
    std::ostringstream out_, err_;
    Report report_{out_, err_};
};

// ---- What a task asks --------------------------------------------------------------------

TEST_F(AutopilotTest, TaskGoalsComeFromTheTasksOwnComponents) {
    level_flow();
    struct Case {
        int level;
        std::vector<std::string> goals;
    };
    const Case cases[] = {
        {0, {"the arrival Level0/Gate"}},
        {1, {"the cage Level1/Cages/Cage0"}},
        // The lock takes the key tagged "Correct"; the rusty one beside it is no goal.
        {2, {"Level2/Gate/GoldenKey (tagged Correct) for the lock Level2/Gate/Lock"}},
        {3,
         {"the ring Level3/Rings/Ring0", "the ring Level3/Rings/Ring1",
          "the ring Level3/Rings/Ring2"}},
    };
    for (const Case& c : cases) {
        begin_level(c.level);
        EXPECT_EQ(goals_now(), c.goals) << "level " << c.level;
    }
}

TEST_F(AutopilotTest, ItemInTheMouthIsCarriedWhereItIsTaken) {
    level_flow();
    begin_level(0);
    object_at("Level0").get_component<TaskHandeler>()->StartNewTask(0);
    engine_.run_frames(2);
    EXPECT_EQ(goals_now(),
              (std::vector<std::string>{
                  "Level0/Fetch/BoneA (tagged Keys) for the drop point Level0/Fetch/Kennel",
                  "Level0/Fetch/BoneB (tagged Keys) for the drop point Level0/Fetch/Kennel"}));

    GameObject& dog = object_at("Dog");
    dog.transform().set_position({6, 0, -8});
    engine_.run_frames(2);
    dog.get_component<PickUp>()->pick_up();
    EXPECT_EQ(goals_now(),
              (std::vector<std::string>{"Dog/Mouth/BoneA to the drop point Level0/Fetch/Kennel"}));

    // The wrong key is taken by nothing: no goal, so the autopilot puts it down.
    begin_level(2);
    object_at("Dog").transform().set_position({8.4f, 0, -3.4f});
    engine_.run_frames(2);
    object_at("Dog").get_component<PickUp>()->pick_up();
    ASSERT_EQ(object_at("Dog").get_component<PickUp>()->held()->name(), "RustyKey");
    EXPECT_THAT(goals_now(), ElementsAre());
}

// ---- Steering and getting stuck ------------------------------------------------------------

// A dog on the navigation meadow (a wall to go round, an island out of reach), steered by its
// joystick through the walker.
class WalkerTest : public ::testing::Test {
  protected:
    WalkerTest() {
        log::clear();
        engine::EngineOptions o;
        engine_ = std::make_unique<engine::Engine>(o);
        scene_ = engine_->scenes().load_file_now(
            engine::default_content_root() + "/scenes/fixtures/navigation/meadow.json",
            LoadMode::single);
        GameObject& pad = add("Pad", {0, 0, 0});
        stick_ = pad.add_component<Joystick>();
        GameObject& dog = add("Walker", {4, 0, -8}, 8);
        dog.add_component<CapsuleCollider>()->center = {0, 0.5f, 0};
        controller_ = dog.add_component<AnimalController>();
        controller_->joystick = stick_;
        controller_->ground_mask = ~(1 << 8);
        camera_ = &add("Eye", {0, 2, -5});
        camera_->set_tag("MainCamera");
        camera_->add_component<Camera>();
        engine_->step();
    }
    GameObject& add(const std::string& name, Vec3 at, int layer = 0) {
        GameObject& o = engine_->world().create_object(name, *scene_);
        o.transform().set_position(at);
        o.set_layer(layer);
        engine_->world().activate_new(o);
        return o;
    }
    GameObject& dog() { return controller_->game_object(); }
    // Walks for at most `seconds`, as the autopilot does each frame; the last answer.
    // A goal that wanders (an animal) moves this far to and fro along X.
    Walk walk_to(Vec3 goal, float seconds, bool* jumped = nullptr, bool* through_wall = nullptr,
                 float wander = 0) {
        Walker walker(*engine_);
        walker.stuck_after = 3;
        WalkOrder order;
        order.goal = goal;
        Walk result = Walk::walking;
        for (int i = 0; i < static_cast<int>(seconds * 60) && result == Walk::walking; ++i) {
            order.goal = goal + Vec3(wander * std::sin(i * 0.05f), 0, 0);
            Steer steer;
            result = walker.step(*controller_, order, steer);
            stick_->set_input(Walker::stick_for(*controller_, steer.direction));
            if (jumped && steer.jump) *jumped = true;
            engine_->step();
            const Vec3 p = dog().transform().position();
            if (through_wall && p.z > -16 && p.z < 0 && std::abs(p.x - 8) < 0.5f)
                *through_wall = true;
        }
        return result;
    }

    std::unique_ptr<engine::Engine> engine_;
    engine::SceneRecord* scene_ = nullptr;
    Joystick* stick_ = nullptr;
    AnimalController* controller_ = nullptr;
    GameObject* camera_ = nullptr;
};

TEST_F(WalkerTest, StickIsTurnedByTheCameraTheControllerReadsItBy) {
    struct Case {
        float camera_yaw;  // degrees about the vertical
        Vec3 wanted;       // the way the dog should go
    };
    const Case cases[] = {
        {0, {0, 0, 1}}, {0, {1, 0, 0}}, {90, {0, 0, 1}}, {180, {1, 0, 0}}, {-45, {-1, 0, -1}},
    };
    for (const Case& c : cases) {
        camera_->transform().set_rotation(euler(Vec3(20, c.camera_yaw, 0)));
        dog().transform().set_position({-10, 0, 10});
        const Vec3 wanted = glm::normalize(c.wanted);
        const Vec2 stick = Walker::stick_for(*controller_, wanted);
        EXPECT_NEAR(glm::length(stick), 1.0f, 1e-4f);
        stick_->set_input(stick);
        engine_->run_frames(30);
        const Vec3 moved = dog().transform().position() - Vec3(-10, 0, 10);
        EXPECT_GT(glm::dot(glm::normalize(Vec3(moved.x, 0, moved.z)), wanted), 0.995f)
            << "camera yaw " << c.camera_yaw;
        stick_->release();
        engine_->run_frames(2);
    }
}

TEST_F(WalkerTest, WalksRoundTheWallToItsGoal) {
    bool through_wall = false;
    EXPECT_EQ(walk_to({12, 0, -8}, 30, nullptr, &through_wall), Walk::arrived);
    EXPECT_FALSE(through_wall);
    EXPECT_LT(flat_distance(dog().transform().position(), {12, 0, -8}), 0.5f);
}

TEST_F(WalkerTest, IslandIsUnreachableAndAWallTheMeshDoesNotKnowStopsItForGood) {
    EXPECT_EQ(walk_to({40, 0, 0}, 5), Walk::unreachable);

    // Glass across the meadow on a layer the mesh leaves out: the way runs straight through
    // it, the dog cannot; it tries to get free, then gives up after the walker's bound.
    GameObject& glass = add("Glass", {0, 1.5f, 0}, 11);
    glass.add_component<BoxCollider>()->size = {40, 3, 1};
    dog().transform().set_position({0, 0, -6});
    engine_->run_frames(2);
    bool jumped = false;
    const double started = engine_->time().time;
    EXPECT_EQ(walk_to({0, 0, 6}, 20, &jumped), Walk::stuck);
    EXPECT_TRUE(jumped);
    // Getting nowhere from when it met the glass (a second after setting off) for 3 s.
    EXPECT_GT(engine_->time().time - started, 3.0);
    EXPECT_LT(engine_->time().time - started, 5.0);
    EXPECT_LT(dog().transform().position().z, -0.5f);

    // The same glass with an animal wandering beyond it: its moves are no progress of the
    // dog's, which still gives up (it once pushed against such a wall for the whole quest).
    dog().transform().set_position({0, 0, -6});
    engine_->run_frames(2);
    EXPECT_EQ(walk_to({0, 0, 6}, 20, nullptr, nullptr, 3), Walk::stuck);
    EXPECT_LT(dog().transform().position().z, -0.5f);
}

TEST_F(WalkerTest, ChasingAnAnimalThatKeepsAheadIsProgress) {
    // It trots round in a circle a few metres ahead of the dog: the way does not shrink, but
    // the dog runs after it.
    dog().transform().set_position({0, 0, -6});
    engine_->run_frames(2);
    Walker walker(*engine_);
    walker.stuck_after = 3;
    WalkOrder order;
    Walk result = Walk::walking;
    const Vec3 middle(-6, 0, -6);
    for (int i = 0; i < 6 * 60 && result == Walk::walking; ++i) {
        const Vec3 out = dog().transform().position() - middle;
        const Vec3 round = glm::normalize(Vec3(-out.z, 0, out.x));
        order.goal = middle + glm::normalize(Vec3(out.x, 0, out.z)) * 6.0f + round * 5.0f;
        Steer steer;
        result = walker.step(*controller_, order, steer);
        stick_->set_input(Walker::stick_for(*controller_, steer.direction));
        engine_->step();
    }
    EXPECT_EQ(result, Walk::walking);
}

// ---- Whole levels and quests ---------------------------------------------------------------

TEST_F(AutopilotTest, PlaysEveryLevelToItsResultAndSaysWhyOneCouldNotBeFinished) {
    level_flow();
    Autopilot pilot(engine_, Settings{}, report_);
    EXPECT_EQ(pilot.play_levels(), 4);
    const auto lines = lines_of(out_.str());
    ASSERT_EQ(lines.size(), 7u) << out_.str();
    EXPECT_THAT(lines[0], StartsWith("level 1: completed in "));
    EXPECT_THAT(lines[0], HasSubstr(", tasks 2/2, +100 coins (100 in all)"));
    EXPECT_THAT(lines[1], HasSubstr(", tasks 1/1, +150 coins (250 in all)"));
    EXPECT_THAT(lines[2], StartsWith("level 3: completed in "));
    EXPECT_THAT(lines[3], StartsWith("level 4: completed in "));
    EXPECT_THAT(lines[4], StartsWith("level 5: not finished: task 1 \"Swim to the island\": the "
                                     "arrival Level4/Island cannot be reached from Dog at "));
    // Left for the main menu, the way on is the next card, which stays locked.
    EXPECT_EQ(lines[5],
              "level 6: not played: its card Canvas/Strip/Level6 in the level selection is locked");
    EXPECT_THAT(lines[6], StartsWith("autopilot: 5 levels played, 4 completed, "));
    EXPECT_EQ(err_.str(), "");
    EXPECT_TRUE(report_.failed());
    // Each completion opened the next level, as the result panel's Next does.
    EXPECT_EQ(engine_.store().get_int("TotalLevelsUnlocked"), 4);
}

TEST_F(AutopilotTest, LevelLeftForTheMenusGoesOnOnlyToACardAlreadyOpen) {
    struct Case {
        int open;  // "TotalLevelsUnlocked" before the run: a returning player's progress
        std::string second;
    };
    const Case cases[] = {
        {0, "level 2: not played: its card Canvas/Strip/Level2 in the level selection is locked"},
        {1, "level 2: completed in "},
        // All open: the strip rests at level 10, and both cards are dragged into view.
        {9, "level 2: completed in "},
    };
    for (const Case& c : cases) {
        StoreScope store(engine_);
        engine_.store().set_int("TotalLevelsUnlocked", c.open);
        level_flow();
        std::ostringstream out, err;
        Report report(out, err);
        Settings settings;
        settings.levels = 2;
        settings.level_bound = 8;  // the first level takes longer, the second (the cage) less
        Autopilot pilot(engine_, settings, report);
        pilot.play_levels();
        const auto lines = lines_of(out.str());
        ASSERT_EQ(lines.size(), 3u) << out.str();
        EXPECT_THAT(lines[0], StartsWith("level 1: not finished: task "));
        EXPECT_THAT(lines[0], HasSubstr("not finished within 8.0 s of play"));
        EXPECT_THAT(lines[1], StartsWith(c.second)) << "open " << c.open;
        EXPECT_EQ(err.str(), "");
    }
}

TEST_F(AutopilotTest, HuntsQuestAfterQuestAndRestartsWhenTheHuntedAreAllDead) {
    quest_flow();
    Settings settings;
    settings.quests = 3;
    Autopilot pilot(engine_, settings, report_);
    EXPECT_EQ(pilot.play_quests(), 3);
    const auto lines = lines_of(out_.str());
    ASSERT_EQ(lines.size(), 4u) << out_.str();
    // A fresh install: the tutorial is read through, then the cycle starts at template 1.
    EXPECT_THAT(lines[0], StartsWith("quest 1 (Quest_WolfPack): completed in "));
    EXPECT_THAT(lines[0], HasSubstr(", kills 3/3 (Wolf 3), gold badge (1 in all)"));
    EXPECT_THAT(lines[1], StartsWith("quest 2 (Quest_FoxAndWolves): completed in "));
    EXPECT_THAT(lines[1], HasSubstr(", gold badge (2 in all)"));
    // Five wolves for seven wanted: the scene is started again, and its animals with it.
    EXPECT_THAT(lines[2], StartsWith("quest 3 (Quest_BearHunt): completed in "));
    EXPECT_THAT(lines[2], HasSubstr(", gold badge (3 in all), restarted from the pause menu: no "
                                    "live Wolf, Bear was left"));
    EXPECT_THAT(lines[3], StartsWith("autopilot: 3 quests completed, "));
    EXPECT_EQ(engine_.store().get_int("FirstAttempt"), 1);
    EXPECT_EQ(err_.str(), "");
}

// ---- The command's outcome ----------------------------------------------------------------

// The level flow as shipped, with the fixture's gameplay and city in place of the real ones.
const std::vector<std::string> kLevelScenes = {"scenes/level/splash.json",
                                               "scenes/level/main_menu.json",
                                               "scenes/level/character_store.json",
                                               "scenes/level/level_selection.json",
                                               "scenes/play/level.json",
                                               "scenes/level/endless_mode.json",
                                               "scenes/fixtures/autopilot/city.json"};
const char* const kLevelNames[] = {"Splash",   "MainMenu",    "CharacterStore", "LevelSelection",
                                   "Gameplay", "EndlessMode", "Parrot_City"};
// The fixture's own way in: a splash of bare frames and a menu with only its Play button.
const std::vector<std::string> kFixtureWayIn = {"scenes/fixtures/autopilot/splash.json",
                                                "scenes/fixtures/autopilot/menu.json",
                                                kLevelScenes[2],
                                                kLevelScenes[3],
                                                kLevelScenes[4],
                                                kLevelScenes[5],
                                                kLevelScenes[6]};

// A content folder of the real content whose flows open the given gameplay scenes (and, for the
// level flow, the given scene files in build order).
class ContentFolder {
  public:
    ContentFolder(const std::string& level_text, const std::string& quest_text,
                  const std::vector<std::string>& level_scenes = kLevelScenes,
                  const std::string& quest_gameplay = "scenes/play/quest.json") {
        const fs::path real = engine::default_content_root();
        for (const char* d : {"assets", "templates"})
            fs::create_directory_symlink(real / d, dir_.path() / d);
        fs::create_directories(dir_.path() / "scenes");
        for (const char* d : {"level", "quest", "fixtures"})
            fs::create_directory_symlink(real / "scenes" / d, dir_.path() / "scenes" / d);
        dir_.write("scenes/play/level.json", level_text);
        dir_.write("scenes/play/quest.json", quest_text);
        dir_.write("scenes/play/empty.json", R"({"objects": []})");
        nlohmann::json level_list = nlohmann::json::array();
        for (std::size_t i = 0; i < level_scenes.size(); ++i)
            level_list.push_back({{"name", kLevelNames[i]}, {"file", level_scenes[i]}});
        dir_.write("flows/level.json", nlohmann::json{{"scenes", level_list}}.dump());
        dir_.write("flows/quest.json", R"({"scenes": [
            {"name": "QuestMenu", "file": "scenes/quest/menu.json"},
            {"name": "Gameplay", "file": ")" +
                                           quest_gameplay + R"("},
            {"name": "NightEnvironment", "file": "scenes/quest/night.json"},
            {"name": "DayEnvironment", "file": "scenes/quest/day.json"}]})");
    }
    std::string path() const { return dir_.path().string(); }

  private:
    TempDir dir_;
};

std::string fixture_text(const char* file) {
    return pt::testing::read_file(engine::default_content_root() + "/" + file);
}

// The hunt without a single wolf.
std::string hunt_without_wolves() {
    nlohmann::json scene = nlohmann::json::parse(fixture_text(kHunt));
    for (auto& object : scene["objects"])
        if (object["name"] == "Animals") {
            nlohmann::json kept = nlohmann::json::array();
            for (const auto& animal : object["children"])
                if (!animal["name"].get<std::string>().starts_with("Wolf")) kept.push_back(animal);
            object["children"] = kept;
        }
    return scene.dump();
}

// The fixture's levels with the pen first, or with the first level on a clock of 3 s.
std::string levels_with(const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json scene = nlohmann::json::parse(fixture_text(kLevels));
    change(scene);
    return scene.dump();
}

nlohmann::json& object_named(nlohmann::json& scene, const std::string& name) {
    for (auto& object : scene["objects"])
        if (object["name"] == name) return object;
    throw std::runtime_error("no object " + name);
}

TEST_F(AutopilotTest, AQuestOverItsBoundNamesNoHoldUpThatHasGone) {
    // The fixture's shade blocks presses: over the joystick from 1.5 s to 5 s of the quest the
    // dog cannot be steered, then it hunts until the bound. The line once named the shade.
    ContentFolder content(fixture_text(kLevels), fixture_text(kHunt));
    StoreScope store(engine_);
    RunOptions run;
    run.level_flow = false;
    run.settings.quests = 1;
    run.settings.quest_bound = 7;
    run.content_root = content.path();
    run.store = &store.store();
    std::ostringstream out, err;
    EXPECT_EQ(autopilot::run(run, out, err), 1);
    const auto lines = lines_of(out.str());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0],
              "quest 1 (Quest_WolfPack): not finished: not finished within 7.0 s of play");
    EXPECT_EQ(err.str(), "");
}

TEST_F(AutopilotTest, AWolfStandingWhereTheDogStandsIsBittenWithoutTurning) {
    // A wolf that ran on through its attack range stands right on the dog's spot: there is no
    // way to turn towards it, and it is in reach of every bite. The dog once stood there with
    // its stick held still until the bound.
    nlohmann::json hunt = nlohmann::json::parse(fixture_text(kHunt));
    for (auto& animal : object_named(hunt, "Animals")["children"])
        if (animal["name"] == "Wolf1") animal["position"] = {0, 0, 0};
    ContentFolder content(fixture_text(kLevels), hunt.dump());
    StoreScope store(engine_);
    RunOptions run;
    run.level_flow = false;
    run.settings.quests = 1;
    run.settings.stand_bound = 5;
    run.content_root = content.path();
    run.store = &store.store();
    std::ostringstream out, err;
    EXPECT_EQ(autopilot::run(run, out, err), 0) << out.str();
    const auto lines = lines_of(out.str());
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines[0], StartsWith("quest 1 (Quest_WolfPack): completed in "));
    EXPECT_EQ(err.str(), "");
}

TEST_F(AutopilotTest, RunFailsOnAnErrorLineOrAnUnfinishedQuestAndSaysWhereItCame) {
    struct Case {
        const char* name;
        std::string level, quest;  // the gameplay scenes
        bool level_flow;
        int status;
        std::vector<std::string> out;  // the starts of the lines on standard output
        std::string err;               // the start of standard error, or nothing
        std::vector<std::string> level_scenes = kLevelScenes;
        std::string quest_gameplay = "scenes/play/quest.json";
    };
    std::string no_clip = fixture_text(kLevels);
    const std::string clip = "\"clip\": \"DropDing\", ";
    ASSERT_NE(no_clip.find(clip), std::string::npos);
    no_clip.erase(no_clip.find(clip), clip.size());
    const std::string pen_first = levels_with([](nlohmann::json& scene) {
        auto& levels = object_named(scene, "Controller")["components"][0]["fields"]["Levels"];
        std::swap(levels[0], levels[5]);
    });
    const std::string on_the_clock = levels_with([](nlohmann::json& scene) {
        auto& fields = object_named(scene, "Level0")["components"][0]["fields"];
        fields["isTimeOn"] = true;
        fields["timeAloted"] = 3;
    });
    // A solid ball round the camera itself: every frame of play has its near plane inside one.
    const std::string camera_in_a_ball = levels_with([](nlohmann::json& scene) {
        object_named(scene, "DogCamera")["children"][0]["components"].push_back(
            {{"type", "SphereCollider"}, {"fields", {{"radius", 0.5}}}});
    });
    // The gate completes the level as well as moving the list on: the level ends in task 1.
    const std::string ends_at_gate = levels_with([](nlohmann::json& scene) {
        auto& gate = object_named(scene, "Level0")["children"][3];
        EXPECT_EQ(gate["name"], "Gate");
        gate["components"][1]["fields"]["levelComplete"] = true;
    });
    std::vector<std::string> nowhere = kFixtureWayIn;
    nowhere[2] = nowhere[1];  // the character store's place holds the menu again
    const std::string locked =
        "level 2: not played: its card Canvas/Strip/Level2 in the level selection is locked";
    const Case cases[] = {
        {"clean",
         fixture_text(kLevels),
         fixture_text(kHunt),
         true,
         0,
         {"level 1: completed in "},
         ""},
        {"the fixture's way in",
         fixture_text(kLevels),
         fixture_text(kHunt),
         true,
         0,
         {"level 1: completed in "},
         "",
         kFixtureWayIn},
        // The drop point's sound has no clip: playing it is an error line of the game.
        {"error line",
         no_clip,
         fixture_text(kHunt),
         true,
         1,
         {"level 1: completed in "},
         "autopilot: error line in level 1, task 2 \"Bring the bones to the kennel\": "},
        {"camera inside a solid",
         camera_in_a_ball,
         fixture_text(kHunt),
         true,
         1,
         {"level 1: completed in "},
         "autopilot: in level 1"},
        {"stuck",
         pen_first,
         fixture_text(kHunt),
         true,
         1,
         {"level 1: not finished: task 1 \"Get into the pen\": Dog at ", locked},
         ""},
        // The game pays and opens the next level, and the player goes on with Next.
        {"the level ends before its last task",
         ends_at_gate,
         fixture_text(kHunt),
         true,
         1,
         {"level 1: not finished: it ended in task 1 \"Go through the gate\" of 2, after ",
          "level 2: completed in "},
         ""},
        // The time offer is declined; the fail panel's Home leads back to the menus.
        {"time ran out",
         on_the_clock,
         fixture_text(kHunt),
         true,
         1,
         {"level 1: failed after ", locked},
         ""},
        {"Play leads nowhere",
         fixture_text(kLevels),
         fixture_text(kHunt),
         true,
         1,
         {"level 1: not played: the main menu: its Play button Canvas/PlayButton led nowhere: "
          "the character store did not come within 10.0 s",
          "autopilot: 0 levels played, 0 completed, "},
         "",
         nowhere},
        // No wolf before the restart nor after it.
        {"no wolves",
         fixture_text(kLevels),
         hunt_without_wolves(),
         false,
         1,
         {"quest 1 (Quest_WolfPack): not finished: no live animal of the kinds the quest counts "
          "(Wolf) is in the scene"},
         ""},
        {"no quest gameplay",
         fixture_text(kLevels),
         fixture_text(kHunt),
         false,
         1,
         {"quest 1: not played: the dog panel: its Select button Canvas/DogSelection/Select led "
          "nowhere: the quest gameplay did not come within 10.0 s"},
         "",
         kLevelScenes,
         "scenes/play/empty.json"},
    };
    for (const Case& c : cases) {
        ContentFolder content(c.level, c.quest, c.level_scenes, c.quest_gameplay);
        StoreScope store(engine_);
        RunOptions run;
        run.level_flow = c.level_flow;
        run.quest_flow = !c.level_flow;
        run.settings.levels = 2;
        run.settings.quests = 1;
        run.content_root = content.path();
        run.store = &store.store();
        std::ostringstream out, err;
        EXPECT_EQ(autopilot::run(run, out, err), c.status) << c.name;
        const auto lines = lines_of(out.str());
        ASSERT_GE(lines.size(), c.out.size()) << c.name << ": " << out.str();
        for (std::size_t i = 0; i < c.out.size(); ++i)
            EXPECT_THAT(lines[i], StartsWith(c.out[i])) << c.name;
        if (c.err.empty())
            EXPECT_EQ(err.str(), "") << c.name;
        else
            EXPECT_THAT(err.str(), StartsWith(c.err)) << c.name;
    }
    errors_.lines.clear();  // the provoked error lines have been read back above
}

// A level that ends in an earlier task is not finished, and the line names what ended it, so
// the designer knows which piece to move into the last task.
TEST_F(AutopilotTest, LevelEndedBeforeItsLastTaskNamesWhatEndedIt) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        std::string said;   // how the line starts
        std::string ended;  // what it says ended the level
    };
    const Case cases[] = {
        {"an arrival that completes the level in task 1",
         [](nlohmann::json& scene) {
             auto& gate = object_named(scene, "Level0")["children"][3];
             ASSERT_EQ(gate["name"], "Gate");
             gate["components"][1]["fields"]["levelComplete"] = true;
         },
         "level 1: not finished: it ended in task 1 \"Go through the gate\" of 2",
         "so task 2 never ran: the arrival Level0/Gate (a Targets with levelComplete) completed "
         "it"},
        {"the lock with a task after it",
         [](nlohmann::json& scene) {
             auto& levels = object_named(scene, "Controller")["components"][0]["fields"]["Levels"];
             std::swap(levels[0], levels[2]);
             auto& lock_level = object_named(scene, "Level2");
             for (auto& c : lock_level["components"])
                 if (c["type"] == "TaskHandeler")
                     c["fields"]["levelTask"].push_back(
                         {{"TaskDiscription", "Go home"}, {"Tasks", "Level2/Home"}});
             lock_level["children"].push_back(nlohmann::json::parse(R"({"name": "Home",
                 "active": false, "components": [
                   {"type": "BoxCollider", "fields": {"is_trigger": true}},
                   {"type": "Targets", "fields": {"levelComplete": true}}]})"));
         },
         "level 1: not finished: it ended in task 1 \"Open the gate\" of 2",
         "so task 2 never ran: the lock Level2/Gate/Lock (opened by the right key) completed it"},
    };
    for (const Case& c : cases) {
        ContentFolder content(levels_with(c.change), fixture_text(kHunt));
        StoreScope store(engine_);
        RunOptions run;
        run.level_flow = true;
        run.quest_flow = false;
        run.settings.levels = 1;
        run.content_root = content.path();
        run.store = &store.store();
        std::ostringstream out, err;
        EXPECT_EQ(autopilot::run(run, out, err), 1) << c.name;
        const auto lines = lines_of(out.str());
        ASSERT_GE(lines.size(), 1u) << c.name;
        EXPECT_THAT(lines[0], StartsWith(c.said)) << c.name;
        EXPECT_THAT(lines[0], HasSubstr(c.ended)) << c.name;
    }
}

}  // namespace
