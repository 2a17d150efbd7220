// The level manager on a small level scene: actor switches and their delays, the camera
// re-centring after the parrot leaves, the companion, the task button with and without a
// price, the coin texts and the rewarded coins.
#include <gmock/gmock.h>

#include <climits>

#include "game/state/PrefsKeys.h"
#include "gameplay_fixture.h"
#include "platform/animator.h"
#include "platform/time.h"

namespace {

// The tests reach the manager in two ways: ordinary behaviour is checked by calling it directly,
// while the button tests that expect a logged scene fault go through press().
class LevelManagerTest : public pt::testing::LevelTasksTest {
  protected:
    // Calls an operation of the manager the way a button or hook does, inside the engine,
    // so that a scene fault is caught and logged.
    void press(const char* operation) {
        manager().invoke(operation, 0);
        // The extra frame lets work the operation put off to the next frame happen before the
        // caller checks the result.
        frames(1);
    }
};

TEST_F(LevelManagerTest, CreationAndFirstFrameSetUpTheLevel) {
    // The balance is stored before the scene loads, because the coin texts take it from the
    // preferences while the level sets itself up. The test itself never asks for a refresh.
    pt::prefs::set_int(Keys::TotalCoinsEarned, 340);
    load_tasks();
    EXPECT_EQ(LevelManager::instance.get(), &component_at<LevelManager>("Manager"));
    EXPECT_FALSE(obj("Environment").active_self()) << "deactivated on creation";
    EXPECT_EQ(component_at<pt::Text>("Canvas/Coins").text, "340");
    EXPECT_EQ(component_at<pt::Text>("Canvas/Pause/Coins").text, "340");
    pt::MarkerHud* hud = pt::MarkerHud::instance();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->player_camera.get(), &component_at<pt::Camera>("DogCam/Camera"));
    EXPECT_EQ(hud->player.get(), &obj("Dog"));

    // A reloaded or added gameplay scene brings its own manager: the newest wins.
    write_content("scenes/second.json",
                  R"({"objects": [{"name": "Env2"}, {"name": "Manager2", "components": [
                      {"type": "LevelManager", "fields": {"environemnt": "Env2"}}]}]})");
    // The additive load keeps the first scene, so both managers exist at the same time and the
    // check below really tells the newer one from the older.
    ASSERT_NE(engine_.scenes().load_file_now("scenes/second.json", pt::LoadMode::additive),
              nullptr);
    EXPECT_EQ(LevelManager::instance.get(), &component_at<LevelManager>("Manager2"));
}

TEST_F(LevelManagerTest, EachSwitchAppliesAfterItsOwnDelay) {
    load_tasks();
    LevelManager& m = manager();

    // Two requests with different delays are pending together. Counted from here, the checks fall
    // at 1.4 s (neither applied), 1.6 s (dog off, parrot still hidden) and 2.1 s (parrot shown).
    m.PlayerDisable(1.5f);
    m.ParrotEnable(2);
    // ParrotEnable's immediate part: the flag, the wing sound and the marker HUD.
    EXPECT_TRUE(m.parrotActiveFlag);
    EXPECT_EQ(component_at<pt::AudioSource>("Parrot/Wings").volume, 1.0f);
    EXPECT_EQ(pt::MarkerHud::instance()->player_camera.get(),
              &component_at<pt::Camera>("ParrotCam/Camera"));
    EXPECT_EQ(pt::MarkerHud::instance()->player.get(), &obj("Parrot"));
    // These parts are switched off by hand after the request, so that parrotShown() at the end can
    // only be met by the delayed part switching them on again.
    component_at<pt::Renderer>("Parrot/Body").set_enabled(false);
    component_at<pt::Camera>("ParrotCam/Camera").set_enabled(false);
    component_at<pt::CanvasGroup>("Canvas/ParrotControls").alpha = 0;

    seconds(1.4);
    EXPECT_TRUE(dogInControl()) << "not yet: 1.5 s";
    seconds(0.2);
    EXPECT_FALSE(obj("Dog").active_self());
    EXPECT_FALSE(obj("DogCam").active_self());
    EXPECT_EQ(obj("Canvas/DogControls").transform().local_scale(), pt::Vec3(0, 0, 0));
    EXPECT_TRUE(obj("Canvas/DogControls").active_self())
        << "the dog's controls are scaled, not deactivated";
    EXPECT_TRUE(parrotHidden()) << "the parrot's 2 s have not passed";
    seconds(0.5);
    EXPECT_TRUE(parrotShown());

    // The HUD target and the actor change at different moments: the target moves during the call,
    // the dog itself only once a frame has run.
    m.PlayerEnable(0);
    EXPECT_FALSE(obj("Dog").active_self()) << "a zero delay waits for the next frame";
    EXPECT_EQ(pt::MarkerHud::instance()->player.get(), &obj("Dog")) << "the HUD follows at once";
    frames(1);
    EXPECT_TRUE(dogInControl());
}

