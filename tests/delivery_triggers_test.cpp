// The lock and its keys, the cage choice and the raven fight, on small scenes with real
// trigger volumes and the dog's real pick-up.
#include <gmock/gmock.h>

#include "gameplay_fixture.h"
#include "level_flow/world/Cage.h"
#include "level_flow/world/RavenTrigger.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/pickup.h"
#include "platform/timeline.h"

using ::testing::ElementsAre;
using namespace pt;

namespace {

// Component text for the dog, handed to load_with as its last argument. The two button paths must
// match the Buttons children that load_lock builds, and the reach of 1.5 is why the tests can
// place the dog near an item or clearly away from it.
const char* const kDogPickUp = R"({"type": "PickUp", "fields": {"reach": 1.5,
    "pick_button": "Buttons/Pick", "drop_button": "Buttons/Drop"}})";

// Shared by the lock, cage and raven tests. The helpers return scene objects as JSON text, which a
// load function joins into one scene; the tests then move objects into trigger volumes and read
// the resulting state by object path.
class DeliveryTriggersTest : public pt::testing::GameplayTest {
  protected:
    // Returns a single object with no comma around it, so the caller puts in the separators. With
    // play_on_awake off, a later is_playing() can only be true because the code under test started
    // the sound.
    static std::string sound(const std::string& name) {
        return R"({"name": ")" + name + R"(", "components": [{"type": "AudioSource",
                   "fields": {"clip": "Ding", "play_on_awake": false}}]})";
    }
    // A movable object with a small collider that can enter a trigger. The tag is what tells the
    // keys, the bone and the ravens apart; passing false for pickable leaves out the Pickable
    // component, as the ravens need.
    static std::string loose(const std::string& name, const std::string& tag, Vec3 at,
                             bool pickable = true) {
        return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [)" +
               std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z) +
               R"(], "components": [{"type": "SphereCollider", "fields": {"radius": 0.3}})" +
               (pickable ? R"(, {"type": "Pickable"})" : "") + "]}";
    }
    // The lock at the origin with its markers, effects, sounds, message and cut-scenes, and
    // the two keys lying far from it.
    void load_lock(const std::string& extra = "") {
        // The starting states are chosen so that each reaction is visible: Neutral is shown while
        // both result markers, both effects and the message are hidden. EndCut plays on awake but
        // starts inactive, so showing it is enough to run it. The text in extra goes straight
        // after the last object and must therefore begin with a comma.
        load_with(R"({"name": "Lock", "components": [
              {"type": "BoxCollider", "fields": {"size": [2, 2, 2], "is_trigger": true}},
              {"type": "lockKey", "fields": {
                "particlesZone": ["Zones/Neutral", "Zones/Win", "Zones/Lose"],
                "winloseParticle": ["Fx/Win", "Fx/Lose"],
                "winLoseSound": ["Sounds/Win", "Sounds/Lose"],
                "keytext": "Message", "endTimeline": "EndCut", "worngKeyDir": "WrongCut",
                "pick": "Buttons/Pick", "drop": "Buttons/Drop", "btn": "Dog"}}]},
            {"name": "Zones", "children": [{"name": "Neutral"},
              {"name": "Win", "active": false}, {"name": "Lose", "active": false}]},
            {"name": "Fx", "children": [{"name": "Win", "active": false},
              {"name": "Lose", "active": false, "components": [{"type": "ParticleSystem",
                "fields": {"play_on_awake": false, "duration": 1}}]}]},
            {"name": "Sounds", "children": [)" +
                      sound("Win") + "," + sound("Lose") + R"(]},
            {"name": "Message", "active": false, "components": [
              {"type": "Animator", "fields": {"controller": "KeyText"}}]},
            {"name": "EndCut", "active": false, "components": [
              {"type": "TimelinePlayer", "fields": {"asset": "Cut", "play_on_awake": true}}]},
            {"name": "WrongCut", "components": [{"type": "TimelinePlayer",
              "fields": {"asset": "Cut"}}]},
            {"name": "Buttons", "children": [{"name": "Pick", "active": false},
              {"name": "Drop", "active": false}]},
            )" + loose("WrongKey", "Worng", {20, 0, 30}) +
                      "," + loose("RightKey", "Correct", {40, 0, 30}) + extra,
                  0, kDogPickUp);
    }
    // The dog walks to a key, picks it up and carries it into the lock.
    void carry_into_lock(const std::string& key) {
        // Standing exactly on the key puts it within the pick-up's reach, so the toggle has
        // something to take.
        move("Dog", obj(key).transform().position());
        component_at<PickUp>("Dog").toggle();
        // Without this check a failed pick-up would show up only later, as a lock that does not
        // react.
        ASSERT_TRUE(component_at<PickUp>("Dog").holding());
        move("Dog", {0, 0, 0});
    }
};

