// The game adapting to the device: the screen state it sets, the resolution that steps down
// under a sustained low frame rate, quality by memory, the low-memory warning with its floor,
// the frame-rate text and the display that never sleeps.
#include <gmock/gmock.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "ad_service_fixture.h"
#include "engine/device_backend.h"
#include "engine/screen_state.h"
#include "game/device/FPSDisplay.h"
#include "game/device/GraphicSettings.h"
#include "game/device/LowMemory.h"
#include "game/device/NeverSleep.h"
#include "game/device/QualitySettingsAdjusterScript.h"
#include "game/state/PrefsKeys.h"
#include "platform/assets.h"
#include "platform/device.h"
#include "platform/render.h"
#include "platform/time.h"
#include "quest_flow/hud/GamePlayUIHandler.h"
#include "quest_flow/world/NightEmission.h"

namespace pt::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Size = std::pair<int, int>;

Size resolution() {
    return {screen::width(), screen::height()};
}

// A phone held upright, unless a test says otherwise; a store of the test's own.
class DeviceTest : public AdServiceFixture {
  protected:
    DeviceTest() { engine::set_display(1080, 2340); }
    ~DeviceTest() override { engine::reset_system_memory_mb(); }

    template <class T>
    T& add(const char* name) {
        GameObject& o = object(name);
        return *static_cast<T*>(o.add_component(type_of<T>()));
    }
    bool errors_contain(const std::string& text) {
        for (const log::Line& l : log::lines())
            if (l.level == log::Level::error && l.text.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(DeviceTest, TheScreenKeepsWhatTheGameSetsAndRefusesAnUnusableResolution) {
    expect_error("refused a resolution");
    EXPECT_EQ(resolution(), Size(1080, 2340));
    EXPECT_EQ(screen::native_width(), 1080);
    EXPECT_FALSE(screen::full_screen());
    EXPECT_EQ(screen::sleep_timeout(), screen::system_sleep_setting);
    EXPECT_EQ(quality::level(), quality::level_count - 1);

    screen::set_resolution(540, 1170, true);
    EXPECT_EQ(resolution(), Size(540, 1170));
    EXPECT_TRUE(screen::full_screen());
    EXPECT_EQ(screen::native_height(), 2340) << "the display itself stays as it is";

    for (const Size& bad : {Size(0, 1170), Size(540, 0), Size(-5, 100)}) {
        log::clear();
        screen::set_resolution(bad.first, bad.second, false);
        EXPECT_EQ(resolution(), Size(540, 1170));
        EXPECT_TRUE(screen::full_screen());
        EXPECT_TRUE(errors_contain("refused a resolution"));
    }

    // The safe area is the display's, measured at the resolution in force.
    engine::set_safe_area({0, 100, 1080, 2140});
    EXPECT_EQ(screen::safe_area(), (screen::PixelRect{0, 50, 540, 1070}));
    engine::set_safe_area({-10, 0, 5000, 5000});
    EXPECT_EQ(screen::safe_area(), (screen::PixelRect{0, 0, 540, 1170})) << "kept on the display";

    quality::set_level(9);
    EXPECT_EQ(quality::level(), 4);
    quality::set_level(-1);
    EXPECT_EQ(quality::level(), 0);
}

// ---- the resolution adjuster ---------------------------------------------------------------

class AdjusterTest : public DeviceTest {
  protected:
    QualitySettingsAdjusterScript& adjuster() {
        if (!adjuster_) adjuster_ = &add<QualitySettingsAdjusterScript>("Quality");
        return *adjuster_;
    }
    // Frames of the given real length, noting every resolution the adjuster sets on the way.
    std::vector<Size> run(double frame_seconds, double seconds) {
        std::vector<Size> seen;
        const int count = static_cast<int>(seconds / frame_seconds + 0.5);
        for (int i = 0; i < count; ++i) {
            engine_.step(frame_seconds);
            if (resolution() != last_) seen.push_back(last_ = resolution());
        }
        return seen;
    }
    QualitySettingsAdjusterScript* adjuster_ = nullptr;
    Size last_{1080, 2340};
};

TEST_F(AdjusterTest, OnCreationItGoesFullScreenAndOnItsFirstFrameSetsThePhysicsStep) {
    QualitySettingsAdjusterScript& a = adjuster();
    EXPECT_TRUE(screen::full_screen());
    EXPECT_EQ(a.thisSceneType, SceneType::Gameplay);
    EXPECT_EQ(a.screenWidth, 1080);
    EXPECT_EQ(a.screenHeight, 2340);
    run(1.0 / 60, 1.0 / 60);
    EXPECT_FLOAT_EQ(time::fixed_delta(), 0.0334f);
    EXPECT_FLOAT_EQ(a.currentFrameRate, 60) << "the first frame ends the first interval";
}

TEST_F(AdjusterTest, ASustainedLowFrameRateStepsTheResolutionDownFourTimes) {
    adjuster();
    // Four frames a second: a step after every 5 s below the threshold, four steps in all.
    EXPECT_THAT(run(0.25, 4.75), ElementsAre());
    EXPECT_THAT(run(0.25, 0.25), ElementsAre(Size(1026, 2223)));
    EXPECT_FALSE(screen::full_screen()) << "every step is windowed";
    EXPECT_THAT(run(0.25, 15), ElementsAre(Size(972, 2106), Size(918, 1989), Size(864, 1872)));
    EXPECT_THAT(run(0.25, 30), ElementsAre()) << "after the fourth step nothing more changes";
    EXPECT_EQ(adjuster().counter, 4);
}

TEST_F(AdjusterTest, FiveFramesASecondIsNotTooSlow) {
    adjuster();
    EXPECT_THAT(run(0.2, 30), ElementsAre());
    EXPECT_FLOAT_EQ(adjuster().currentFrameRate, 5);
}

TEST_F(AdjusterTest, SlowSpellsAddUpAndAPauseStillMeasuresTheRealRate) {
    adjuster();
    run(0.25, 3);
    run(1.0 / 60, 10);  // fast again: the slow time so far is kept
    EXPECT_THAT(run(0.25, 3), ElementsAre(Size(1026, 2223)));

    // Slowed down for a pause, four real frames a second are still four frames a second.
    time::set_scale(0.01f);
    run(0.25, 1);
    EXPECT_NEAR(adjuster().currentFrameRate, 4, 0.01);
    time::set_scale(0);  // no time at all passes: no rate, and no fault
    run(0.25, 2);
    EXPECT_NEAR(adjuster().currentFrameRate, 4, 0.01);
    time::set_scale(1);
}

TEST_F(AdjusterTest, TheQualityResetStartsTheStepsAgainAndAppliesStoredResolutions) {
    QualitySettingsAdjusterScript& a = adjuster();
    run(0.25, 10);
    ASSERT_EQ(a.counter, 2);
    a.QualityChange();  // no stored originals: the steps only start again
    EXPECT_EQ(a.counter, 0);
    EXPECT_EQ(a.timer, 0);
    EXPECT_EQ(resolution(), Size(972, 2106));
    EXPECT_THAT(run(0.25, 5), ElementsAre(Size(1026, 2223))) << "again from 95 %";

    prefs::set_int(Keys::GotOriginals, 1);
    prefs::set_int(Keys::OriginalResolutionWidth, 1000);
    prefs::set_int(Keys::OriginalResolutionHeight, 2000);
    prefs::set_int(Keys::ScreenResolutionWidth, 700);
    prefs::set_int(Keys::ScreenResolutionHeight, 1400);
    prefs::set_int(Keys::ScreenResolutionCounter, 3);
    a.UseOptimalResolution();
    EXPECT_EQ(resolution(), Size(700, 1400));
    a.UseOriginalResolution();
    EXPECT_EQ(resolution(), Size(1000, 2000));
    screen::set_resolution(10, 10, true);
    a.QualityChange();
    EXPECT_EQ(resolution(), Size(1000, 2000));
    EXPECT_FALSE(screen::full_screen());
    EXPECT_FALSE(prefs::has_key(Keys::ScreenResolutionWidth));
    EXPECT_FALSE(prefs::has_key(Keys::ScreenResolutionCounter));
    EXPECT_TRUE(prefs::has_key(Keys::ScreenResolutionHeight)) << "only those two are deleted";
}

TEST_F(AdjusterTest, StoredResolutionsApplyOnlyWhenTheirKeyIsThereAndWhole) {
    expect_error("refused a resolution of 700 x 0");
    QualitySettingsAdjusterScript& a = adjuster();
    a.UseOptimalResolution();
    a.UseOriginalResolution();
    EXPECT_EQ(resolution(), Size(1080, 2340)) << "no keys, nothing happens";

    // A width without its height would be a screen of no pixels: refused, the screen stays.
    prefs::set_int(Keys::ScreenResolutionWidth, 700);
    a.UseOptimalResolution();
    EXPECT_EQ(resolution(), Size(1080, 2340));
    EXPECT_TRUE(errors_contain("refused a resolution of 700 x 0"));
}

// ---- quality by memory, the low-memory warning, the frame rate, sleep ------------------------

TEST_F(DeviceTest, TheQualityLevelFollowsTheMemoryOnTheFirstFrame) {
    const std::pair<int, int> cases[] = {{512, 0},  {1024, 0}, {1025, 1}, {2048, 1},
                                         {3072, 2}, {4096, 3}, {4097, 4}, {16384, 4}};
    for (const auto& [memory, level] : cases) {
        SCOPED_TRACE(memory);
        device::set_system_memory_mb(memory);
        quality::set_level(2);
        add<GraphicSettings>("Graphics");
        EXPECT_EQ(quality::level(), 2) << "not before its first frame";
        frames(1);
        EXPECT_EQ(quality::level(), level);
    }
}

TEST_F(DeviceTest, EachLowMemoryWarningShrinksTheResolutionDownToAFloor) {
    struct Case {
        Size display;
        std::vector<Size> after;  // after each warning
    };
    const Case cases[] = {
        {{720, 1280}, {{576, 1024}}},
        {{1080, 2340}, {{864, 1872}, {691, 1497}}},
        // 352 x 765 would become 281 x 612: the short side stops at 320, the proportion kept.
        {{352, 765}, {{320, 695}, {320, 695}}},
        {{2340, 1080},
         {{1872, 864}, {1497, 691}, {1197, 552}, {957, 441}, {765, 352}, {695, 320}, {695, 320}}},
        {{300, 500}, {{300, 500}}},  // already below the floor: left alone
    };
    LowMemory& low = add<LowMemory>("LowMemory");
    frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.display));
        screen::set_resolution(c.display.first, c.display.second, true);
        std::vector<Size> seen;
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            engine::notify_low_memory();
            seen.push_back(resolution());
        }
        EXPECT_EQ(seen, c.after);
        if (c.display != c.after.back()) {
            EXPECT_FALSE(screen::full_screen());
        }
    }
    EXPECT_EQ(low.game_object().scene_name(), "DontDestroyOnLoad");
}