TEST_F(LevelManagerTest, ZeroDelayDisableThenEnableInOneFrameLeavesTheEnabledActorInControl) {
    load_tasks();
    LevelManager& m = manager();
    // Four zero-delay requests wait for the same frame. For each actor the later request must win,
    // so a disable followed by an enable has to end enabled, whatever the state was before.
    m.ParrotDisable(0);
    m.ParrotEnable(0);
    m.PlayerDisable(0);
    m.PlayerEnable(0);
    frames(1);
    EXPECT_TRUE(m.parrotActiveFlag);
    EXPECT_TRUE(parrotShown());
    EXPECT_TRUE(dogInControl());

    // The other way round the switch-off wins, and the flag follows the request at once.
    m.ParrotEnable(0);
    m.ParrotDisable(0);
    EXPECT_FALSE(m.parrotActiveFlag) << "changed at request time";
    frames(1);
    EXPECT_TRUE(parrotHidden());
    EXPECT_TRUE(obj("Parrot").active_self()) << "the parrot is never deactivated";
}

TEST_F(LevelManagerTest, DogCameraRecentresForTwoSecondsAfterTheParrotLeaves) {
    load_tasks();
    auto& rig = component_at<pt::FreeLookRig>("DogCam");
    // The switch-off lands at 1 s and recentring lasts 2 s from there, so it should run from 1 s
    // to 3 s. The checks fall at 0.9, 1.1, 2.9 and 3.1 s, just either side of both edges.
    manager().ParrotDisable(1);
    EXPECT_FALSE(manager().parrotActiveFlag);
    seconds(0.9);
    EXPECT_FALSE(rig.recentering) << "only when the switch-off takes effect";
    seconds(0.2);
    EXPECT_TRUE(rig.recentering);
    seconds(1.8);
    EXPECT_TRUE(rig.recentering);
    seconds(0.2);
    EXPECT_FALSE(rig.recentering);

    // Scaled time: under the pause the 2 s last a hundred times longer.
    manager().ParrotDisable(0);
    // This frame must run before time is slowed: it applies the zero-delay switch-off, so
    // recentring is already under way when the scale changes.
    frames(1);
    ASSERT_TRUE(rig.recentering);
    pt::time::set_scale(0.01f);
    // At a scale of 0.01, 2.5 s of real time is only 0.025 s of game time. A countdown on real
    // time would have ended after 2 s and failed the next check.
    frames(150);  // 2.5 s of real time
    EXPECT_TRUE(rig.recentering);
}

TEST_F(LevelManagerTest, CompanionFollowsTheLevelsSetting) {
    // AIKisEnable on Level0's sequencer decides whether the companion is switched at all.
    load_tasks(R"("AIKisEnable": false)");
    manager().AiEnable();
    // Waiting 2 s, twice the companion's usual 1 s delay, shows that the request was dropped and
    // not merely late.
    seconds(2);
    EXPECT_FALSE(obj("Kid").active_self());

    tasks0().SetAIKidEnable(true);
    manager().AiEnable();
    seconds(0.9);
    EXPECT_FALSE(obj("Kid").active_self()) << "1 s later";
    seconds(0.2);
    ASSERT_TRUE(obj("Kid").active_self());
    const pt::Transform& pose = obj("Parrot/Pose").transform();
    const pt::Vec3 at = obj("Kid").transform().position();
    // The companion stands one unit along the world z axis from the pose marker. The offset is not
    // turned by the marker's rotation, although the companion does take that rotation.
    const pt::Vec3 want = pose.position() + pt::Vec3(0, 0, 1);
    EXPECT_NEAR(at.x, want.x, 1e-4);
    EXPECT_NEAR(at.y, want.y, 1e-4);
    EXPECT_NEAR(at.z, want.z, 1e-4);
    // A quaternion and its negation describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(obj("Kid").transform().rotation(), pose.rotation())), 1.0, 1e-4);

    manager().AIDisable();
    seconds(1.1);
    EXPECT_FALSE(obj("Kid").active_self());
}

