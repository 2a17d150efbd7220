// The quest flow's menu scene on a small build list: the environment behind it, the start-up
// cover, the menu music and the fixed-delay loader to the quest gameplay; and the shipped
// quest flow, which boots and plays without a scene error.
#include <gmock/gmock.h>

#include <algorithm>

#include "engine/engine.h"
#include "game/audio/SoundManager_Script.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "quest_fixture.h"
#include "quest_flow/hud/GamePlayUIHandler.h"
#include "quest_flow/menus/Menus_Script_Handler.h"
#include "quest_flow/quests/QuestManager.h"
#include "test_support.h"

namespace {
using ::testing::IsEmpty;

// The starting states are the opposite of what the tests expect from the menu: the dog camera is
// disabled, the loading screen inactive, and the music source does not play on its own. Seeing
// them on therefore shows that the menu's scripts did it.
constexpr const char* MenuScene = R"({"objects": [
  {"name": "Sound", "components": [{"type": "SoundManager_Script", "fields": {"mmSound": "Tune"}}],
   "children": [{"name": "Music", "components": [{"type": "AudioSource", "fields": {"play_on_awake": false}}]},
                {"name": "Unused"}, {"name": "Click"}, {"name": "Result"}]},
  {"name": "Menu", "components": [{"type": "Menus_Script_Handler", "fields": {
    "Dog_Selection_Panel": "Canvas/Dogs", "Dog_Selection_Camera": "DogCamera",
    "loadingScreenObject": "Canvas/Loading", "_DaySky": "DaySky", "_NightSky": "NightSky"}}]},
  {"name": "DogCamera", "components": [{"type": "Camera", "enabled": false}]},
  {"name": "Canvas", "children": [{"name": "Dogs"}, {"name": "Loading", "active": false}]}
]})";

// Enters through scene 0 of the build list, unlike QuestTest, which loads its gameplay file
// directly. It derives from the plain engine fixture and so has its own Active and GameSeconds.
class QuestFlowTest : public pt::testing::EngineTest {
  protected:
    QuestFlowTest() {
        // The sound manager outlives a change of scene, so its static handle is cleared before and
        // after each test.
        SoundManager_Script::_instance.reset();
        write_content("assets/menu.json", R"({"materials": ["DaySky", "NightSky"],
            "clips": [{"name": "Tune", "length": 30}]})");
        write_content("scenes/menu.json", MenuScene);
        // One bare object is enough, because these tests ask only which scene is active and not
        // what happens in it.
        write_content("scenes/gameplay.json", R"({"objects": [{"name": "GameplayRoot"}]})");
        for (const auto& [file, text] : quest_fixture::QuestFlowFiles) write_content(file, text);
        EXPECT_TRUE(engine_.scenes().use_flow("quest_test"));
        engine_.world().remove_scene(*scene_);
    }
    ~QuestFlowTest() override {
        pt::time::set_scale(1);
        SoundManager_Script::_instance.reset();
    }
    // Boots scene 0, as the game starts.
    Menus_Script_Handler& Boot() {
        // The load and the end-of-frame step belong together: the menu scene has to be in the
        // world before the lookup below.
        engine_.scenes().load(0, pt::LoadMode::single);
        engine_.scenes().end_of_frame();
        return pt::testing::component_at<Menus_Script_Handler>("Menu");
    }
    bool Active(const std::string& path) {
        return pt::testing::object_at(path).active_in_hierarchy();
    }
    void GameSeconds(double seconds) {
        // Ends on the first frame that reaches the target; the small tolerance keeps rounding from
        // adding another.
        const double until = pt::time::since_start() + seconds;
        while (pt::time::since_start() < until - 1e-9) frames(1);
    }
};

TEST_F(QuestFlowTest, MenuAddsAnEnvironmentCoversItselfFourSecondsAndPlaysItsMusic) {
    pt::time::set_scale(0.001f);  // left over from the gameplay's pause dialogue
    Menus_Script_Handler& menu = Boot();
    // Checked before any frame has run, so the scale must be back to normal as soon as the menu
    // has loaded.
    EXPECT_EQ(pt::time::scale(), 1.0f);
    EXPECT_EQ(pt::log::count("Analytics: GameStarted"), 1u);
    EXPECT_TRUE(pt::testing::component_at<pt::Camera>("DogCamera").enabled());
    frames(1);
    // The environment is drawn at random, so the test reads the draw and checks that scene and sky
    // agree with it: 1 means night, anything else day.
    const bool night = menu.RandomEnv == 1;
    EXPECT_EQ(pt::scenes::is_loaded("NightEnvironment"), night);
    EXPECT_EQ(pt::scenes::is_loaded("DayEnvironment"), !night);
    EXPECT_EQ(pt::render::sky_material()->name(), night ? "NightSky" : "DaySky");
    pt::AudioSource& music = pt::testing::component_at<pt::AudioSource>("Sound/Music");
    EXPECT_TRUE(music.is_playing());
    EXPECT_EQ(music.clip->name(), "Tune");

    EXPECT_TRUE(Active("Canvas/Loading"));
    // The two waits bracket the four seconds: the cover is still up after about 3.9 and gone after
    // about 4.05.
    GameSeconds(3.9);
    EXPECT_TRUE(Active("Canvas/Loading"));
    GameSeconds(0.15);
    EXPECT_FALSE(Active("Canvas/Loading"));
}