TEST_F(DeviceTest, EveryLiveInstanceAnswersTheWarningAndSIGUSR1RaisesIt) {
    add<LowMemory>("First");
    add<LowMemory>("Second");
    frames(1);
    load("next", R"({"objects": [{"name": "Elsewhere"}]})");  // both survive the change
    screen::set_resolution(1000, 2000, false);
    engine::watch_low_memory_signal();
    std::raise(SIGUSR1);
    EXPECT_EQ(resolution(), Size(1000, 2000)) << "the signal only marks the warning";
    frames(1);
    EXPECT_EQ(resolution(), Size(640, 1280)) << "each of the two took 80 %";
    frames(1);
    EXPECT_EQ(resolution(), Size(640, 1280)) << "one signal, one warning";
}

TEST_F(DeviceTest, TheFrameRateTextShowsTheAverageSinceTheStart) {
    GameObject& o = object("Fps");
    Text& text = *static_cast<Text*>(o.add_component(type_of<Text>()));
    FPSDisplay& fps = *static_cast<FPSDisplay*>(o.add_component(type_of<FPSDisplay>()));
    fps.display_Text = &text;
    auto run = [this](int n, double frame) {
        for (int i = 0; i < n; ++i) engine_.step(frame);
    };
    run(60, 1.0 / 60);
    EXPECT_EQ(text.text, "60 FPS") << "60 frames in exactly one second";
    EXPECT_EQ(fps.avgFrameRate, 60);
    // Slowed down for a pause the frames go on while the game's time nearly stands still.
    time::set_scale(0.01f);
    run(60, 1.0 / 60);
    EXPECT_EQ(text.text, "118 FPS");  // 120 frames over 1.01 s
    time::set_scale(1);
}