TEST_F(LevelManagerTest, NewControllerRestartsTheDog) {
    load_tasks();
    auto& animator = component_at<pt::Animator>("Dog");
    // Leaving the default state first means that "Swim" below can only come from the controller
    // change restarting the animator.
    animator.play("Walk");
    const auto* swim = pt::find_asset<pt::AnimatorController>("DogSwim");
    ASSERT_NE(swim, nullptr);
    manager().ChangePlayerCOntroller(swim);
    EXPECT_EQ(animator.controller, swim);
    EXPECT_EQ(animator.current_state(), "Swim") << "restarted in the new default state";
    EXPECT_TRUE(obj("Dog").active_self());
}

// One press of the task button. When the press advances the level, balanceAfter is balance less
// price, as in 1000 - 250 = 750; otherwise it equals balance.
struct PaidCase {
    const char* name;
    int balance;
    int price;
    bool advances;
    int balanceAfter;
};

TEST_F(LevelManagerTest, TaskButtonTakesThePriceOnlyWhenTheBalanceCoversIt) {
    const PaidCase cases[] = {
        {"short by one", 249, 250, false, 249},
        {"exactly enough", 250, 250, true, 0},
        {"more than enough", 1000, 250, true, 750},
        {"free", 40, 0, true, 40},
    };
    for (const PaidCase& c : cases) {
        SCOPED_TRACE(c.name);
        pt::prefs::set_int(Keys::TotalCoinsEarned, c.balance);
        // All cases share one fixture, so the log and the hook marks are emptied for each.
        // Otherwise the second paid case would count two payment messages where one is expected.
        pt::log::clear();
        pt::testing::HookProbe::marks().clear();
        // With TaskDelay at 0 the next task shows during the press itself, which is why the checks
        // follow without running a frame.
        load_tasks("", "\"paymentCheckValue\": " + std::to_string(c.price) + ", \"TaskDelay\": 0");
        manager().TaskButtonPress();

        EXPECT_EQ(pt::prefs::get_int(Keys::TotalCoinsEarned), c.balanceAfter);
        EXPECT_EQ(tasks0().taskNo, c.advances ? 1 : 0);
        EXPECT_EQ(obj("Level0/Task1").active_self(), c.advances);
        EXPECT_EQ(labels(), c.advances ? std::vector<std::string>{"task button"}
                                       : std::vector<std::string>{});
        EXPECT_EQ(obj("Canvas/Payment").active_self(), !c.advances);
        // The two messages tell the branches apart: a price takes the payment branch even when the
        // balance is too low, and a zero price takes the free one.
        EXPECT_EQ(pt::log::count("check payment and call next task function"), c.price ? 1u : 0u);
        EXPECT_EQ(pt::log::count("TaskButtonPress"), c.price ? 0u : 1u);
        if (!c.advances) {
            EXPECT_EQ(component_at<pt::Text>("Canvas/Payment/Text").text,
                      "You need 250$ to Buy this item");
            EXPECT_EQ(component_at<pt::Text>("Canvas/Coins").text, std::to_string(c.balance));
        } else {
            EXPECT_EQ(component_at<pt::Text>("Canvas/Coins").text, std::to_string(c.balanceAfter));
            EXPECT_EQ(component_at<pt::Text>("Canvas/Pause/Coins").text,
                      std::to_string(c.balanceAfter));
        }
    }
}

TEST_F(LevelManagerTest, PaidAdvancePastTheLastTaskKeepsTheCoins) {
    expect_error("component TaskHandeler, field levelTask[3]");
    pt::prefs::set_int(Keys::TotalCoinsEarned, 500);
    // Starting at task 2 makes the press ask for levelTask[3], past the end of the list. The
    // balance of 500 covers the price of 100, so a payment taken before the advance is known to
    // work would leave 400.
    load_tasks(R"("taskNo": 2)", R"("paymentCheckValue": 100)");
    press("TaskButtonPress");
    EXPECT_EQ(errors_mentioning("levelTask[3]"), 1u);
    EXPECT_EQ(pt::prefs::get_int(Keys::TotalCoinsEarned), 500) << "nothing bought, nothing paid";
    EXPECT_THAT(labels(), ::testing::IsEmpty());
}