TEST_F(QuestFlowTest, EachEntryToTheMenuDrawsItsEnvironmentAnew) {
    std::vector<int> draws;
    for (int visit = 0; visit < 12; ++visit) {
        // The draw is copied out at once, because the next Boot replaces the menu it came from.
        draws.push_back(Boot().RandomEnv);
        frames(1);
        EXPECT_EQ(pt::scenes::is_loaded("NightEnvironment"), draws.back() == 1);
    }
    // If both values are equally likely, twelve draws all come out the same about once in 2048
    // runs (2 / 4096).
    EXPECT_NE(std::count(draws.begin(), draws.end(), 0), 0);
    EXPECT_NE(std::count(draws.begin(), draws.end(), 1), 0);
}

TEST_F(QuestFlowTest,
       ChoosingTheDogShowsTheLoadingScreenAndOpensTheGameplayAfterTwoAndAHalfSeconds) {
    Menus_Script_Handler& menu = Boot();
    GameSeconds(5);  // past the start-up cover
    menu.Select_Dog();
    EXPECT_FALSE(pt::testing::component_at<pt::Camera>("DogCamera").enabled());
    EXPECT_FALSE(Active("Canvas/Dogs"));
    EXPECT_TRUE(Active("Canvas/Loading"));
    // 2.45 seconds fall just short of the 2.5 second delay, and the further 0.1 goes just past it.
    GameSeconds(2.45);
    EXPECT_EQ(pt::scenes::active_name(), "QuestMenu");
    GameSeconds(0.1);
    EXPECT_EQ(pt::scenes::active_name(), "Gameplay");
    EXPECT_FALSE(pt::scenes::is_loaded("NightEnvironment") ||
                 pt::scenes::is_loaded("DayEnvironment"))
        << "the gameplay replaces the menu and its environment";
    EXPECT_TRUE(SoundManager_Script::_instance) << "the sound manager lives on";
}

TEST_F(QuestFlowTest, ADogChosenUnderTheCoverLosesItsLoadingScreenWhenTheCoverEnds) {
    Menus_Script_Handler& menu = Boot();
    // The dog is chosen at 3 seconds, which makes the gameplay due at 5.5. The next wait reaches
    // 4.05, just after the cover ends at 4, and the last one 5.55, just after the load.
    GameSeconds(3);
    menu.Select_Dog();
    GameSeconds(1.05);
    EXPECT_FALSE(Active("Canvas/Loading")) << "the cover's end hides the shared screen";
    EXPECT_EQ(pt::scenes::active_name(), "QuestMenu");
    GameSeconds(1.5);
    EXPECT_EQ(pt::scenes::active_name(), "Gameplay");
}

// The shipped flow: every scene, template and asset it names loads and wires up.
TEST(QuestContent, TheQuestFlowBootsAndItsGameplayRunsWithoutAnError) {
    // Drops lines left by earlier tests, so the errors gathered at the end come from this run.
    pt::log::clear();
    pt::engine::EngineOptions options;
    pt::engine::Engine engine(options);
    pt::testing::StoreScope store(engine);
    // Fatal on failure, since without the flow there are no scenes to load below.
    ASSERT_TRUE(engine.scenes().use_flow("quest"));
    engine.scenes().load(0, pt::LoadMode::single);
    engine.scenes().end_of_frame();
    engine.run_seconds(1);
    // Goes straight to the gameplay's place in the list, without the menu's dog choice and its
    // delay.
    engine.scenes().load(1, pt::LoadMode::single);
    engine.run_seconds(2);
    EXPECT_EQ(pt::scenes::active_name(), "Gameplay");
    // Collects the texts rather than a count, so a failure prints the errors themselves.
    std::vector<std::string> errors;
    for (const auto& l : pt::log::lines())
        if (l.level == pt::log::Level::error) errors.push_back(l.text);
    EXPECT_THAT(errors, IsEmpty());
    // The engine is local to this test and the static handles are not, so they are cleared before
    // it goes.
    SoundManager_Script::_instance.reset();
    GamePlayUIHandler::GPH.reset();
    QuestManager::instance.reset();
}

}  // namespace