// A game running at an even rate shows that rate at every frame, never one less for the
// rounding of its clock.
TEST(FrameRateText, AnEvenRateShowsExactlyAtEveryFrame) {
    for (const int rate : {30, 50, 60, 64, 90, 120, 144}) {
        SCOPED_TRACE(std::to_string(rate) + " frames a second");
        engine::Engine engine{engine::EngineOptions{}};
        engine::SceneRecord& scene = engine.world().new_scene("Fps", 0, true);
        GameObject& o = engine.world().create_object("Fps", scene);
        engine.world().activate_new(o);
        Text& text = *static_cast<Text*>(o.add_component(type_of<Text>()));
        auto& fps = *static_cast<FPSDisplay*>(o.add_component(type_of<FPSDisplay>()));
        fps.display_Text = &text;
        const std::string shown = std::to_string(rate) + " FPS";
        for (int frame = 1; frame <= 60 * rate; ++frame) {
            engine.step(1.0 / rate);
            ASSERT_EQ(text.text, shown) << "frame " << frame;
        }
    }
}

TEST_F(DeviceTest, TheFrameRateTextBeforeAnyGameTimeAndWithoutItsText) {
    expect_error("component FPSDisplay, field display_Text");
    time::set_scale(0);
    GameObject& o = object("Fps");
    Text& text = *static_cast<Text*>(o.add_component(type_of<Text>()));
    FPSDisplay& fps = *static_cast<FPSDisplay*>(o.add_component(type_of<FPSDisplay>()));
    fps.display_Text = &text;
    frames(3);
    EXPECT_EQ(text.text, "0 FPS") << "no game time yet: no rate to show";
    time::set_scale(1);

    fps.display_Text = nullptr;
    frames(1);
    EXPECT_TRUE(errors_contain("component FPSDisplay, field display_Text"));
}

