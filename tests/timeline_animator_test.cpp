// Timelines run in game time and stop at their end; animators restart their state machine on
// every activation, with whatever controller they have by then.
#include <gmock/gmock.h>

#include "platform/animator.h"
#include "platform/time.h"
#include "platform/timeline.h"
#include "platform/ui.h"
#include "test_support.h"

namespace {

// Each test gets the same assets: one timeline "fade" of one second and two controllers that share
// no state name, so the current state also tells which controller is in use.
class TimelineAnimatorTest : public pt::testing::EngineTest {
  protected:
    // The base class has already built the engine when this body runs; the tests look the assets
    // up later, by name.
    TimelineAnimatorTest() {
        write_content("assets/motion.json", R"({
            "timelines": [{"name": "fade", "duration": 1.0}],
            "controllers": [{"name": "puppy", "states": ["Idle", "Walk"]},
                            {"name": "grown", "states": ["Sit", "Beg"]}]})");
    }
};

TEST_F(TimelineAnimatorTest, TimelineStopsAtItsDurationInScaledTime) {
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        pt::time::set_scale(scale);
        auto* player = object("Fade").add_component<pt::TimelinePlayer>();
        player->asset = pt::find_asset<pt::TimelineAsset>("fade");
        ASSERT_NE(player->asset, nullptr);
        player->play();
        // Dividing by the scale keeps the game time equal in both passes: 0.9 s of running at
        // scale 1 and 1.8 s at scale 0.5 both bring the timeline to 0.9.
        engine_.run_seconds(0.9 / scale);
        EXPECT_TRUE(player->playing());
        EXPECT_NEAR(player->time(), 0.9f, 0.02f);
        player->play();
        EXPECT_EQ(player->time(), 0.0f) << "play starts over";
        // The restart above began again at 0, so this leads to 0.95, just short of the end; the
        // next 0.1 would make 1.05 and so crosses the duration of 1.0.
        engine_.run_seconds(0.95 / scale);
        EXPECT_TRUE(player->playing());
        engine_.run_seconds(0.1 / scale);
        EXPECT_FALSE(player->playing());
        EXPECT_FLOAT_EQ(player->time(), 1.0f) << "held at its end";
        // Clears the player away before the next pass makes another object with the same name.
        pt::destroy(player->game_object());
        frames(1);
    }
}

TEST_F(TimelineAnimatorTest, TimelinePlaysOnEveryActivationWhenAskedAndNotWithoutAnAsset) {
    expect_error("TimelinePlayer on \"Fade\": play without a timeline");
    // Made inactive so that the asset and play_on_awake are in place before the first activation,
    // which is what starts the timeline.
    pt::GameObject& o = object("Fade", nullptr, false);
    auto* player = o.add_component<pt::TimelinePlayer>();
    player->asset = pt::find_asset<pt::TimelineAsset>("fade");
    player->play_on_awake = true;
    o.set_active(true);
    EXPECT_TRUE(player->playing());
    // Two seconds outlast the one-second timeline, so the next activation has to start a finished
    // player again, from 0.
    engine_.run_seconds(2);
    EXPECT_FALSE(player->playing());
    o.set_active(false);
    o.set_active(true);
    EXPECT_TRUE(player->playing());
    EXPECT_EQ(player->time(), 0.0f);

    // The player is running at this point; a play without an asset must report itself and also
    // leave it stopped.
    player->asset = nullptr;
    player->play();
    EXPECT_FALSE(player->playing());
    EXPECT_EQ(pt::log::count("TimelinePlayer on \"Fade\": play without a timeline"), 1u);
}