TEST_F(LevelManagerTest, NegativePriceIsASceneFaultAndPaysNothing) {
    expect_error("component LevelManager, field paymentCheckValue");
    // Any ordinary balance covers a price of -50, and subtracting it would add 50 coins. From
    // INT_MAX - 10 that would also overflow the int by 40, so the price has to be refused before
    // any arithmetic.
    pt::prefs::set_int(Keys::TotalCoinsEarned, INT_MAX - 10);
    load_tasks("", R"("paymentCheckValue": -50)");
    press("TaskButtonPress");
    EXPECT_EQ(errors_mentioning("field paymentCheckValue"), 1u);
    EXPECT_EQ(pt::prefs::get_int(Keys::TotalCoinsEarned), INT_MAX - 10);
    EXPECT_EQ(tasks0().taskNo, 0);
}

TEST_F(LevelManagerTest, ScoreUpdateWritesEveryCoinTextAndNamesAnEmptySlot) {
    expect_error("component LevelManager, field scoreText[1]");
    pt::prefs::set_int(Keys::TotalCoinsEarned, 12);
    // The gap sits in the middle of the list, so the third text shows whether the loop carries on
    // past an empty slot. Loading alone triggers the update, and the fault must be logged exactly
    // once.
    load_tasks("", R"("scoreText": ["Canvas/Coins", null, "Canvas/Pause/Coins"])");
    EXPECT_EQ(component_at<pt::Text>("Canvas/Coins").text, "12");
    EXPECT_EQ(component_at<pt::Text>("Canvas/Pause/Coins").text, "12")
        << "the texts after the gap too";
    EXPECT_EQ(errors_mentioning("field scoreText[1]"), 1u);
}

TEST_F(LevelManagerTest, RewardedVideoPaysHundredCoinsOnlyOnSuccess) {
    struct Case {
        int balance;
        bool success;
        int after;
    } cases[] = {{0, true, 100}, {55, false, 55}, {INT_MAX - 40, true, INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + (c.success ? " success" : " failure"));
        pt::prefs::set_int(Keys::TotalCoinsEarned, c.balance);
        load_tasks();
        // No frame runs after the call, so the coin text must be rewritten within it.
        manager().RewadedVideoSuccess(c.success);
        EXPECT_EQ(pt::prefs::get_int(Keys::TotalCoinsEarned), c.after);
        EXPECT_EQ(component_at<pt::Text>("Canvas/Coins").text, std::to_string(c.after));
    }
}

TEST_F(LevelManagerTest, EnableTaskHandelerScriptStartsTheStoredLevel) {
    // The stored index picks the sequencer: 1 means Level1 is enabled while Level0 stays off.
    // Enabling is immediate, but the first task and its panel text appear only after a frame.
    pt::prefs::set_int(Keys::SelectedLevel, 1);
    load_tasks();
    manager().EnableTaskHandelerScript();
    EXPECT_TRUE(component_at<TaskHandeler>("Level1").enabled());
    EXPECT_FALSE(tasks0().enabled());
    frames(1);
    EXPECT_TRUE(obj("Level1/Task0").active_self()) << "its first task is shown";
    EXPECT_EQ(component_at<pt::Text>("Canvas/TaskPanel/Text").text, "Other level");
}

TEST_F(LevelManagerTest, InterfaceSwitches) {
    load_tasks();
    LevelManager& m = manager();
    // All four parts are switched off and checked before any is switched on, so the second half
    // starts from a known hidden state. No frame runs in between, so each switch must act during
    // its call. The dog's controls go by scale, the other three by active state.
    m.HUDDisalbe();
    m.ScreenUIDisable();
    m.CarUIDisable();
    m.PlayerUIDisable();
    EXPECT_FALSE(obj("Markers").active_self());
    EXPECT_FALSE(obj("Canvas/TaskPanel").active_self());
    EXPECT_FALSE(obj("Canvas/ParrotControls").active_self());
    EXPECT_EQ(obj("Canvas/DogControls").transform().local_scale(), pt::Vec3(0, 0, 0));
    m.HUDEnalbe();
    m.ScreenUIEnable();
    m.CarUIEnable();
    m.PlayerUIEnable();
    EXPECT_TRUE(obj("Markers").active_self());
    EXPECT_TRUE(obj("Canvas/TaskPanel").active_self());
    EXPECT_TRUE(obj("Canvas/ParrotControls").active_self());
    EXPECT_EQ(obj("Canvas/DogControls").transform().local_scale(), pt::Vec3(1, 1, 1));
    EXPECT_EQ(errors().size(), 0u);
}

}  // namespace
