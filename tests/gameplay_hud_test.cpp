// The quest gameplay scene's HUD handler, on the quest fixture: the tutorial, the view
// distance by memory, day and night, the pause, the completion sequence, eating, sitting and
// the notes.
#include <gmock/gmock.h>

#include "engine/device_backend.h"
#include "game/state/PrefsKeys.h"
#include "platform/device.h"
#include "platform/render.h"
#include "quest_fixture.h"
#include "quest_flow/world/QuestEnvironment.h"

namespace {
using namespace quest_fixture;
using ::testing::IsEmpty;

// Adds what these tests repeat to the quest fixture: reaching the live handler, finishing a quest
// and putting the dog on an object. The helpers read the loaded scene, so a test calls Play before
// using them.
class GameplayHudTest : public QuestTest {
  protected:
    // The view distance test overrides the memory size the device reports. Undoing that in the
    // destructor works even when an ASSERT leaves a test early, so the next test does not inherit
    // it.
    ~GameplayHudTest() override { pt::engine::reset_system_memory_mb(); }
    // Looks the static handle up on each call, because Play and Restart replace the scene and a
    // reference kept from before would point at the old handler.
    GamePlayUIHandler& Hud() { return *GamePlayUIHandler::GPH; }
    void CompleteQuest() {
        // Walks a copy, so the loop and its counts stay as they were at the start whatever a kill
        // does to the live quest's targets.
        const std::map<Animals, int> left = Current().targets;
        for (const auto& [kind, count] : left) Kill(pt::enum_name(kind), count);
    }
    // Moves the dog onto an object; the trigger reports at the next fixed step.
    void DogTo(const std::string& path) {
        Find("Dog").transform().set_position(Find(path).transform().position());
        frames(2);
    }
};

TEST_F(GameplayHudTest, FirstPlayWalksTheTutorialAndItsLastPageStartsTheQuests) {
    // Half speed is a marker value: it shows that showing and turning pages does not write the
    // time scale, and that starting the quests sets it to 1.
    pt::time::set_scale(0.5f);
    // The second argument is the stored first-attempt value; 0 brings up the tutorial. The key
    // already reads 1 while the first page is showing, before any button is pressed.
    GamePlayUIHandler& hud = Play(ThreeQuests(), 0);
    EXPECT_TRUE(Active("Ui/Tutorial/Page0"));
    EXPECT_TRUE(Active("Ui/Tutorial/Text0"));
    EXPECT_FALSE(Active("Ui/Tutorial/Page1"));
    EXPECT_FALSE(Active("Quests"));
    EXPECT_EQ(Key(Keys::FirstAttempt), 1) << "the tutorial is shown once";
    EXPECT_EQ(pt::time::scale(), 0.5f) << "the tutorial leaves the time scale alone";

    // Page 1 replaces page 0, then page 2 replaces page 1, each together with its text. The quests
    // stay off until Next is called once more on page 2.
    for (int page = 1; page < 3; ++page) {
        hud.Next();
        const std::string shown = std::to_string(page), gone = std::to_string(page - 1);
        EXPECT_TRUE(Active("Ui/Tutorial/Page" + shown));
        EXPECT_TRUE(Active("Ui/Tutorial/Text" + shown));
        EXPECT_FALSE(Active("Ui/Tutorial/Page" + gone));
        EXPECT_FALSE(Active("Ui/Tutorial/Text" + gone));
        EXPECT_FALSE(Active("Quests"));
    }
    hud.Next();  // on the last page
    // Asks for the object's own flag: the parent goes inactive as well, and that alone would make
    // Active() false even if the page had been left on.
    EXPECT_FALSE(Find("Ui/Tutorial/Page2").active_self());
    EXPECT_FALSE(Find("Ui/Tutorial/Text2").active_self());
    EXPECT_FALSE(Active("Ui/Tutorial"));
    EXPECT_TRUE(Active("Quests"));
    EXPECT_TRUE(Manager().currentQuest);
    EXPECT_EQ(pt::time::scale(), 1.0f);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(GameplayHudTest, SkipOnTheFirstPageClosesItAndStartsTheQuests) {
    pt::time::set_scale(0.5f);
    GamePlayUIHandler& hud = Play(ThreeQuests(), 0);
    hud.Skip();
    EXPECT_FALSE(Find("Ui/Tutorial").active_self());
    EXPECT_FALSE(Find("Ui/Tutorial/Page0").active_self());
    EXPECT_FALSE(Find("Ui/Tutorial/Text0").active_self());
    EXPECT_TRUE(Active("Quests"));
    EXPECT_EQ(pt::time::scale(), 1.0f);
}

TEST_F(GameplayHudTest, AReturningPlayerStartsAtOnceAndAnyOtherFirstAttemptDoesNeither) {
    struct Case {
        int firstAttempt;
        bool quests;
        float scale;
    };
    // Only a stored 1 starts the quests and restores the speed. With 2 and -1 neither the tutorial
    // nor the quests appear and the scale stays at 0.5; 0 is covered by the tutorial tests.
    for (const Case c : {Case{1, true, 1.0f}, Case{2, false, 0.5f}, Case{-1, false, 0.5f}}) {
        SCOPED_TRACE(c.firstAttempt);
        // Set again for each case, since the case with 1 leaves the scale at 1.
        pt::time::set_scale(0.5f);
        Play(ThreeQuests(), c.firstAttempt);
        EXPECT_FALSE(Active("Ui/Tutorial"));
        EXPECT_EQ(Active("Quests"), c.quests);
        EXPECT_EQ(pt::time::scale(), c.scale);
        EXPECT_EQ(Key(Keys::FirstAttempt), c.firstAttempt);
    }
}

TEST_F(GameplayHudTest, ViewDistanceAndPickupsFollowTheDevicesMemory) {
    struct Case {
        int mb;
        float farClip;
        bool pickups;
    };
    // The values sit on both sides of each limit, and the limit itself belongs to the lower step:
    // 2048 MB still gives 170 without pickups, 2049 gives 300 with them, 3073 gives 600 and 4097
    // gives 1000.
    const Case cases[] = {{1024, 170, false}, {2048, 170, false}, {2049, 300, true},
                          {3072, 300, true},  {3073, 600, true},  {4096, 600, true},
                          {4097, 1000, true}, {16384, 1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mb);
        // Comes before Play, because the camera and pickups are checked straight after loading
        // with no further call.
        pt::device::set_system_memory_mb(c.mb);
        Play();
        EXPECT_EQ(component_at<pt::Camera>("Camera").far_clip, c.farClip);
        EXPECT_EQ(Find("Pickups").active_self(), c.pickups);
    }
}

TEST_F(GameplayHudTest, DayAndNightAlternateWithEachCompletionWhateverTheFirstPick) {
    for (int first : {DayEnv, NightEnv}) {
        SCOPED_TRACE(first);
        // Seeds until the pick is the one wanted: the pick is random, the swap is not.
        for (std::uint32_t seed = 1;; ++seed) {
            // Seeding has to come before Play, as the environment is picked while the scene
            // starts.
            pt::random::seed(seed);
            Play();
            frames(1);  // lets this visit's environment in before the next visit replaces it
            if (Hud().RandomEnv == first) break;
        }
        std::vector<int> seen;
        for (int round = 0; round < 3; ++round) {
            // Round 0 looks at the first pick; each later round finishes one quest first. It waits
            // until a quest is current, because CompleteQuest reads that quest's targets.
            if (round > 0) {
                while (!Manager().currentQuest) frames(1);
                CompleteQuest();
                // Just past the five seconds of real time after which the environments swap; the
                // completion sequence test brackets the same moment.
                RealSeconds(5.05);
            }
            frames(1);  // the environment's load takes effect at the end of the frame
            const bool night = Hud().RandomEnv == NightEnv;
            seen.push_back(Hud().RandomEnv);
            EXPECT_EQ(pt::scenes::is_loaded("NightEnvironment"), night);
            EXPECT_EQ(pt::scenes::is_loaded("DayEnvironment"), !night);
            // Stops here on null, since the next line reads the material's name.
            ASSERT_NE(pt::render::sky_material(), nullptr);
            EXPECT_EQ(pt::render::sky_material()->name(), night ? "NightSky" : "DaySky");
        }
        // 1 - first is the other environment only while the two constants are 0 and 1. A first
        // pick of 0 must give 0, 1, 0.
        EXPECT_EQ(seen, (std::vector<int>{first, 1 - first, first}));
    }
}

TEST_F(GameplayHudTest, PauseSlowsTheGameUnderItsDialogueAfterTwoAndAHalfSeconds) {
    GamePlayUIHandler& hud = Play();
    hud.Pause();
    EXPECT_TRUE(Active("Ui/Paused"));
    EXPECT_FALSE(Active("Ui/Controls"));
    // Brackets the delay of 2.5 s: nothing has changed at 2.45 s, and by 2.55 s both the slow
    // scale and the dialogue are there.
    GameSeconds(2.45);
    EXPECT_EQ(pt::time::scale(), 1.0f);
    EXPECT_FALSE(Active("Ui/Paused/Dialogue"));
    GameSeconds(0.1);
    EXPECT_FLOAT_EQ(pt::time::scale(), 0.001f);
    EXPECT_TRUE(Active("Ui/Paused/Dialogue"));

    hud.Resume();
    EXPECT_EQ(pt::log::count("Resume called"), 1u);
    EXPECT_EQ(pt::time::scale(), 1.0f);
    EXPECT_FALSE(Active("Ui/Paused"));
    EXPECT_FALSE(Find("Ui/Paused/Dialogue").active_self());
    EXPECT_TRUE(Active("Ui/Controls"));
}

TEST_F(GameplayHudTest, AResumeBeforeTheDialogueKeepsTheGameRunningAtFullSpeed) {
    GamePlayUIHandler& hud = Play();
    hud.Pause();
    hud.Pause();  // pressed twice: both pending slow-downs go with the resume
    GameSeconds(1);
    hud.Resume();
    // This makes four seconds since the presses, so a slow-down still pending would have struck by
    // now.
    GameSeconds(3);
    EXPECT_EQ(pt::time::scale(), 1.0f);
    EXPECT_FALSE(Find("Ui/Paused/Dialogue").active_self());
    EXPECT_TRUE(Active("Ui/Controls"));
}

// In real seconds after the last kill: the effect runs until 5, the reward panel shows from 5 to
// 8, its star joins it by 6.05, and at 8 the panel gives way to the countdown and the new control.
// The waits land just before and after these moments, at 4.95, 5.05, 6.05, 7.95 and 8.05.
TEST_F(GameplayHudTest, CompletionSequenceShowsTheRewardInRealTimeThenTheCountdown) {
    struct Case {
        int rewardSilver;
        const char* panel;
        const char* star;
        const char* other;
    };
    for (const Case c : {Case{0, "Ui/Gold", "Ui/GoldStar", "Ui/Silver"},
                         Case{1, "Ui/Silver", "Ui/SilverStar", "Ui/Gold"}}) {
        SCOPED_TRACE(c.rewardSilver);
        pt::prefs::set_int(Keys::Rewardsilver, c.rewardSilver);
        pt::prefs::set_int(Keys::QuestCompleted, 3);  // the fourth completion opens a new row
        Play();
        // The starting state, so that finding A0 on at the end shows this completion opened it.
        ASSERT_FALSE(Find("Ui/Controls/A0").active_self());
        pt::time::set_scale(0.001f);  // slowed for the pause dialogue: the sequence goes on
        CompleteQuest();
        EXPECT_TRUE(Active("Fx"));
        // Day and night swap under a dip to black that changes none of these moments: the
        // picture darkens just before the reward and clears within its first second.
        const int env = Hud().RandomEnv;
        EXPECT_EQ(pt::screen::dip_amount(), 0);

        RealSeconds(4.95);
        EXPECT_TRUE(Active("Fx"));
        EXPECT_FALSE(Active("Ui/Completed"));
        EXPECT_GT(pt::screen::dip_amount(), 0.8f) << "all but black before the swap";
        EXPECT_EQ(Hud().RandomEnv, env);
        RealSeconds(0.1);
        EXPECT_FALSE(Active("Fx"));
        EXPECT_TRUE(Active("Ui/Completed"));
        EXPECT_TRUE(Active(c.panel));
        EXPECT_FALSE(Active(c.other));
        EXPECT_FALSE(Active(c.star));
        EXPECT_NE(Hud().RandomEnv, env);
        EXPECT_GT(pt::screen::dip_amount(), 0.8f) << "the swap happens in the dark";
        RealSeconds(1);
        EXPECT_EQ(pt::screen::dip_amount(), 0);
        EXPECT_TRUE(Active(c.star));
        EXPECT_FALSE(Active("Ui/Next"));
        RealSeconds(1.9);
        EXPECT_TRUE(Active(c.panel));
        EXPECT_FALSE(Find("Ui/Controls/A0").active_self());
        RealSeconds(0.1);
        EXPECT_FALSE(Active(c.panel));
        EXPECT_FALSE(Active("Ui/Completed"));
        EXPECT_TRUE(Active(c.star)) << "the stars stay";
        EXPECT_TRUE(Active("Ui/Next"));
        EXPECT_TRUE(Find("Ui/Controls/A0").active_self());
        // With three completions stored beforehand, this one opens A0 and not A3.
        EXPECT_FALSE(Find("Ui/Controls/A3").active_self());
        // In the silver case this shows that the reward is used up once it has been shown.
        EXPECT_EQ(Key(Keys::Rewardsilver), 0);
        pt::time::set_scale(1);
    }
}

TEST_F(GameplayHudTest, SittingSixSecondsPlacesTheZoneWhereTheDogSitsUnlessItStoodUp) {
    for (bool standsUp : {false, true}) {
        SCOPED_TRACE(standsUp);
        GamePlayUIHandler& hud = Play();
        hud.sit();
        GameSeconds(3);
        if (standsUp) hud.stand();
        // Brackets six seconds: 3 + 2.95 = 5.95 s is too early, and 0.1 s more is past it.
        // Standing up at 3 s must cancel the placement, not delay it.
        GameSeconds(2.95);
        EXPECT_FALSE(Active("ZoneSit"));
        GameSeconds(0.1);
        EXPECT_EQ(Active("ZoneSit"), !standsUp);
        if (!standsUp) {
            // The zone takes the dog's place on the ground and its heading; the height is left
            // unchecked.
            const pt::Vec3 at = Find("ZoneSit").transform().position();
            EXPECT_NEAR(at.x, 2, 1e-5);
            EXPECT_NEAR(at.z, 5, 1e-5);
            EXPECT_NEAR(Find("ZoneSit").transform().euler_angles().y, 90, 1e-3);
            hud.stand();
            EXPECT_FALSE(Active("ZoneSit"));
        }
    }
}

TEST_F(GameplayHudTest, EachNoteShowsAndBothGoThreeSecondsLater) {
    GamePlayUIHandler& hud = Play();
    hud.notAvailableA();
    EXPECT_TRUE(Active("Ui/Note1"));
    EXPECT_FALSE(Active("Ui/Note2"));
    GameSeconds(1);
    hud.notAvailableB();
    EXPECT_TRUE(Active("Ui/Note2"));
    // 1 + 2.05 = 3.05 s after the first note, but only 2.05 s after the second, which goes all the
    // same.
    GameSeconds(2.05);
    EXPECT_FALSE(Active("Ui/Note1"));
    EXPECT_FALSE(Active("Ui/Note2")) << "the first note's timer hides both";
}

TEST_F(GameplayHudTest, MeatOffersTheEatButtonWhichEatsItAfterAThreeSecondFill) {
    GamePlayUIHandler& hud = Play();
    // Switched on by hand, so that the touch can be seen to hide it.
    Find("ZoneSit").set_active(true);
    DogTo("Pickups/Meat");
    EXPECT_EQ(pt::log::count("WorkingTrigger"), 1u);
    EXPECT_TRUE(Active("Ui/Controls/Eat"));
    EXPECT_FALSE(Active("ZoneSit"));
    EXPECT_EQ(hud.Dummy.get(), &Find("Pickups/Meat"));

    Find("Dog").transform().set_position({0, 0, 0});  // walks off without eating
    frames(2);
    EXPECT_FALSE(Active("Ui/Controls/Eat"));
    EXPECT_EQ(hud.Dummy.get(), &Find("Pickups/Meat")) << "the food stays registered";

    DogTo("Pickups/Meat");
    hud.DestroyObj();
    GameSeconds(1.5);
    // Half of the three seconds has passed. The bounds are wide because only a partly filled bar
    // matters, not its exact curve.
    const float halfway = component_at<pt::Image>("Ui/Controls/Eat/Fill").fill_amount();
    EXPECT_GT(halfway, 0.3f);
    EXPECT_LT(halfway, 0.95f);
    pt::time::set_scale(0.001f);  // paused while eating: the real-time wait still ends
    // 1.5 + 1.55 = 3.05 s, just past the wait, although scaled time has almost stopped.
    RealSeconds(1.55);
    frames(1);
    EXPECT_EQ(pt::find_object("Pickups/Meat"), nullptr);
    EXPECT_FALSE(Find("Ui/Controls/Eat").active_self());
    RealSeconds(2);
    EXPECT_EQ(component_at<pt::Image>("Ui/Controls/Eat/Fill").fill_amount(), 0.0f)
        << "the emptied bar does not fill again";

    hud.DestroyObj();  // nothing registered any more
    RealSeconds(3.1);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(GameplayHudTest, OtherFoodVanishesThreeSecondsAfterItIsTouchedWithoutTheButton) {
    Play();
    DogTo("Pickups/Berries");
    // Read after the frames DogTo runs, so slightly later than the touch itself; the tolerance of
    // 0.05 s allows for that. The loop below gives up after 4 s, so food that stays fails the
    // check instead of hanging the test.
    const double touched = pt::time::since_start();
    EXPECT_FALSE(Active("Ui/Controls/Eat"));
    EXPECT_EQ(Hud().Dummy.get(), &Find("Pickups/Berries"));
    while (pt::find_object("Pickups/Berries") && pt::time::since_start() < touched + 4) frames(1);
    EXPECT_NEAR(pt::time::since_start() - touched, 3.0, 0.05);
}

TEST_F(GameplayHudTest, HomeOpensTheMenuAndRestartThisScene) {
    GamePlayUIHandler& hud = Play();
    hud.Restart();
    frames(1);
    EXPECT_EQ(pt::scenes::active_name(), "Gameplay");
    EXPECT_EQ(pt::scenes::active_index(), 1);
    EXPECT_NE(GamePlayUIHandler::GPH.get(), nullptr);
    // Goes through the static handle, because hud refers to the handler of the scene that Restart
    // replaced.
    GamePlayUIHandler::GPH->Home();
    frames(1);
    EXPECT_EQ(pt::scenes::active_name(), "QuestMenu");
    // The environment is a scene loaded beside the gameplay scene, so leaving for the menu has to
    // unload it too.
    EXPECT_FALSE(pt::scenes::is_loaded("DayEnvironment") ||
                 pt::scenes::is_loaded("NightEnvironment"));
}

}  // namespace
