// One level run in the level gameplay scene, on a small fixture with three level roots: the
// start under the loading cover, the cut-scene hand-over, the objective, the pause, the result
// sequence and its panels, unlocking and coins, and the buttons that leave the scene.
#include <gmock/gmock.h>

#include <climits>

#include "game/state/PrefsKeys.h"
#include "gameplay_fixture.h"
#include "level_flow/menus/LoadProgress.h"
#include "platform/render.h"

namespace {
using pt::testing::LevelSettings;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// The fallback of -1 is a value the game stores under none of these keys in the cases here, so a
// missing key stays distinct from a stored 0, which is a real level index.
int Key(std::string_view key) {
    return pt::prefs::get_int(key, -1);
}

class LevelPlayTest : public pt::testing::GameplayTest {};

// The test walks the start in order: creation hides the controls and holds the level back, the
// first frame activates the stored level under the cover, the cover gives way to the objective,
// and the dialog's confirm starts play. Each stage also checks that the next one has not begun
// early.
TEST_F(LevelPlayTest, FirstFrameShowsTheStoredLevelUnderTheCoverThenItsObjectiveOnce) {
    pt::prefs::set_int(Keys::SelectedLevel, 1);
    pt::time::set_scale(0.01f);  // as a paused screen of the previous run may leave it
    GameplayScript_Handler& gs = play_plain();
    EXPECT_EQ(pt::time::scale(), 1.0f);
    EXPECT_FALSE(active("Canvas/Joystick")) << "the controls are hidden at creation";
    EXPECT_FALSE(active("Canvas/Jump"));
    EXPECT_FALSE(active("Level1")) << "the level waits for the first frame";

    frames(1);
    EXPECT_TRUE(pt::scenes::is_loaded("Parrot_City"));
    EXPECT_EQ(gs.selectedLevel, 1);
    EXPECT_FALSE(active("Level0"));
    EXPECT_TRUE(active("Level1"));
    EXPECT_FALSE(active("Level2"));
    EXPECT_EQ(gs.returnLevelModelHandler().get(), &component_at<LevelModel_Handler>("Level1"));
    EXPECT_TRUE(active("Canvas/Loading"));

    // Timing starts once the first frame has shown the cover. At 0.95 s it must still be up, and
    // past_the_cover() must then return within 1.5 frames of the full second, which at 60 frames a
    // second is a tolerance of 0.025 s.
    const double coverShown = pt::time::since_start();
    seconds(0.95);
    EXPECT_TRUE(active("Canvas/Loading")) << "the cover stays loadingScreenDisplayTime (1 s)";
    past_the_cover();
    EXPECT_NEAR(pt::time::since_start() - coverShown, 1.0, 1.5 / 60);
    EXPECT_TRUE(active("Canvas/Objective"));
    EXPECT_EQ(component_at<pt::Text>("Canvas/Objective/Text").text, "Level two");
    EXPECT_FALSE(active("Canvas/Joystick")) << "play begins with the dialog's confirm";
    EXPECT_FALSE(component_at<TaskHandeler>("Level1").enabled());

    // In a level without a cut-scene this press is what brings in the controls and enables the
    // task handler, so both are checked as off before it and on after it.
    press("Canvas/Objective/Ok");
    frames(2);
    EXPECT_TRUE(active("Canvas/Joystick"));
    EXPECT_TRUE(active("Canvas/Jump"));
    EXPECT_TRUE(component_at<TaskHandeler>("Level1").enabled());
    EXPECT_FALSE(component_at<TaskHandeler>("Level0").enabled())
        << "only the played level's tasks run";
    EXPECT_EQ(component_at<pt::Text>("Canvas/TaskPanel/Text").text, "Reach the park");

    // Once per run: a second call neither reopens the dialog nor rewrites it.
    obj("Canvas/Objective").set_active(false);
    // Blanking the text makes a rewrite visible: if the second ObjectiveDialoug() call ran its
    // body again, "Level two" would come back even with the dialog left closed.
    component_at<pt::Text>("Canvas/Objective/Text").text = "";
    gs.ObjectiveDialoug();
    EXPECT_FALSE(active("Canvas/Objective"));
    EXPECT_EQ(component_at<pt::Text>("Canvas/Objective/Text").text, "");
    EXPECT_THAT(errors(), IsEmpty());
}

// The checks bracket both moments of the 8 s cut-scene, counted from the end of the cover. The
// skip control is absent at 3.9 s and there at 4.1 s, around the half-way mark of 4 s. Play has
// not begun at 7.8 s and has at 8.1 s.
TEST_F(LevelPlayTest, CutSceneHandsOverToPlayAtItsEndWithTheSkipControlHalfWay) {
    play({{"Chase the ball", true, 8}});
    past_the_cover();
    EXPECT_FALSE(active("Canvas/Objective")) << "the cut-scene comes before the objective";

    seconds(3.9);
    EXPECT_FALSE(active("Canvas/Skip"));
    seconds(0.2);
    EXPECT_TRUE(active("Canvas/Skip"));
    seconds(3.7);
    EXPECT_FALSE(active("Canvas/Joystick"));
    EXPECT_FALSE(active("Canvas/Objective"));
    EXPECT_FALSE(component_at<TaskHandeler>("Level0").enabled());
    seconds(0.3);
    EXPECT_TRUE(active("Canvas/Joystick"));
    EXPECT_TRUE(active("Canvas/Objective"));
    EXPECT_EQ(component_at<pt::Text>("Canvas/Objective/Text").text, "Chase the ball");
    // Unlike a level without a cut-scene, the tasks already run here while the objective dialog is
    // still open; the hand-over enables them without waiting for the confirm.
    EXPECT_TRUE(component_at<TaskHandeler>("Level0").enabled());
    EXPECT_THAT(errors(), IsEmpty());
}

// A skip and the natural end of the cut-scene lead to the same hand-over, so whichever comes
// second must not repeat it. The test skips twice and then lets the cut-scene's own end time go
// by.
TEST_F(LevelPlayTest, SkippingStartsPlayAtOnceAndTheCutScenesEndThenChangesNothing) {
    play({{"Chase the ball", true, 8}});
    past_the_cover();
    // Five seconds is past the half-way mark of the 8 s cut-scene, so the skip control is on
    // screen when it is pressed.
    seconds(5);
    press("Canvas/Skip");
    frames(1);
    EXPECT_TRUE(component_at<LevelModel_Handler>("Level0").skipCutScene);
    EXPECT_TRUE(active("Canvas/Joystick"));
    EXPECT_TRUE(active("Canvas/Objective"));
    EXPECT_TRUE(component_at<TaskHandeler>("Level0").enabled());

    // The player closes the dialog and a control is hidden; a second skip shows the controls
    // again but not the dialog, and the cut-scene's end later touches neither.
    obj("Canvas/Objective").set_active(false);
    obj("Canvas/Jump").set_active(false);
    press("Canvas/Skip");
    frames(1);
    EXPECT_FALSE(active("Canvas/Objective"));
    EXPECT_TRUE(active("Canvas/Jump"));
    // The second skip has just shown the control again, so it is hidden once more; otherwise the
    // last check could not tell whether the cut-scene's end had touched it.
    obj("Canvas/Jump").set_active(false);
    // The 5 s before the skip and these 4 s make 9 s, beyond the 8 s at which the cut-scene would
    // have handed over by itself.
    seconds(4);
    EXPECT_FALSE(active("Canvas/Objective"));
    EXPECT_FALSE(active("Canvas/Jump"));
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(LevelPlayTest, BackKeyPausesAtAHundredthAlsoDuringTheResultWait) {
    GameplayScript_Handler& gs = play_plain();
    past_the_cover();
    back();
    frames(1);
    EXPECT_TRUE(active("Canvas/Pause"));
    EXPECT_FLOAT_EQ(pt::time::scale(), 0.01f);
    press("Canvas/Pause/Resume");
    frames(1);
    EXPECT_FALSE(active("Canvas/Pause"));
    EXPECT_EQ(pt::time::scale(), 1.0f);

    // The result wait of 2 s runs on scaled time, so the pause must slow it without cancelling or
    // restarting it. The sum is 0.5 s before the pause, 10 s at a scale of 0.01 giving 0.1 s, and
    // 1.3 s after resuming: 1.9 s, still no panel. Another 0.2 s crosses the 2 s mark.
    gs.levelFail_CompleteStatusEvent(true);
    seconds(0.5);
    back();
    frames(1);
    EXPECT_TRUE(active("Canvas/Pause"));
    EXPECT_FLOAT_EQ(pt::time::scale(), 0.01f);
    engine_.run_seconds(10);  // a tenth of a second of game time
    EXPECT_FALSE(active("Canvas/Complete")) << "the pause stretches the 2 s wait a hundredfold";
    press("Canvas/Pause/Resume");
    frames(1);
    seconds(1.3);
    EXPECT_FALSE(active("Canvas/Complete"));
    seconds(0.2);
    EXPECT_TRUE(active("Canvas/Complete"));
}

// Both outcomes run through the same sequence and differ in the panel shown and in the time scale
// left behind: completing keeps 1, failing drops to 0.01.
TEST_F(LevelPlayTest, ResultShowsItsPanelTwoSecondsAfterTheCall) {
    struct Case {
        bool completed;
        const char* panel;
        const char* otherPanel;
        float timeScale;
    };
    for (const Case& c : {Case{true, "Canvas/Complete", "Canvas/Failed", 1.0f},
                          Case{false, "Canvas/Failed", "Canvas/Complete", 0.01f}}) {
        SCOPED_TRACE(c.panel);
        // The log outlives a case's scene. Without this the design event logged by the first case
        // would break the second case's check that nothing is logged before the panel appears.
        pt::log::clear();
        GameplayScript_Handler& gs = play_plain();
        past_the_cover();
        // Play is properly begun first so that the controls are on screen; only then does finding
        // them hidden right after the result call prove that the call hid them.
        press("Canvas/Objective/Ok");
        frames(2);
        ASSERT_TRUE(active("Canvas/Joystick"));

        gs.levelFail_CompleteStatusEvent(c.completed);
        EXPECT_FALSE(active("Canvas/Joystick")) << "the controls go at once";
        // The two waits straddle the 2 s delay: at 1.95 s nothing of the result may show, and at
        // 2.05 s the camera, the panel and the analytics event must all be there.
        seconds(1.95);
        EXPECT_FALSE(active("ResultCam"));
        EXPECT_FALSE(active(c.panel));
        EXPECT_TRUE(active("Markers"));
        EXPECT_EQ(pt::log::count("Analytics: Level#1Started"), 0u);

        seconds(0.1);
        EXPECT_TRUE(active("ResultCam"));
        EXPECT_FALSE(active("Canvas/ParrotControls"));
        EXPECT_EQ(component_at<pt::Canvas>("Canvas").render_mode, pt::RenderMode::camera);
        EXPECT_TRUE(active(c.panel));
        EXPECT_FALSE(active(c.otherPanel));
        EXPECT_EQ(pt::log::count("Analytics: Level#1Started"), 1u)
            << "the same design event for both outcomes";
        EXPECT_FALSE(active("Markers")) << "the marker HUD goes last";
        EXPECT_FLOAT_EQ(pt::time::scale(), c.timeScale);
        // The actors' switches have no delay but still need a frame to run, so they are checked
        // one frame after the panel. That holds in the failed case too, where the time scale is
        // already 0.01.
        frames(1);
        EXPECT_FALSE(active("Dog")) << "the actors go by their zero-delay switches";
        EXPECT_FALSE(active("DogCam"));
        EXPECT_FALSE(component_at<pt::Renderer>("Parrot/Body").enabled());
        EXPECT_THAT(errors(), IsEmpty());
    }
}

// The second is counted from the panel, not from the result call. The panel comes at about 2 s, so
// the rainbow is absent at 2.95 s and present at 3.15 s.
TEST_F(LevelPlayTest, CompletePanelCelebratesAfterASecond) {
    GameplayScript_Handler& gs = play_plain();
    frames(1);
    gs.levelFail_CompleteStatusEvent(true);
    seconds(2.05);
    ASSERT_TRUE(active("Canvas/Complete"));
    seconds(0.9);
    EXPECT_FALSE(active("Canvas/Complete/Rainbow"));
    seconds(0.2);
    EXPECT_TRUE(active("Canvas/Complete/Rainbow"));
}

// An unlock happens only when the level played is the highest one open and another follows it. The
// reward is paid in every case: level 1 with 50 coins ends at 50 + 150 = 200, and a replay of
// level 0 with 10 coins ends at 110. A sum beyond INT_MAX stops there, as with INT_MAX - 100 plus
// 150.
TEST_F(LevelPlayTest, CompletingUnlocksOnlyTheHighestUnlockedLevelAndPaysItsReward) {
    // Rewards of the fixture's wallet: 100, 150, 200 for levels 0, 1, 2; level 2 is the last.
    struct Case {
        const char* name;
        int selected;  // -1: no key, a fresh install
        int unlocked;
        int coins;
        int unlockedAfter;
        int coinsAfter;
    };
    const Case cases[] = {
        {"fresh install plays level 0 and opens level 1", -1, -1, -1, 1, 100},
        {"highest unlocked level opens the next", 1, 1, 50, 2, 200},
        {"last level has nothing to open", 2, 2, 0, 2, 200},
        {"replayed earlier level pays but opens nothing", 0, 2, 10, 2, 110},
        {"a full wallet stays full", 1, 2, INT_MAX - 100, 2, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store carries over from case to case, so the keys are removed first. A -1 in the
        // table then leaves its key missing, which is how the fresh install differs from a stored
        // 0.
        for (auto key : {Keys::SelectedLevel, Keys::TotalLevelsUnlocked, Keys::TotalCoinsEarned})
            pt::prefs::delete_key(key);
        if (c.selected >= 0) pt::prefs::set_int(Keys::SelectedLevel, c.selected);
        if (c.unlocked >= 0) pt::prefs::set_int(Keys::TotalLevelsUnlocked, c.unlocked);
        if (c.coins >= 0) pt::prefs::set_int(Keys::TotalCoinsEarned, c.coins);

        GameplayScript_Handler& gs = play_plain();
        frames(1);
        EXPECT_TRUE(active("Level" + std::to_string(c.selected < 0 ? 0 : c.selected)));
        gs.levelFail_CompleteStatusEvent(true);
        seconds(2.05);
        ASSERT_TRUE(active("Canvas/Complete"));
        EXPECT_EQ(Key(Keys::TotalLevelsUnlocked), c.unlockedAfter);
        EXPECT_EQ(Key(Keys::TotalCoinsEarned), c.coinsAfter);
        // The new balance lives in several places that must agree: the store, the controller's
        // totalCoins, the panel's text and the level's own coin text.
        EXPECT_EQ(gs.totalCoins, c.coinsAfter);
        EXPECT_EQ(component_at<pt::Text>("Canvas/Complete/Coins").text,
                  std::to_string(c.coinsAfter));
        EXPECT_EQ(component_at<pt::Text>("Canvas/Coins").text, std::to_string(c.coinsAfter))
            << "the level's coin texts show the wallet, not the balance the level began with";
    }
    EXPECT_THAT(errors(), IsEmpty());
}

// Neither key exists when this test starts, so has_key() catches any write at all, even one that
// would store a zero.
TEST_F(LevelPlayTest, FailPanelWritesNothingToTheStore) {
    GameplayScript_Handler& gs = play_plain();
    frames(1);
    gs.levelFail_CompleteStatusEvent(false);
    seconds(2.05);
    ASSERT_TRUE(active("Canvas/Failed"));
    EXPECT_FALSE(pt::prefs::has_key(Keys::TotalLevelsUnlocked));
    EXPECT_FALSE(pt::prefs::has_key(Keys::TotalCoinsEarned));
}

// The first call is a completion, so a failure let through would show the other panel and set the
// scale to 0.01, and a second completion would raise the coins from 100 to 200. Each of the two
// later calls must instead leave one line in the log.
TEST_F(LevelPlayTest, OnlyTheFirstResultOfARunCounts) {
    GameplayScript_Handler& gs = play_plain();
    frames(1);
    gs.levelFail_CompleteStatusEvent(true);
    gs.levelFail_CompleteStatusEvent(false);  // say the countdown runs out in the same frame
    seconds(2.05);
    gs.levelFail_CompleteStatusEvent(true);  // and a second trigger reports on the panel
    // This wait is as long as the first, so a sequence wrongly started by the third call would
    // have had time to show its effects before the checks.
    seconds(2.05);

    EXPECT_TRUE(active("Canvas/Complete"));
    EXPECT_FALSE(active("Canvas/Failed"));
    EXPECT_EQ(pt::time::scale(), 1.0f);
    EXPECT_EQ(Key(Keys::TotalLevelsUnlocked), 1);
    EXPECT_EQ(Key(Keys::TotalCoinsEarned), 100) << "the reward is paid once";
    EXPECT_EQ(pt::log::count("Analytics: Level#1Started"), 1u);
    EXPECT_EQ(pt::log::count("Level result already shown; ignoring another result"), 2u);
}

// Each case stores a selection and an unlock count, plays to a result and presses one button. Next
// on level 0 works from the unlock that completing just made, so 0 and 0 become 1 and 1. Skipping
// after a failure raises the unlock count but leaves the selection at 0, and neither number passes
// the last level, 2.
TEST_F(LevelPlayTest, ResultButtonsLeaveTheSceneWithTheTimeScaleBackAtOne) {
    struct Case {
        const char* name;
        int selected;
        int unlocked;
        bool completed;
        const char* button;
        const char* scene;  // where the player ends up
        int selectedAfter;
        int unlockedAfter;
        // The loading cover shows while the next scene loads in the background.
        bool cover;
    };
    const Case cases[] = {
        {"next goes on to the following level", 0, 0, true, "Canvas/Complete/Next", "Gameplay", 1,
         1, false},
        {"next after the last level goes home", 2, 2, true, "Canvas/Complete/Next", "MainMenu", 2,
         2, true},
        {"restart plays the same level again", 1, 2, false, "Canvas/Failed/Restart", "Gameplay", 1,
         2, true},
        {"home goes to the main menu", 1, 2, false, "Canvas/Failed/Home", "MainMenu", 1, 2, true},
        {"skip opens the next level and returns through the splash", 0, 0, false,
         "Canvas/Failed/SkipLevel", "Splash", 0, 1, false},
        {"skip never opens past the last level", 0, 2, false, "Canvas/Failed/SkipLevel", "Splash",
         0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pt::prefs::set_int(Keys::SelectedLevel, c.selected);
        pt::prefs::set_int(Keys::TotalLevelsUnlocked, c.unlocked);
        GameplayScript_Handler& gs = play_plain();
        // The plain reference gs must not be used once its scene is gone. This Ref turns false
        // when the controller is destroyed, which is how the test notices that the scene was left.
        const pt::Ref<GameplayScript_Handler> played(gs);
        frames(1);
        gs.levelFail_CompleteStatusEvent(c.completed);
        seconds(2.05);

        press(c.button);
        frames(1);
        // A failure leaves the scale at 0.01, so the button has to restore it, or the next scene
        // would start at a hundredth of its speed.
        EXPECT_EQ(pt::time::scale(), 1.0f);
        // A false cover means that the cover is not checked in that case, not that it must be
        // hidden.
        if (c.cover) {
            EXPECT_TRUE(active("Canvas/Loading"));
            EXPECT_THAT(
                component_at<pt::Text>("Canvas/Loading/Percent").text,
                MatchesRegex(std::string(c.button) == "Canvas/Failed/Restart" ? "[0-9]+%" : ""))
                << "only the restart shows a percentage";
        }
        // A background load takes a number of frames the test does not fix, so it steps until the
        // old controller is gone and gives up after ten.
        for (int i = 0; i < 10 && played; ++i) frames(1);
        EXPECT_FALSE(played) << "the gameplay scene was left";
        EXPECT_EQ(pt::scenes::active_name(), c.scene);
        EXPECT_EQ(Key(Keys::SelectedLevel), c.selectedAfter);
        EXPECT_EQ(Key(Keys::TotalLevelsUnlocked), c.unlockedAfter);
        if (std::string(c.scene) == "Gameplay") {
            // A level's root becomes active only in the first frame of a run, so the reloaded
            // scene needs one frame before its level can be checked.
            frames(1);
            ASSERT_TRUE(GameplayScript_Handler::gsh) << "the reloaded scene's controller";
            EXPECT_TRUE(active("Level" + std::to_string(c.selectedAfter)));
        }
    }
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(LevelPlayTest, SkyTurnsWithGameTimeAndTheSimulatedBarFillsPerPhysicsStep) {
    GameplayScript_Handler& gs = play_plain();
    // Set once the scene has read the asset lists, as a scene's render settings would.
    pt::Material sky("Sky");
    pt::render::set_sky_material(&sky);
    // The simulated fill is switched on by hand. From here each physics step adds 0.003 to the bar
    // and rewrites the percentage.
    gs.Isloading = true;
    pt::Image& bar = component_at<pt::Image>("Canvas/Loading/Bar");
    pt::Text& percent = component_at<pt::Text>("Canvas/Loading/Percent");
    percent.text = "0%";
    frames(30);  // half a second: 25 physics steps
    // Thirty frames at 60 a second make 0.5 s, or 25 steps of 0.02 s, so the bar should be near
    // 0.075. The tolerance allows one step more or less, as does the 0.021 for the sky's rotation
    // below.
    EXPECT_NEAR(bar.fill_amount(), 25 * 0.003f, 0.0031f);
    EXPECT_NEAR(sky.get_float("_Rotation"), pt::time::since_start(), 0.021);
    // The cover's percentage follows its bar, step by step, to the whole percentage.
    for (int step = 0; step < 400 && gs.Isloading; ++step) {
        ASSERT_EQ(percent.text, LoadProgressText(bar.fill_amount())) << "step " << step;
        // Working in whole thousandths keeps float error out of the expected text. A bar at 0.075
        // gives 75, the step makes it 78, and the integer division by 10 gives "7%": the
        // percentage is cut off, not rounded.
        const int before = static_cast<int>(std::lround(bar.fill_amount() * 1000));
        // Stepping by exactly the fixed delta runs one physics step at a time. A 1/60 s frame is
        // shorter than a step, so some frames would run none and the sum above would be off.
        engine_.step(pt::time::fixed_delta());  // one physics step
        if (bar.fill_amount() < 1.0f) {
            ASSERT_EQ(percent.text, std::to_string((before + 3) / 10) + "%") << "step " << step;
        }
    }
    // A whole fill takes 334 steps, since 333 of them reach only 0.999. The last one must stop at
    // exactly 1 and not at 1.002, and the 400 rounds allowed above leave enough room for it.
    EXPECT_EQ(bar.fill_amount(), 1.0f);
    EXPECT_EQ(percent.text, "100%");
    EXPECT_FALSE(gs.Isloading) << "a full bar ends the simulated fill";
    // The renderer was handed a pointer to the local material, so it is taken back before sky goes
    // out of scope.
    pt::render::set_sky_material(nullptr);
}

}  // namespace

namespace {

// A double tap lands two presses in one frame; the first leaves the scene and the second must
// change nothing more: not a second level on, not a second unlock.
TEST_F(LevelPlayTest, AResultButtonPressedTwiceInOneFrameCountsOnce) {
    // The second press is chosen so that counting it would show: next twice would select level 2,
    // skip twice would unlock level 2, and the mixed pairs would end in a different scene or be
    // reached by a different load.
    struct Case {
        const char* name;
        bool completed;
        const char* first;
        const char* second;
        const char* scene;
        int selectedAfter;
        int unlockedAfter;
    };
    const Case cases[] = {
        {"next twice moves one level on", true, "Canvas/Complete/Next", "Canvas/Complete/Next",
         "Gameplay", 1, 1},
        {"next then home", true, "Canvas/Complete/Next", "Canvas/Complete/Home", "Gameplay", 1, 1},
        {"skip twice unlocks one level", false, "Canvas/Failed/SkipLevel",
         "Canvas/Failed/SkipLevel", "Splash", 0, 1},
        {"home then restart", false, "Canvas/Failed/Home", "Canvas/Failed/Restart", "MainMenu", 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pt::prefs::set_int(Keys::SelectedLevel, 0);
        pt::prefs::set_int(Keys::TotalLevelsUnlocked, 0);
        GameplayScript_Handler& gs = play_plain();
        const pt::Ref<GameplayScript_Handler> played(gs);
        frames(1);
        gs.levelFail_CompleteStatusEvent(c.completed);
        seconds(2.05);
        // These are the counts the result itself leaves, 1 after completing level 0 and 0 after
        // failing it. Storing them here means that the checks at the end measure the buttons
        // alone.
        pt::prefs::set_int(Keys::TotalLevelsUnlocked, c.completed ? 1 : 0);

        // Both presses are made before the next frame runs, so the second arrives while the scene
        // is still there and its buttons can still answer.
        press(c.first);
        press(c.second);
        frames(1);
        for (int i = 0; i < 10 && played; ++i) frames(1);
        EXPECT_EQ(pt::scenes::active_name(), c.scene);
        EXPECT_EQ(Key(Keys::SelectedLevel), c.selectedAfter);
        EXPECT_EQ(Key(Keys::TotalLevelsUnlocked), c.unlockedAfter);
    }
    EXPECT_THAT(errors(), IsEmpty());
}

}  // namespace
