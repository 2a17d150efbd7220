// The dog's pick-up (pt::PickUp, pt::Pickable) and particle effects (pt::ParticleSystem), on
// small scene files with real colliders.
#include "platform/pickup.h"

#include <gmock/gmock.h>

#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "test_support.h"

using pt::testing::component_at;

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace pt;
using pt::testing::events;

namespace {

// Notes every enter report of an object tagged "Keys".
class KeyWatch : public Behaviour {
  public:
    // Filters by tag, so other colliders that enter, the dog's own among them (it is tagged
    // "Player"), leave no entry in the events.
    void on_trigger_enter(Collider& other) override {
        if (other.game_object().compare_tag("Keys"))
            events().push_back(game_object().name() + " saw " + other.game_object().name());
    }
};
OWN_COMPONENT(KeyWatch)

class SceneTest : public pt::testing::EngineTest {
  protected:
    // Takes the inside of the "objects" array: JSON objects separated by commas. ASSERT_NE returns
    // from this helper only, so a calling test carries on after a failed load.
    void load(const std::string& objects) {
        write_content("scenes/s.json", R"({"objects": [)" + objects + "]}");
        ASSERT_NE(engine_.scenes().load_file_now("scenes/s.json", LoadMode::single), nullptr)
            << (log::lines().empty() ? "" : log::lines().back().text);
        // The tests look at buttons and playing effects straight after loading, so one frame runs
        // first.
        frames(1);
    }
    static GameObject& obj(const std::string& path) { return pt::testing::object_at(path); }
    static bool active(const std::string& path) { return obj(path).active_in_hierarchy(); }
    // Sets the position and then runs two frames, so button states and trigger reports read
    // afterwards belong to the new place.
    void move(const std::string& path, Vec3 to) {
        obj(path).transform().set_position(to);
        frames(2);
    }
};

class PickUpTest : public SceneTest {
  protected:
    // Builds one scene object with a small sphere collider. With `pickable` false it has the
    // collider but no Pickable, which makes it something the dog must ignore.
    static std::string item(const std::string& name, Vec3 at, bool pickable = true,
                            const std::string& tag = "Untagged") {
        // Name and tag are pasted in unescaped, so they must not contain quotes. std::to_string
        // writes plain decimals, 1.2f becoming "1.200000", which JSON accepts.
        return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [)" +
               std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z) +
               R"(], "components": [{"type": "SphereCollider", "fields": {"radius": 0.2}})" +
               (pickable ? R"(, {"type": "Pickable"})" : "") + "]}";
    }
    // The dog at the origin facing +X, with a mouth, both buttons and the given neighbours.
    void load_dog(const std::string& neighbours) {
        // The neighbours follow a comma, so at least one object must be given. Both buttons start
        // inactive, so one found active was switched on during play. The quarter turn puts the
        // mouth's local (0, 0.5, 0.6) at (0.6, 0.5, 0) in the world.
        load(R"({"name": "Dog", "tag": "Player", "rotation": [0, 90, 0], "components": [
                  {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1}},
                  {"type": "PickUp", "fields": {"hold_point": "Dog/Mouth", "reach": 1.5,
                    "drop_distance": 1, "pick_button": "Hud/Pick", "drop_button": "Hud/Drop",
                    "on_pick_up": [{"target": "Hud/Status", "component": "Text",
                                    "operation": "set_text", "arg": "picked"}],
                    "on_drop": [{"target": "Hud/Status", "component": "Text",
                                 "operation": "set_text", "arg": "dropped"}]}}],
                "children": [{"name": "Mouth", "position": [0, 0.5, 0.6]}]},
              {"name": "Hud", "children": [{"name": "Pick", "active": false},
                {"name": "Drop", "active": false},
                {"name": "Status", "components": [{"type": "Text"}]}]},
              )" +
             neighbours);
    }
    PickUp& dog() { return component_at<PickUp>("Dog"); }
};