// Both keys are used in one scene without a reload, which shows that a refusal leaves the lock
// ready for another try.
TEST_F(DeliveryTriggersTest, WrongKeyIsRefusedThenTheCorrectKeyOpensTheLockAndEndsTheLevel) {
    load_lock();
    carry_into_lock("WrongKey");
    EXPECT_FALSE(active("Zones/Neutral"));
    EXPECT_TRUE(active("Zones/Lose"));
    EXPECT_FALSE(active("Zones/Win"));
    EXPECT_TRUE(active("Fx/Lose"));
    EXPECT_TRUE(component_at<ParticleSystem>("Fx/Lose").is_playing());
    EXPECT_FALSE(obj("WrongKey").active_self());
    EXPECT_FALSE(component_at<PickUp>("Dog").holding())
        << "the vanished key is no longer in its mouth";
    EXPECT_TRUE(component_at<AudioSource>("Sounds/Lose").is_playing());
    EXPECT_TRUE(active("Message"));
    EXPECT_EQ(component_at<Animator>("Message").current_state(), "wrongAnimation");
    EXPECT_TRUE(component_at<TimelinePlayer>("WrongCut").playing());
    // Just past the 2 s delay, with 0.1 s to spare so that frame rounding does not matter.
    seconds(2.1);
    EXPECT_FALSE(active("Message")) << "the message goes 2 s later";
    EXPECT_FALSE(completed()) << "a wrong key does not end the attempt";

    // This relies on the dog's mouth being empty, as checked after the wrong key, because
    // carry_into_lock toggles the pick-up to take the new key.
    carry_into_lock("RightKey");
    // Read right after the key arrives, so the waits below count from that moment.
    const double arrived = time::since_start();
    EXPECT_FALSE(active("Zones/Neutral"));
    EXPECT_TRUE(active("Zones/Win"));
    EXPECT_FALSE(active("Zones/Lose")) << "the failure marker goes again";
    EXPECT_TRUE(active("Fx/Win"));
    EXPECT_TRUE(component_at<AudioSource>("Sounds/Win").is_playing());
    EXPECT_TRUE(active("EndCut"));
    EXPECT_TRUE(component_at<TimelinePlayer>("EndCut").playing());
    EXPECT_TRUE(active("Dog/RightKey")) << "the correct key stays visible";

    // Takes off any time already spent since the arrival. If 0.1 s has passed, this waits 6.3 s
    // and stops at 6.4 s; the next 0.2 s leads to 6.6 s, so the two checks bracket the 6.5 s
    // delay.
    seconds(6.4 - (time::since_start() - arrived));
    EXPECT_FALSE(completed());
    seconds(0.2);
    EXPECT_TRUE(completed()) << "6.5 s after the correct key arrived";
    EXPECT_EQ(errors_mentioning("lockKey"), 0u);
}

// The test never toggles the pick-up itself, so a dog that ends up holding something shows that
// the lock did it. The winning marker appears in both passes, so the key is accepted whether or
// not the button is shown.
TEST_F(DeliveryTriggersTest, LockTogglesThePickUpOnlyWhileThePickButtonIsShown) {
    // The key is pushed in on its own; the dog stands by a bone (pick shown) or by nothing.
    for (bool by_bone : {true, false}) {
        SCOPED_TRACE(by_bone ? "pick shown" : "pick hidden");
        // Loading again in each pass keeps the first pass's opened lock and held item out of the
        // second.
        load_lock("," + loose("Bone", "Untagged", {-20, 0, 30}));
        // The second position is 30 units from the bone, far beyond the reach of 1.5, so the pick
        // button stays hidden.
        move("Dog", by_bone ? Vec3(-20, 0, 30) : Vec3(-20, 0, 60));
        EXPECT_EQ(active("Buttons/Pick"), by_bone);
        move("RightKey", {0, 0, 0});
        EXPECT_EQ(component_at<PickUp>("Dog").holding(), by_bone);
        EXPECT_TRUE(active("Zones/Win"));
    }
}

