// The start-up sequence of the level flow and the shared load-progress routine of the loading
// screens, on small scenes in a small build list.
#include <gmock/gmock.h>

#include <limits>

#include "level_flow/menus/LoadProgress.h"
#include "level_flow/menus/Splash.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "test_support.h"

namespace {
using ::testing::IsEmpty;

// A splash scene whose animation has `frames` frames, all hidden at first.
std::string splash_scene(int frames) {
    // Two lists grow together: the quoted names for the parrots field and the objects they refer
    // to. Each object brings its own leading comma because it follows the Splash object, whereas
    // the first name must have none.
    std::string parrots, objects;
    for (int k = 0; k < frames; ++k) {
        const std::string name = "Frame" + std::to_string(k);
        parrots += (k ? ", \"" : "\"") + name + "\"";
        objects += R"(, {"name": ")" + name + R"(", "active": false})";
    }
    return R"({"objects": [{"name": "Splash", "components": [{"type": "Splash", "fields": {"parrots": [)" +
           parrots + "]}}]}" + objects + "]}";
}

class SplashLoadingTest : public pt::testing::EngineTest {
  protected:
    // The position in the flow is the scene's build index: Splash is 0, MainMenu 1 and Loading 2,
    // the numbers passed to the loads and to LoadProgress. The splash scene is not written here,
    // since each test needs its own number of frames and must write it before loading.
    SplashLoadingTest() {
        write_content("scenes/menu.json", R"({"objects": [{"name": "MenuRoot"}]})");
        // The text starts as "Loading" and the bar at 0, so a test can tell whether the routine
        // has written to them. Owner stands outside the panel, which starts inactive.
        write_content("scenes/loading.json", R"({"objects": [
            {"name": "Loading", "active": false, "children": [
                {"name": "Percent", "components": [{"type": "Text", "fields": {"text": "Loading"}}]},
                {"name": "Bar", "components": [{"type": "Image", "fields": {"fill_amount": 0}}]}]},
            {"name": "Owner", "components": [{"type": "Text"}]}]})");
        write_content("flows/test.json", R"({"scenes": [
            {"name": "Splash", "file": "scenes/splash.json"},
            {"name": "MainMenu", "file": "scenes/menu.json"},
            {"name": "Loading", "file": "scenes/loading.json"}]})");
        EXPECT_TRUE(engine_.scenes().use_flow("test"));
        // The scene set up by the base fixture is taken away, leaving only what a test loads.
        engine_.world().remove_scene(*scene_);
    }
    pt::GameObject& Find(const std::string& path) { return pt::testing::object_at(path); }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& l : pt::log::lines())
            if (l.level == pt::log::Level::error) out.push_back(l.text);
        return out;
    }
};