TEST_F(PickUpTest, PicksTheNearestPickableInReachCarriesItAndPutsItDownInFront) {
    // Distances from the dog are 0.3 for Plain, 0.8 for Near, 1.2 for Far and 3 for Outside,
    // against a reach of 1.5. Far is listed before Near, so taking the first one in the scene
    // would fail.
    load_dog(R"({"name": "Shelf", "children": [)" + item("Far", {0, 0, 1.2f}) + "," +
             item("Near", {0.8f, 0, 0}) + "]}," + item("Plain", {0.3f, 0, 0}, false) + "," +
             item("Outside", {0, 0, 3}));
    EXPECT_TRUE(active("Hud/Pick"));
    EXPECT_FALSE(active("Hud/Drop"));

    dog().toggle();
    ASSERT_NE(dog().held(), nullptr);
    // The path also shows that the item was moved under the mouth while held.
    EXPECT_EQ(dog().held()->path(), "Dog/Mouth/Near") << "nearest first; unmarked ones never";
    EXPECT_EQ(component_at<Text>("Hud/Status").text, "picked");
    EXPECT_FALSE(active("Hud/Pick")) << "nothing more while the mouth is full";
    EXPECT_TRUE(active("Hud/Drop"));

    move("Dog", {10, 0, 0});
    EXPECT_NEAR(glm::distance(obj("Dog/Mouth/Near").transform().position(),
                              obj("Dog/Mouth").transform().position()),
                0, 1e-5)
        << "it travels in the mouth";

    // The same call that picked up now puts down, because the mouth is full.
    dog().toggle();
    EXPECT_FALSE(dog().holding());
    EXPECT_EQ(component_at<Text>("Hud/Status").text, "dropped");
    // Finding it under Shelf shows that it went back to its old parent, while its world position
    // is the new one: 10 for the dog plus a drop_distance of 1.
    const Vec3 at = obj("Shelf/Near").transform().position();
    EXPECT_NEAR(at.x, 11, 1e-4) << "drop_distance in front of the dog";
    EXPECT_NEAR(at.z, 0, 1e-4);
    EXPECT_TRUE(active("Hud/Pick")) << "what was just put down is in reach again";
    EXPECT_FALSE(active("Hud/Drop"));

    // Near stays at x = 11, now 21 away, and the other items are still around the origin, so
    // nothing is within 1.5.
    move("Dog", {-10, 0, 0});
    EXPECT_FALSE(active("Hud/Pick"));
    dog().toggle();
    EXPECT_FALSE(dog().holding()) << "with nothing in reach a press does nothing";
    // A successful pick would have changed the text to "picked".
    EXPECT_EQ(component_at<Text>("Hud/Status").text, "dropped");
}

TEST_F(PickUpTest, CarriedObjectStillEntersTriggerVolumes) {
    // The lock is one unit wide around x = 20, so it spans 19.5 to 20.5, far from where the key is
    // picked up.
    load_dog(item("Key", {0.5f, 0, 0}, true, "Keys") + R"(,
        {"name": "Lock", "position": [20, 0, 0], "components": [
          {"type": "BoxCollider", "fields": {"size": [1, 4, 1], "is_trigger": true}},
          {"type": "KeyWatch"}]})");
    dog().toggle();
    // With the mouth 0.6 ahead of the dog, 19.4 puts the key at x = 20, the middle of the lock.
    move("Dog", {19.4f, 0, 0});  // the mouth reaches into the lock, the dog stays outside
    // The match is exact, so a second report of the same entry would fail too.
    EXPECT_THAT(events(), ElementsAre("Lock saw Key"));
}

TEST_F(PickUpTest, HiddenOrDestroyedLoadIsLetGoAtTheNextFrame) {
    // Both lie 0.5 from the dog's origin, Cookie in front of it and Bone behind. The steps below
    // rely on Cookie being taken first.
    load_dog(item("Cookie", {0.5f, 0, 0}) + "," + item("Bone", {-0.5f, 0, 0}));
    dog().toggle();
    ASSERT_EQ(dog().held()->name(), "Cookie");
    dog().held()->set_active(false);  // delivered: the game hides it
    frames(1);
    EXPECT_FALSE(dog().holding());
    EXPECT_FALSE(active("Hud/Drop"));
    EXPECT_TRUE(active("Hud/Pick")) << "the bone is still in reach";
    // Cookie was a top-level object, so its old parent is none.
    EXPECT_EQ(obj("Cookie").transform().parent(), nullptr) << "back where it came from";

    dog().toggle();
    ASSERT_EQ(dog().held()->name(), "Bone");
    // Cookie is already hidden, so once Bone is destroyed nothing is left to pick and both buttons
    // must be off.
    destroy(*dog().held());
    frames(2);
    EXPECT_FALSE(dog().holding());
    EXPECT_FALSE(active("Hud/Drop"));
    EXPECT_FALSE(active("Hud/Pick"));
}

TEST_F(PickUpTest, PickableMayKeepItsVolumeOnAChildAndASwitchedOffDogShowsNoButtons) {
    // Pickable sits on Crate, which has no collider of its own; only the child Box can be found by
    // its volume. What is held must still be Crate, so that the whole object travels.
    load_dog(R"({"name": "Crate", "position": [0.9, 0, 0], "components": [{"type": "Pickable"}],
                 "children": [{"name": "Box", "components": [
                   {"type": "BoxCollider", "fields": {"size": [0.4, 0.4, 0.4]}}]}]})");
    dog().toggle();
    ASSERT_NE(dog().held(), nullptr);
    EXPECT_EQ(dog().held()->name(), "Crate");
    EXPECT_TRUE(active("Hud/Drop"));
    obj("Dog").set_active(false);
    // No frame runs between switching the dog off and these checks, so the buttons must go off
    // with the call itself.
    EXPECT_FALSE(active("Hud/Drop"));
    EXPECT_FALSE(active("Hud/Pick"));
    obj("Dog").set_active(true);
    frames(1);
    EXPECT_TRUE(active("Hud/Drop")) << "still holding when it comes back";
}