TEST_F(DeliveryTriggersTest, CagesOfferTheirButtonsSideBySideAndEveryChoiceCompletes) {
    // Announced at the start because the CageX step at the end of the test logs this error.
    expect_error("component Cage, field cageButton[5]");
    // cageNo is the index into the chooser's cageButton list. The boxes are 2 wide and stand 10
    // apart, so the dog is never in two cages at once.
    auto cage = [](const std::string& name, float x, int no) {
        return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) +
               R"(, 0, 0], "components": [
                 {"type": "BoxCollider", "fields": {"size": [2, 2, 2], "is_trigger": true}},
                 {"type": "CageTrigger", "fields": {"cageNo": )" +
               std::to_string(no) + "}}]}";
    };
    load_with(R"({"name": "Chooser", "components": [{"type": "Cage", "fields": {
              "cageList": ["CageA", "CageB"], "cageButton": ["Panel/A", "Panel/B"],
              "cagePanel": "Panel", "blast": "Blast", "parrotSound": "Call"}}]},
            {"name": "Panel", "active": false, "children": [
              {"name": "A", "active": false}, {"name": "B", "active": false}]},
            {"name": "Blast", "active": false},
            {"name": "Cat", "tag": "Animal", "position": [0, 0, 50], "components": [
              {"type": "SphereCollider", "fields": {"radius": 0.3}}]},
            )" +
              sound("Call") + "," + cage("CageA", 0, 0) + "," + cage("CageB", 10, 1) + "," +
              cage("CageX", 20, 5));
    move("Cat", {0, 0, 0});
    EXPECT_FALSE(active("Panel")) << "only the dog opens the choice";

    move("Dog", {0, 0, 0});
    EXPECT_TRUE(active("Panel/A"));
    EXPECT_FALSE(active("Panel/B"));
    EXPECT_TRUE(component_at<AudioSource>("Call").is_playing());
    move("Dog", {10, 0, 0});
    EXPECT_TRUE(active("Panel/A")) << "the first cage's button stays beside the second";
    EXPECT_TRUE(active("Panel/B"));

    component_at<Cage>("Chooser").CloseAllbuttons();
    EXPECT_FALSE(active("Panel/A"));
    EXPECT_FALSE(active("Panel/B"));
    EXPECT_TRUE(active("Panel")) << "closing the buttons leaves the panel";

    // The buttons were closed just above, so one showing after the next move could only have been
    // opened by a cage that still acts as a trigger.
    component_at<Cage>("Chooser").DisableTrigger();
    move("Dog", {0, 0, 0});
    EXPECT_FALSE(active("Panel/A")) << "solid cages offer nothing";
    EXPECT_FALSE(component_at<Collider>("CageB").is_trigger);
    // The dog steps out first, so that no cage becomes a trigger again with the dog already inside
    // it.
    move("Dog", {0, 0, 50});
    component_at<Cage>("Chooser").EnableTrigger();
    EXPECT_TRUE(component_at<Collider>("CageA").is_trigger);

    component_at<Cage>("Chooser").SelectCage();
    EXPECT_FALSE(active("Panel"));
    EXPECT_TRUE(active("Blast"));
    EXPECT_FALSE(completed()) << "completion is a delayed call";
    frames(1);
    EXPECT_TRUE(completed());
    // A second choice is not blocked: it completes the level again, and the count of repeats goes
    // from none to one.
    component_at<Cage>("Chooser").SelectCage();
    frames(1);
    EXPECT_EQ(repeated_completions(), 1u) << "the other cage completes the level as well";

    // A cage numbered past the buttons is a scene fault that changes nothing.
    obj("Panel").set_active(false);
    // CageX carries number 5 while the list has only entries 0 and 1. The panel was hidden
    // beforehand, so its staying hidden shows that the bad index is caught before anything opens.
    move("Dog", {20, 0, 0});
    EXPECT_EQ(errors_mentioning("field cageButton[5]"), 1u);
    EXPECT_FALSE(active("Panel"));
}