// Bools and triggers belong to the running state machine: a restart begins in the first state of
// the controller and forgets them.
TEST_F(TimelineAnimatorTest, ReactivatedAnimatorRestartsWithTheControllerSetWhileInactive) {
    pt::GameObject& dog = object("Dog", nullptr, false);
    auto* animator = dog.add_component<pt::Animator>();
    animator->controller = pt::find_asset<pt::AnimatorController>("puppy");
    dog.set_active(true);
    EXPECT_EQ(animator->current_state(), "Idle");
    animator->play("Walk");
    animator->set_bool("Happy", true);
    animator->set_trigger("Jump");

    // "grown" has no state "Walk", so finding "Walk" afterwards shows that the new controller
    // waits for the next activation.
    animator->set_controller(pt::find_asset<pt::AnimatorController>("grown"));
    EXPECT_EQ(animator->current_state(), "Walk") << "the running machine is left alone";
    dog.set_active(false);
    dog.set_active(true);
    EXPECT_EQ(animator->current_state(), "Sit");
    EXPECT_FALSE(animator->get_bool("Happy"));
    EXPECT_FALSE(animator->trigger_set("Jump"));
    // Only "grown" knows "Beg", which confirms the swap beyond the starting state.
    animator->play("Beg");
    EXPECT_EQ(animator->current_state(), "Beg");
}

TEST_F(TimelineAnimatorTest, PlayingAnUnknownStateNamesTheObjectAndTheStateAndChangesNothing) {
    expect_error("Animator on \"Dog/Model\": no controller to play state \"Idle\"");
    expect_error("Animator on \"Dog/Model\": no state \"Run\" in controller puppy");
    pt::GameObject& dog = object("Dog");
    // A child object, so that the messages have to give the whole path "Dog/Model" and not just
    // the name.
    auto* animator = object("Model", &dog).add_component<pt::Animator>();
    animator->play("Idle");
    animator->controller = pt::find_asset<pt::AnimatorController>("puppy");
    // The controller arrived after the component was already active; switching it off and on
    // starts the machine in "Idle".
    animator->set_enabled(false);
    animator->set_enabled(true);
    animator->play("Run");
    EXPECT_EQ(animator->current_state(), "Idle");
    // expect_error is content with one line or more; the counts here insist on exactly one for
    // each mistake.
    EXPECT_EQ(pt::log::count("Animator on \"Dog/Model\": no controller to play state \"Idle\""),
              1u);
    EXPECT_EQ(pt::log::count("Animator on \"Dog/Model\": no state \"Run\" in controller puppy"),
              1u);
}

TEST_F(TimelineAnimatorTest, SceneFileSetsControllerAndHooksCallPlayAndSetTrigger) {
    write_content("scenes/dog.json", R"({"objects": [
        {"name": "Dog", "components": [{"type": "Animator", "fields": {"controller": "puppy"}}]},
        {"name": "Fade", "components": [{"type": "TimelinePlayer",
            "fields": {"asset": "fade", "play_on_awake": true}}]},
        {"name": "Go", "components": [{"type": "Button", "fields": {"on_click": [
            {"target": "Dog", "component": "Animator", "operation": "play", "arg": "Walk"},
            {"target": "Dog", "component": "Animator", "operation": "set_trigger", "arg": "Jump"},
            {"target": "Fade", "component": "TimelinePlayer", "operation": "stop"}]}}]}
    ]})");
    // Loaded beside the fixture's own scene, which stays in place.
    ASSERT_NE(engine_.scenes().load_file_now("scenes/dog.json", pt::LoadMode::additive), nullptr);
    auto* animator = pt::find_object("Dog")->get_component<pt::Animator>();
    auto* fade = pt::find_object("Fade")->get_component<pt::TimelinePlayer>();
    EXPECT_EQ(animator->current_state(), "Idle");
    EXPECT_TRUE(fade->playing());
    // No frame runs between the load and the press, so the one-second fade cannot have ended by
    // itself: only the stop hook explains the last check.
    pt::find_object("Go")->get_component<pt::Button>()->press();
    EXPECT_EQ(animator->current_state(), "Walk");
    EXPECT_TRUE(animator->trigger_set("Jump"));
    EXPECT_FALSE(fade->playing());
}

}  // namespace