TEST_F(SplashLoadingTest, SplashShowsSevenFramesFourTenthsOfASecondEachThenTheMainMenu) {
    write_content("scenes/splash.json", splash_scene(7));
    ASSERT_NE(
        engine_.scenes().load_file_now("scenes/splash.json", pt::LoadMode::single, "Splash", 0),
        nullptr);
    // Here -1 means not seen yet, so each frame's time is recorded once, on its first appearance.
    std::vector<double> shownAt(7, -1);
    double menuAt = -1;
    // The five-second limit ends the loop if the menu never comes; menuAt then stays at -1 and the
    // check on it fails.
    while (menuAt < 0 && pt::time::since_start() < 5) {
        engine_.step();
        // This comes before the frame lookups because the menu scene has no Frame objects to find.
        if (pt::scenes::active_name() == "MainMenu") {
            menuAt = pt::time::since_start();
            break;
        }
        int visible = 0;
        for (int k = 0; k < 7; ++k) {
            if (!Find("Frame" + std::to_string(k)).active_in_hierarchy()) continue;
            ++visible;
            if (shownAt[k] < 0) shownAt[k] = pt::time::since_start();
        }
        EXPECT_EQ(visible, 1) << "one frame at a time, at " << pt::time::since_start();
    }
    const double frame = 1.0 / 60;
    // Times are counted from the first frame shown, so the start-up delay does not matter. Frame
    // 6, for example, is due 2.4 seconds later, give or take one engine step.
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(shownAt[k] - shownAt[0], 0.4 * k, frame) << k;
    // Seven waits of 0.4 seconds make 2.8. The tolerance of one and a half steps leaves no room
    // for a further wait.
    EXPECT_NEAR(menuAt - shownAt[0], 2.8, 1.5 * frame) << "scene 1 right after the seventh wait";
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(SplashLoadingTest, SplashWithTooFewFramesReportsTheFieldAndStays) {
    expect_error("component Splash, field parrots[5]");
    // Five frames fill indexes 0 to 4, so the sixth access, parrots[5], is the first to fail.
    write_content("scenes/splash.json", splash_scene(5));
    ASSERT_NE(
        engine_.scenes().load_file_now("scenes/splash.json", pt::LoadMode::single, "Splash", 0),
        nullptr);
    // Four seconds is longer than the whole 2.8-second sequence, so a splash that carried on
    // despite the error would have reached the menu.
    engine_.run_seconds(4);
    EXPECT_EQ(pt::scenes::active_name(), "Splash");
    // Exactly one error means that the sequence ended there and did not report again on later
    // frames.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_THAT(Errors()[0], ::testing::HasSubstr("parrots[5]"));
}

TEST(LoadProgressText, TruncatesThePercentage) {
    struct Case {
        float progress;
        const char* text;
    };
    // Rounding would fail several rows: 0.456 would read 46% and 0.999 would read 100%.
    for (const Case& c : {Case{0, "0%"}, Case{0.005f, "0%"}, Case{0.456f, "45%"},
                          Case{0.999f, "99%"}, Case{1, "100%"},
                          // the float just below 0.6 is below 60 %, whatever its decimal says
                          Case{0.59999996f, "59%"},
                          // outside the bar's range, what the bar shows
                          Case{1.5f, "100%"}, Case{-0.2f, "0%"},
                          Case{std::numeric_limits<float>::quiet_NaN(), "0%"}})
        EXPECT_EQ(LoadProgressText(c.progress), c.text) << c.progress;
    // Every whole percentage written as a progress shows as itself: 0.29 and 0.53 are a hair
    // below as floats, and once read 28% and 52%.
    for (int percent = 0; percent <= 100; ++percent) {
        // Dividing as double and then narrowing gives the float nearest to the decimal. For 60
        // that is just above 0.6 and must read 60%, while the next float down, in the table above,
        // must read 59%.
        const float progress = static_cast<float>(percent / 100.0);
        EXPECT_EQ(LoadProgressText(progress), std::to_string(percent) + "%") << progress;
    }
}

// A bar that fills by a fixed step reads every whole percentage on the step that reaches it:
// float sums of 0.003 fall below 0.06, 0.09, ... and showed one less.
TEST(LoadProgressText, ASimulatedBarReadsEveryWholePercentageOnTime) {
    for (const int thousandths : {3, 6}) {
        SCOPED_TRACE(std::to_string(thousandths) + " thousandths a step");
        const float step = static_cast<float>(thousandths / 1000.0);
        float fill = 0;
        // The expected text comes from whole numbers, free of float error: step 20 of 3
        // thousandths is 60 / 10, so 6%. The loop stops at the last step that does not pass 1000,
        // at 999 or 996 thousandths.
        for (int n = 1; n * thousandths <= 1000; ++n) {
            fill = LoadingBarStep(fill, step);
            ASSERT_EQ(LoadProgressText(fill), std::to_string(n * thousandths / 10) + "%")
                << "step " << n;
        }
        // One more step would make 1.002 in both cases, so the result has to be clamped to exactly
        // 1.
        EXPECT_EQ(LoadingBarStep(fill, step), 1.0f) << "and it stops at full";
    }
}

class LoadProgressTest : public SplashLoadingTest {
  protected:
    // The base constructor has already written the scene file and chosen the flow, which this load
    // relies on.
    LoadProgressTest() {
        EXPECT_NE(engine_.scenes().load_file_now("scenes/loading.json", pt::LoadMode::single,
                                                 "Loading", 2),
                  nullptr);
    }
    // The routine needs some behaviour to run on, and this Text serves only as that; the
    // percentage is written to another one.
    pt::Behaviour& Owner() { return *Find("Owner").get_component<pt::Text>(); }
    // This and the bar are looked up anew on each call, because the second round below loads the
    // scene again.
    pt::Text& Percent() { return *Find("Loading/Percent").get_component<pt::Text>(); }
    pt::Image& Bar() { return *Find("Loading/Bar").get_component<pt::Image>(); }
};

TEST_F(LoadProgressTest, ShowsThePanelAndTheProgressEveryFrameUntilTheSceneChanges) {
    for (bool withBar : {true, false}) {
        SCOPED_TRACE(withBar ? "with a fill image" : "without a fill image");
        if (!withBar) {
            // The first round ended in the main menu, so the loading scene has to be brought back
            // before the second can start.
            engine_.scenes().load_file_now("scenes/loading.json", pt::LoadMode::single, "Loading",
                                           2);
            pt::log::clear();
        }
        Owner().start_routine(LoadProgress(1, pt::Ref<pt::GameObject>(&Find("Loading")),
                                           pt::Ref<pt::Text>(&Percent()),
                                           withBar ? pt::Ref<pt::Image>(&Bar()) : nullptr));
        // No step has run yet: start_routine itself carries the routine through showing the panel
        // and writing the first text.
        EXPECT_TRUE(Find("Loading").active_in_hierarchy());
        EXPECT_EQ(Percent().text, "0%") << "written in the starting frame";

        // What each frame draws: the drawing step reads the panel as the player sees it.
        std::vector<std::string> seen;
        // The hook captures locals of this loop body by reference, so it is removed below before
        // they go out of scope.
        engine_.set_draw_hook([&] {
            seen.push_back(Percent().text);
            if (withBar) {
                EXPECT_EQ(Percent().text, LoadProgressText(Bar().fill_amount()));
            } else {
                // The routine was given no image, so the scene's bar must keep its starting value.
                EXPECT_EQ(Bar().fill_amount(), 0.0f);
            }
        });
        for (int i = 0; i < 20 && pt::scenes::active_name() == "Loading"; ++i) engine_.step();
        engine_.set_draw_hook(nullptr);
        EXPECT_EQ(pt::scenes::active_name(), "MainMenu");
        // The initial "0%" is overwritten before the first drawing, and no "100%" is drawn before
        // the scene changes.
        EXPECT_THAT(seen, ::testing::ElementsAre("30%", "60%", "90%"))
            << "the load's three frames, each drawn as it stands";
        EXPECT_THAT(Errors(), IsEmpty());
    }
}

TEST_F(LoadProgressTest, ALoadAlreadyDoneWritesNoText) {
    expect_error("Scene 9 is not in the build list");
    // A scene outside the build list is reported and done at once.
    Owner().start_routine(LoadProgress(9, pt::Ref<pt::GameObject>(&Find("Loading")),
                                       pt::Ref<pt::Text>(&Percent()), pt::Ref<pt::Image>(&Bar())));
    // The panel is shown even when there is nothing to wait for, while the text and bar keep the
    // scene's values.
    EXPECT_TRUE(Find("Loading").active_in_hierarchy());
    EXPECT_EQ(Percent().text, "Loading");
    EXPECT_EQ(Bar().fill_amount(), 0.0f);
    // This holds without a single engine step, so the routine finished inside start_routine.
    EXPECT_EQ(engine_.scheduler().routine_count(), 0u) << "the routine has ended";
}

}  // namespace