// Runs the raven fight in a playing gameplay scene of a chosen level, reusing the sound and loose
// helpers. The tests press the attack button by calling DestroyRaven directly, so a press can also
// be tried while the button is hidden.
class RavenTest : public DeliveryTriggersTest {
  protected:
    // The parrot at the origin with its raven fight, three ravens far off along x, and a
    // camera the fight restarts.
    void load_fight(int level) {
        // The parrot's trigger has radius 1 and the ravens wait at x 20, 25 and 30, so no raven is
        // in reach until a test moves it. The Attack button starts shown.
        pt::testing::GameplayScene scene;
        scene.registering_controller(level)
            .set("Parrot", "position", {0, 0, 0})
            .with("Parrot",
                  R"({"type": "SphereCollider", "fields": {"radius": 1, "is_trigger": true}},
                  {"type": "RavenTrigger", "fields": {"attchButton": "Attack",
                    "blast": "template:Spark", "attackSound": "Hit"}})")
            .with("ParrotCam", R"({"type": "Animator", "fields": {"controller": "KeyText"}})")
            .add(R"({"name": "Attack"}, )" + sound("Hit") + "," +
                 loose("R0", "Enemy", {20, 0, 0}, false) + "," +
                 loose("R1", "Enemy", {25, 0, 0}, false) + "," +
                 loose("R2", "Enemy", {30, 0, 0}, false));
        load_playing(scene);
    }
    // Looks only at the root objects of the active scene, where the spawned copies of the blast
    // template appear, and returns their positions so that a test can check both how many there
    // are and where.
    std::vector<Vec3> sparks() {
        std::vector<Vec3> at;
        for (GameObject* root : engine_.world().active_scene()->roots)
            if (root->name() == "Spark") at.push_back(root->transform().position());
        return at;
    }
    RavenTrigger& fight() { return component_at<RavenTrigger>("Parrot"); }
};

TEST_F(RavenTest, ThreeRavensEndTheLevelAndAPressWithNoRavenInReachDoesNothing) {
    load_fight(0);
    // The button starts shown, so it is hidden here to make its later appearance prove that a
    // raven came into reach.
    obj("Attack").set_active(false);
    fight().DestroyRaven();
    EXPECT_TRUE(active("R0"));
    EXPECT_TRUE(sparks().empty());

    // Half a unit off the parrot is inside its trigger yet not at its centre, so the spark's
    // position below tells the raven's place from the parrot's.
    move("R0", {0.5f, 0, 0});
    EXPECT_TRUE(active("Attack"));
    move("R0", {20, 0, 0});
    EXPECT_FALSE(active("Attack")) << "a raven leaving takes the button away";
    move("R0", {0.5f, 0, 0});
    fight().DestroyRaven();
    EXPECT_FALSE(active("R0"));
    EXPECT_FALSE(active("Attack"));
    EXPECT_TRUE(component_at<AudioSource>("Hit").is_playing());
    EXPECT_THAT(sparks(), ElementsAre(Vec3(0.5f, 0, 0)));
    fight().DestroyRaven();
    EXPECT_EQ(sparks().size(), 1u) << "the burst raven is no longer in reach";

    move("R1", {-0.5f, 0, 0});
    fight().DestroyRaven();
    EXPECT_FALSE(completed()) << "two of three";
    move("R2", {0, 0.5f, 0});
    // The third burst completes the level within the call itself; no frame runs before the check,
    // unlike the delayed completion of the cages.
    fight().DestroyRaven();
    EXPECT_TRUE(completed());
    EXPECT_EQ(repeated_completions(), 0u);
}

TEST_F(RavenTest, ARavenThatFliesOffStaysTheOneTheNextPressBursts) {
    load_fight(0);
    move("R0", {0.5f, 0, 0});
    move("R0", {20, 0, 0});
    ASSERT_FALSE(active("Attack"));
    // Leaving takes only the button away: a press from a hook still finds the raven last in
    // reach, wherever it has flown to.
    fight().DestroyRaven();
    EXPECT_FALSE(active("R0"));
    // The spark appears at x 20, where the raven is at the moment of the press, not at 0.5 where
    // it was last in reach.
    EXPECT_THAT(sparks(), ElementsAre(Vec3(20, 0, 0)));
    fight().DestroyRaven();
    EXPECT_EQ(sparks().size(), 1u) << "a burst raven is let go";
}

TEST_F(RavenTest, OnLevelFourTheAttackButtonGoesAndTheParrotCameraRestartsASecondIn) {
    // Level 3 is the control: the same steps must leave both the button and the camera's state
    // alone.
    for (int level : {4, 3}) {
        SCOPED_TRACE("level " + std::to_string(level));
        load_fight(level);
        // Takes the animator out of Idle, so that finding it in Idle again can only mean a
        // restart.
        component_at<Animator>("ParrotCam").play("wrongAnimation");
        // The checks at 0.9 s and 1.1 s bracket the change, which comes one second in.
        seconds(0.9);
        EXPECT_TRUE(active("Attack"));
        seconds(0.2);
        EXPECT_EQ(active("Attack"), level != 4);
        EXPECT_TRUE(active("ParrotCam"));
        EXPECT_EQ(component_at<Animator>("ParrotCam").current_state(),
                  level == 4 ? "Idle" : "wrongAnimation")
            << "hidden and shown again, the camera starts over";
    }
}

}  // namespace