TEST_F(DeviceTest, TheDisplayNeverSleepsOnceTheGameStarts) {
    add<NeverSleep>("Start");
    EXPECT_EQ(screen::sleep_timeout(), screen::never_sleep);
}

// A scene of the given name with the HUD (not yet started) and a lamp whose emission follows
// the night; the lamp's object is created when the test shows it.
class NightEmissionTest : public DeviceTest {
  protected:
    NightEmissionTest() {
        write_content("assets/materials.json", R"({"materials": ["Lamp"]})");
        write_content("scenes/scene.json", R"({"objects": [
          {"name": "Hud", "active": false, "components": [{"type": "GamePlayUIHandler"}]},
          {"name": "Lamp", "active": false, "components": [
            {"type": "NightEmission", "fields": {"material": "Lamp"}}]}]})");
    }
    ~NightEmissionTest() override { GamePlayUIHandler::GPH.reset(); }

    const Material& open(const std::string& scene, bool with_hud, int environment) {
        EXPECT_NE(engine_.scenes().load_file_now("scenes/scene.json", LoadMode::single, scene),
                  nullptr);
        auto& hud = component_at<GamePlayUIHandler>("Hud");
        hud.RandomEnv = environment;
        GamePlayUIHandler::GPH = with_hud ? &hud : nullptr;
        return *find_asset<Material>("Lamp");
    }
    static void show_lamp() { object_at("Lamp").set_active(true); }
};

TEST_F(NightEmissionTest, TheLampGlowsAtNightInTheGameplaySceneOnly) {
    struct Case {
        const char* scene;
        int environment;
        bool before, after;  // the emission keyword
    };
    const Case cases[] = {
        {"Gameplay", 1, false, true},   {"Gameplay", 0, true, false},  {"Gameplay", 2, true, true},
        {"Gameplay", -1, false, false}, {"QuestMenu", 1, true, false}, {"gameplay", 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.environment));
        const Material& lamp = open(c.scene, true, c.environment);
        c.before ? lamp.enable_keyword("_EMISSION") : lamp.disable_keyword("_EMISSION");
        show_lamp();
        EXPECT_EQ(lamp.keyword_enabled("_EMISSION"), c.after);

        // Only its creation switches: a later night does not reach it.
        component_at<GamePlayUIHandler>("Hud").RandomEnv = 1 - c.environment;
        object_at("Lamp").set_active(false);
        show_lamp();
        EXPECT_EQ(lamp.keyword_enabled("_EMISSION"), c.after);
    }
}

TEST_F(NightEmissionTest, WithoutTheHudInTheGameplaySceneItIsASceneFault) {
    expect_error("field GamePlayUIHandler.GPH");
    const Material& lamp = open("Gameplay", false, 1);
    lamp.enable_keyword("_EMISSION");
    show_lamp();
    EXPECT_TRUE(lamp.keyword_enabled("_EMISSION")) << "left as it was";
}

}  // namespace
}  // namespace pt::testing