class ParticlesTest : public SceneTest {};

TEST_F(ParticlesTest, PlaysForItsDurationInGameTimeLoopsStopsAndClears) {
    // Once has to be started by hand, Looping leaves play_on_awake at its default, and Shown
    // starts inactive so that activating it can be seen to start it.
    load(R"({"name": "Once", "components": [{"type": "ParticleSystem",
              "fields": {"duration": 0.5, "play_on_awake": false}}]},
            {"name": "Looping", "components": [{"type": "ParticleSystem",
              "fields": {"duration": 0.5, "loop": true}}]},
            {"name": "Shown", "active": false, "components": [{"type": "ParticleSystem"}]})");
    ParticleSystem& once = component_at<ParticleSystem>("Once");
    ParticleSystem& looping = component_at<ParticleSystem>("Looping");
    EXPECT_FALSE(once.is_playing());
    EXPECT_TRUE(looping.is_playing()) << "plays on awake unless told otherwise";
    obj("Shown").set_active(true);
    EXPECT_TRUE(component_at<ParticleSystem>("Shown").is_playing()) << "showing an effect plays it";

    once.play();
    // 0.45 is just short of the 0.5 duration; the further 0.1 below brings the total to 0.55, just
    // past it.
    engine_.run_seconds(0.45);
    EXPECT_TRUE(once.is_playing());
    EXPECT_EQ(once.particle_count(), 1);
    engine_.run_seconds(0.1);
    EXPECT_FALSE(once.is_playing());
    EXPECT_EQ(once.particle_count(), 0) << "a particle lives for the duration";
    EXPECT_TRUE(looping.is_playing());

    // Ten seconds at a scale of 0.01 are 0.1 of game time, well under the 0.5 duration. Measured
    // in unscaled time the effect would have ended long before.
    time::set_scale(0.01f);
    once.play();
    engine_.run_seconds(10);
    EXPECT_TRUE(once.is_playing()) << "the duration is game time";
    time::set_scale(1);

    looping.stop();
    EXPECT_FALSE(looping.is_playing());
    once.clear();
    EXPECT_EQ(once.particle_count(), 0);
    EXPECT_TRUE(once.is_playing()) << "clearing does not stop it";
    // Once is still playing here, so it is the deactivation that stops it.
    obj("Once").set_active(false);
    EXPECT_FALSE(once.is_playing());
}

TEST_F(ParticlesTest, CollidingParticlesReportTheSolidObjectTheyHitOnTheirLayers) {
    // Turned to face +X, the gun fires through Mist (a trigger) and Ghost (layer 3, which the mask
    // of 1 leaves out) before it reaches Wall, whose near face is at x = 5.5.
    load(R"({"name": "Gun", "rotation": [0, 90, 0], "components": [{"type": "ParticleSystem",
              "fields": {"duration": 2, "play_on_awake": false, "speed": 20,
                         "collision": true, "collision_mask": 1}}]},
            {"name": "Mist", "position": [2, 0, 0], "components": [
              {"type": "BoxCollider", "fields": {"size": [1, 3, 3], "is_trigger": true}}]},
            {"name": "Ghost", "layer": 3, "position": [4, 0, 0], "components": [
              {"type": "BoxCollider", "fields": {"size": [1, 3, 3]}}]},
            {"name": "Wall", "position": [6, 0, 0], "components": [
              {"type": "BoxCollider", "fields": {"size": [1, 3, 3]}}]})");
    ParticleSystem& gun = component_at<ParticleSystem>("Gun");
    std::vector<std::string> hits;
    // The handler's owner must be a live component: the gun itself stands in for one.
    gun.particle_collision.add(
        gun.id(), "test", [&](const ParticleCollision& c) { hits.push_back(c.other->name()); });
    gun.play();
    // At speed 20 a particle needs about 0.275 seconds to reach the wall. The 2 second duration is
    // far from over at 0.5, so a count of zero cannot come from old age.
    engine_.run_seconds(0.5);
    EXPECT_THAT(hits, ElementsAre("Wall")) << "triggers and other layers are passed through";
    EXPECT_EQ(gun.particle_count(), 0) << "the particle ends where it hit";
}

}  // namespace
