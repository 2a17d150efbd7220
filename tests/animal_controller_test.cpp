// The animal controller (pt::AnimalController), stat lists, attack triggers, the respawner and
// the wander behaviour, on small scene files with real colliders.
#include "platform/animal_controller.h"

#include <gmock/gmock.h>

#include <cmath>

#include "platform/animal_stats.h"
#include "platform/animator.h"
#include "platform/attack_trigger.h"
#include "platform/joystick.h"
#include "platform/respawner.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "test_support.h"

using pt::testing::component_at;

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace pt;
using pt::testing::events;

namespace {

// Stands in for a game listener: it only needs to be a live component that owns handlers.
class AnimalListener : public Behaviour {};
OWN_COMPONENT(AnimalListener)

// Moves its object along +X at `speed`, as a navigation agent would.
class AnimalPusher : public Behaviour {
  public:
    // Units per second. A test may change it while the scene runs, as the agent test does when it
    // drops from 5 to 1.
    float speed = 0;
    // Scaling by the frame's time makes the distance independent of the frame rate: speed 5 covers
    // 5 units in one second. The step has no Y part, so any change of height in a test comes from
    // something other than this class.
    void update() override { transform().translate(Vec3(speed * time::delta(), 0, 0)); }
    // Naming the field here lets a scene set it with "fields": {"speed": 5}.
    static void reflect(TypeBuilder<AnimalPusher>& t) { t.field("speed", &AnimalPusher::speed); }
};
OWN_COMPONENT(AnimalPusher)

std::string vec(Vec3 v) {
    // Written as a JSON array. std::to_string gives six decimals, so {0, -0.5, 0} becomes
    // [0.000000, -0.500000, 0.000000] and anything finer is rounded away.
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           "]";
}

// A box of solid ground (or wall) centred at `at`.
std::string block(const std::string& name, Vec3 at, Vec3 size, int layer = 0) {
    // The position is the centre, so the top lies at at.y + size.y / 2: the usual floor, centred
    // at y = -0.5 and 1 high, has its surface at y = 0. The text is one object with no comma
    // around it, so callers put the separators in themselves.
    return R"({"name": ")" + name + R"(", "layer": )" + std::to_string(layer) +
           R"(, "position": )" + vec(at) + R"(, "components": [{"type": "BoxCollider",
             "fields": {"size": )" +
           vec(size) + "}}]}";
}

// A wild animal standing at `at`: a body, a stat list with a health bar, and what else is asked.
std::string wolf(const std::string& name, Vec3 at, const std::string& extra = "") {
    // Layer 9 is what the dog's bite can hit, since its hit_mask of 512 is 1 << 9. `extra` is
    // pasted straight after the last component, so it must begin with a comma. The bar is found by
    // path, which is why the name appears again in front of /Bar.
    return R"({"name": ")" + name + R"(", "layer": 9, "position": )" + vec(at) +
           R"(, "components": [
             {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1, "center": [0, 0.5, 0]}},
             {"type": "AnimalStats", "fields": {"health_bar": ")" +
           name + R"(/Bar"}})" + extra + R"(],
           "children": [{"name": "Bar", "components": [{"type": "Image"}]}]})";
}

// Fixture that builds a scene from JSON text, loads it through the engine and then finds objects
// by their path. The accessors look things up again at each call, so they keep working after a
// test loads another scene, whereas a reference held from before a load belongs to the old one.
class AnimalTest : public pt::testing::EngineTest {
  protected:
    // `objects` is the inside of the JSON list, without the brackets. The scene is loaded in
    // single mode, so a test can call this again for each case and start afresh, and one frame is
    // run before the test looks at anything. A failed ASSERT here leaves this helper and not the
    // calling test.
    void load(const std::string& objects) {
        write_content("scenes/meadow.json", R"({"objects": [)" + objects + "]}");
        engine_.scenes().set_build_list({{"Meadow", "scenes/meadow.json"}});
        // On failure the last log line is shown as the reason; the check for an empty log keeps
        // back() off an empty list.
        ASSERT_NE(engine_.scenes().load_file_now("scenes/meadow.json", LoadMode::single), nullptr)
            << (log::lines().empty() ? "" : log::lines().back().text);
        frames(1);
    }
    // The dog on a wide floor, steered by "Stick" relative to "Cam" (which looks down a little
    // with the given heading), with a bite that lasts half a second.
    void load_dog(const std::string& neighbours, float camera_yaw = 0,
                  const std::string& dog_fields = "") {
        // `neighbours` comes without a leading comma, which is added below when there is something
        // to add, as a stray one would spoil the JSON. `dog_fields` lands right after the attacks
        // list and must bring its own comma. The dog is on layer 8, outside the bite's mask, and
        // the bite starts inactive so that it touches nothing until an attack brings it out.
        load(block("Floor", {0, -0.5f, 0}, {40, 1, 40}) + R"(,
            {"name": "Stick", "components": [{"type": "Joystick"}]},
            {"name": "Cam", "rotation": [20, )" +
             std::to_string(camera_yaw) + R"(, 0]},
            {"name": "Dog", "tag": "Player", "layer": 8, "components": [
              {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1, "center": [0, 0.5, 0]}},
              {"type": "AnimalStats"},
              {"type": "Animator"},
              {"type": "AnimalController", "fields": {"joystick": "Stick", "camera": "Cam",
                 "attacks": [{"hitbox": "Dog/Bite", "duration": 0.5}])" +
             dog_fields + R"(}}],
             "children": [{"name": "Bite", "active": false, "position": [0, 0.5, 0.7], "components": [
               {"type": "SphereCollider", "fields": {"radius": 0.4, "is_trigger": true}},
               {"type": "AttackTrigger", "fields": {"damage": 30, "hit_mask": 512}}]}]})" +
             (neighbours.empty() ? "" : "," + neighbours));
    }
    static GameObject& obj(const std::string& path) { return pt::testing::object_at(path); }
    static Vec3 at(const std::string& path) { return obj(path).transform().position(); }
    AnimalController& dog() { return component_at<AnimalController>("Dog"); }
    Joystick& stick() { return component_at<Joystick>("Stick"); }
    void seconds(double s) { engine_.run_seconds(s); }
    // Returns copies of the texts, so a result kept by a test stays valid after log::clear().
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& line : log::lines())
            if (line.level == log::Level::error) out.push_back(line.text);
        return out;
    }
};

TEST_F(AnimalTest, JoystickMovesTheDogRelativeToTheCameraHeading) {
    struct Case {
        float camera_yaw;
        Vec2 stick;
        Vec3 way;  // the expected direction of travel
    };
    // The stick is turned by the camera's yaw. At yaw 90 the camera looks along +X, so stick up
    // goes to +X and stick left to +Z; at yaw -90 it looks along -X, so pulling back goes to +X.
    // The camera also looks 20 degrees down, and that pitch must neither shorten the move nor push
    // it into the floor.
    const Case cases[] = {
        {0, {0, 1}, {0, 0, 1}},
        {0, {1, 0}, {1, 0, 0}},
        {90, {0, 1}, {1, 0, 0}},
        {90, {-1, 0}, {0, 0, 1}},
        {180, {0, 1}, {0, 0, -1}},
        {-90, {0, -1}, {1, 0, 0}},
        {45, {0, 1}, {0.7071f, 0, 0.7071f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("camera yaw " + std::to_string(c.camera_yaw) + ", stick " +
                     std::to_string(c.stick.x) + "," + std::to_string(c.stick.y));
        // Reloading puts the dog back at the origin, so its position after the run is also the
        // distance and direction it moved.
        load_dog("", c.camera_yaw);
        stick().set_input(c.stick);
        seconds(0.5);
        const Vec3 moved = at("Dog");
        // The tolerance leaves room for getting under way: at the run speed of 6 that the next
        // test expects, half a second is 3 units, give or take 0.15.
        EXPECT_NEAR(glm::length(moved), dog().run_speed * 0.5f, 0.15f) << "a full push runs";
        // The dot product of two unit vectors is the cosine of the angle between them, so 1e-3
        // allows about 2.5 degrees.
        EXPECT_NEAR(glm::dot(glm::normalize(moved), c.way), 1, 1e-3);
        EXPECT_NEAR(moved.y, 0, 1e-3) << "it stays on the floor";
        EXPECT_NEAR(glm::dot(obj("Dog").transform().forward(), c.way), 1, 1e-3)
            << "it turns to face the way it goes";
    }
}

TEST_F(AnimalTest, PushWalksRunsOrDoesNothingAndSprintRuns) {
    struct Case {
        float push;
        bool sprint;
        float speed;
        bool running;
    };
    // Speed goes in steps and not in proportion to the push: 0.05 is too slight to count, 0.5
    // walks at 2, and a full push runs at 6. Sprint lifts the half push to the same 6 as a full
    // one.
    const Case cases[] = {{0.05f, false, 0, false},
                          {0.5f, false, 2, false},
                          {0.5f, true, 6, true},
                          {1.0f, false, 6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("push " + std::to_string(c.push) + (c.sprint ? " sprinting" : ""));
        load_dog("");
        dog().set_sprint(c.sprint);
        stick().set_input({0, c.push});
        seconds(0.3);
        EXPECT_NEAR(dog().velocity().z, c.speed, 1e-3);
        EXPECT_EQ(dog().running(), c.running);
        EXPECT_EQ(component_at<Animator>("Dog").get_bool("Moving"), c.speed > 0);
        EXPECT_EQ(component_at<Animator>("Dog").get_bool("Running"), c.running);
        EXPECT_NEAR(component_at<Animator>("Dog").get_float("Speed"), c.speed, 1e-3);
    }
}

TEST_F(AnimalTest, DogSlidesAlongAWallInsteadOfPassingIt) {
    // A wall across +X at x = 3; the dog pushes forward and to the right.
    load_dog(block("Wall", {3.5f, 1, 0}, {1, 2, 40}));
    // A full push at 45 degrees, since the vector's length is 1. At a run of 6 that is about 4.2
    // units a second on each axis, so the wall is reached in well under a second. Sliding on for
    // the rest of the 2 seconds stays far from the wall's end at z = 20, so the dog cannot simply
    // go round it.
    stick().set_input({0.7071f, 0.7071f});
    seconds(2);
    const Vec3 p = at("Dog");
    // The wall's near face is at 3.5 - 0.5 = 3, and the capsule's radius of 0.4 keeps the dog's
    // centre at 2.6 or less.
    EXPECT_LT(p.x, 3 - 0.4f + 1e-3) << "the wall stops it";
    EXPECT_GT(p.x, 2.4f) << "it went all the way to the wall";
    EXPECT_GT(p.z, 5) << "and slid along it";
    EXPECT_NEAR(p.y, 0, 1e-3);
}

TEST_F(AnimalTest, DogStepsUpKerbsAndLedgesNoHigherThanItsStepButNotWalls) {
    struct Case {
        const char* what;
        float height;  // of the block across its way, 2 units ahead
        bool climbs;
    };
    // The heights 0.28 and 0.45 lie on either side of the step height, so a change to that setting
    // can turn one of these cases round.
    const Case cases[] = {
        {"a kerb", 0.15f, true},
        {"a ledge just under the step height", 0.28f, true},
        {"a ledge above it", 0.45f, false},
        {"a wall", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The block's near face at z = 2, its top at the given height, 10 deep.
        load_dog(block("Block", {0, c.height / 2, 7}, {10, c.height, 10}));
        stick().set_input({0, 0.5f});  // a walk, 2 units a second
        // Unhindered, 2.5 seconds at 2 units a second is 5 units. A climber must pass z = 4.5,
        // which allows a loss of a quarter of a second at the edge; a blocked dog stays at 2 - 0.4
        // = 1.6.
        seconds(2.5);
        const Vec3 p = at("Dog");
        if (c.climbs) {
            EXPECT_GT(p.z, 4.5f) << "it walks on over the top with hardly a pause";
            EXPECT_NEAR(p.y, c.height, 1e-3f) << "standing on it";
            EXPECT_TRUE(dog().grounded());
        } else {
            EXPECT_LT(p.z, 2 - 0.4f + 1e-3f) << "stopped at its face";
            EXPECT_NEAR(p.y, 0, 1e-3f);
        }
    }
}

TEST_F(AnimalTest, JumpPressedJustBeforeLandingOrJustAfterAnEdgeStillJumps) {
    struct Case {
        const char* what;
        bool off_edge;  // walks off a ledge instead of jumping first
        float press;    // seconds before landing (a jump) or after leaving the edge
        bool jumps;
    };
    // Each grace period is tried from inside and from outside. A press 0.1 s before landing is
    // kept until the dog lands and one 0.3 s before has lapsed by then; after an edge, 0.08 s
    // still counts as standing and 0.3 s does not.
    const Case cases[] = {
        {"pressed a moment before landing", false, 0.1f, true},
        {"pressed well before landing", false, 0.3f, false},
        {"pressed just after walking off an edge", true, 0.08f, true},
        {"pressed long after walking off an edge", true, 0.3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.off_edge) {
            // A ledge 3 high ending at x = 1, the dog walking off it along +X.
            load(block("Ledge", {-4, 1.5f, 0}, {10, 3, 10}) + "," +
                 block("Floor", {0, -0.5f, 0}, {40, 1, 40}) + R"(,
                 {"name": "Dog", "position": [0.5, 3, 0], "components": [
                   {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1, "center": [0, 0.5, 0]}},
                   {"type": "Animator"},
                   {"type": "AnimalController", "fields": {"drive": "direction"}}]})");
            ASSERT_TRUE(dog().grounded());
            // The direction stays set until it is changed, so the dog walks on by itself until it
            // leaves the ledge. The press time below is counted from that frame.
            dog().set_move_direction({1, 0, 0});
            while (dog().grounded()) frames(1);
        } else {
            load_dog("");
            dog().jump();
            frames(1);
            // The whole jump: up at sqrt(2 g h), back down after 2 v / g.
            const float air = 2 * std::sqrt(2 * dog().jump_height / dog().gravity);
            // The frame already run is part of the flight, hence the 1/60 taken off; what remains
            // before landing is then c.press. With a height of 1 and a gravity of 20, say, the
            // flight would last 0.632 s, and for a press of 0.1 the wait would be about 0.515 s.
            seconds(air - c.press - 1.0 / 60);
            ASSERT_FALSE(dog().grounded());
        }
        // The first jump has set this trigger. Without the reset the loop below would take it for
        // the second jump.
        component_at<Animator>("Dog").reset_trigger("Jump");
        if (c.off_edge) seconds(c.press);
        dog().jump();
        bool jumped = false;
        // Thirty frames are half a second, longer than the 0.3 s that the earliest press leaves
        // before landing, so a press that was kept has time to show.
        for (int i = 0; i < 30 && !jumped; ++i) {
            frames(1);
            jumped = component_at<Animator>("Dog").trigger_set("Jump");
        }
        EXPECT_EQ(jumped, c.jumps);
    }
}

TEST_F(AnimalTest, StaysOnTheFloorFallsOffItsEdgeAndLandsBelow) {
    // The ledge spans x from -5 to 5 with its top at 0, and the pit carries on from x = 5 to 15
    // with its top at -4.5 + 0.5 = -4.
    load(block("Ledge", {0, -0.5f, 0}, {10, 1, 10}) + "," +
         block("Pit", {10, -4.5f, 0}, {10, 1, 10}) + R"(,
         {"name": "Dog", "position": [3, 0, 0], "components": [
           {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1, "center": [0, 0.5, 0]}},
           {"type": "Animator"},
           {"type": "AnimalController", "fields": {"drive": "direction"}}]})");
    seconds(0.5);
    EXPECT_TRUE(dog().grounded());
    EXPECT_NEAR(at("Dog").y, 0, 1e-3) << "standing, not sinking";

    // Half a push is a walk of 2 units a second: from x = 3 the dog is at 4 after half a second,
    // and near 6.4 after the next 1.2 seconds, over the pit.
    dog().set_move_direction({0.5f, 0, 0});
    seconds(0.5);  // walks 1 unit, still on the ledge
    EXPECT_TRUE(dog().grounded());
    EXPECT_NEAR(at("Dog").y, 0, 1e-3);

    seconds(1.2);  // past the edge at x = 5
    EXPECT_FALSE(dog().grounded());
    EXPECT_LT(at("Dog").y, -0.5f) << "off the edge it falls";
    EXPECT_FALSE(component_at<Animator>("Dog").get_bool("Grounded"));
    EXPECT_LT(dog().velocity().y, 0);

    dog().stop();
    seconds(2);
    EXPECT_TRUE(dog().grounded()) << "it lands on the floor below";
    EXPECT_NEAR(at("Dog").y, -4, 0.02f);
}

TEST_F(AnimalTest, JumpRisesToItsHeightLandsAndIsNotTakenInTheAir) {
    load_dog("");
    seconds(0.2);
    ASSERT_TRUE(dog().grounded());
    dog().jump();
    frames(1);
    EXPECT_FALSE(dog().grounded());
    EXPECT_TRUE(component_at<Animator>("Dog").trigger_set("Jump"));
    // Cleared so that the loop notices a new jump and not the one just made.
    component_at<Animator>("Dog").reset_trigger("Jump");
    float highest = 0;
    bool jumped_again = false;
    // Ninety frames are a second and a half, enough for the flight and for a late jump to show
    // after landing. The press at i = 10 comes too early in the flight to be kept until the
    // landing.
    for (int i = 0; i < 90; ++i) {
        if (i == 10) dog().jump();  // in the air: dropped
        frames(1);
        // The top of the arc may fall between two frames, so the highest point seen is compared
        // with some tolerance.
        highest = std::max(highest, at("Dog").y);
        jumped_again = jumped_again || component_at<Animator>("Dog").trigger_set("Jump");
    }
    EXPECT_NEAR(highest, dog().jump_height, 0.1f);
    EXPECT_FALSE(jumped_again) << "a jump asked for in the air is dropped";
    EXPECT_TRUE(dog().grounded());
    EXPECT_NEAR(at("Dog").y, 0, 1e-3);
}

TEST_F(AnimalTest, SitTogglesAndMovingOrJumpingStandsUp) {
    load_dog("");
    dog().toggle_sit();
    frames(1);
    EXPECT_TRUE(component_at<Animator>("Dog").get_bool("Sitting"));
    // The second toggle is read with no frame in between: sitting() changes at once, while the
    // animator's flag above is read after a frame.
    dog().toggle_sit();
    EXPECT_FALSE(dog().sitting());

    dog().set_sitting(true);
    stick().set_input({0, 1});
    frames(1);
    EXPECT_FALSE(dog().sitting()) << "moving stands it up";
    // The stick is let go first, so that in this second half the jump alone can be what stands the
    // dog up.
    stick().release();
    dog().set_sitting(true);
    dog().jump();
    frames(1);
    EXPECT_FALSE(dog().sitting()) << "so does jumping";
}

TEST_F(AnimalTest, BiteHurtsWhatItTouchesOncePerContactAndReportsTheHit) {
    // A wolf with two colliders right in front of the dog, another one far away.
    load_dog(wolf("Wolf", {0, 0, 1.2f}, R"(, {"type": "SphereCollider", "fields": {
                 "radius": 0.3, "center": [0, 0.8, 0]}})") +
             "," + wolf("Far", {0, 0, 8}));
    std::vector<std::string> hits;
    auto& bite = component_at<AttackTrigger>("Dog/Bite");
    bite.hit.add(component_at<AnimalStats>("Dog").id(), "test", [&](const AnimalHit& h) {
        hits.push_back(h.attacker->name() + " bit " + h.victim->name() + " with " +
                       h.source->name());
    });
    auto& wolf_stats = component_at<AnimalStats>("Wolf");

    dog().attack(0);
    frames(2);
    EXPECT_TRUE(obj("Dog/Bite").active_self()) << "the bite volume is out while it lasts";
    EXPECT_EQ(dog().current_attack(), 0);
    EXPECT_TRUE(component_at<Animator>("Dog").trigger_set("Attack"));
    EXPECT_FLOAT_EQ(wolf_stats.health(), 70) << "two of its colliders, one contact";
    EXPECT_NEAR(component_at<Image>("Wolf/Bar").fill_amount(), 0.7f, 1e-5)
        << "its bar follows health";
    EXPECT_THAT(hits, ElementsAre("Dog bit Wolf with Bite"));
    // The hit is reported at the position of the bite volume itself, not on the wolf's surface.
    EXPECT_NEAR(wolf_stats.last_hit().point.z, at("Dog/Bite").z, 1e-4);

    dog().attack(0);  // a second press while the bite lasts does nothing
    seconds(0.3);
    EXPECT_FLOAT_EQ(wolf_stats.health(), 70) << "staying inside is the same contact";
    // The two waits of 0.3 s add up to more than the bite's 0.5 s: the first ends while it is
    // still out, the second after it is put away.
    seconds(0.3);
    EXPECT_FALSE(obj("Dog/Bite").active_self()) << "put away when the attack is over";
    EXPECT_EQ(dog().current_attack(), -1);

    dog().attack(0);
    frames(2);
    // Bringing the volume out again starts a fresh contact, so another 30 comes off: 70 - 30 = 40.
    EXPECT_FLOAT_EQ(wolf_stats.health(), 40) << "a new bite is a new contact";
    EXPECT_FLOAT_EQ(component_at<AnimalStats>("Far").health(), 100);
    EXPECT_FLOAT_EQ(component_at<AnimalStats>("Dog").health(), 100)
        << "its own bite never hurts it";
}

TEST_F(AnimalTest, DamageDeathAndTheirReportsComeInOrderAndOnlyOnce) {
    load(wolf("Wolf", {0, 0, 0}) + R"(,
         {"name": "Log", "components": [{"type": "Text"}, {"type": "AnimalListener"}]})");
    auto& stats = component_at<AnimalStats>("Wolf");
    // The handlers are registered under the id of a live component in the scene, as a game
    // listener's would be.
    const Id owner = component_at<AnimalListener>("Log").id();
    stats.changed.add(owner, "t", [](const StatChange& c) {
        events().push_back("changed " + std::to_string(static_cast<int>(c.previous)) + ">" +
                           std::to_string(static_cast<int>(c.value)));
    });
    stats.damaged.add(owner, "t", [](const AnimalHit& h) {
        events().push_back("damaged " + std::to_string(static_cast<int>(h.damage)));
    });
    stats.died.add(owner, "t", [](AnimalStats&) { events().push_back("died"); });

    stats.damage(60);
    stats.damage(60);
    stats.damage(60);  // already dead: nothing
    // The first blow takes 100 to 40. The second would give -20 and is held at 0, yet its damage
    // report still carries the full 60. The change is told before the damage, and the death last.
    EXPECT_THAT(events(),
                ElementsAre("changed 100>40", "damaged 60", "changed 40>0", "damaged 60", "died"));
    EXPECT_TRUE(stats.is_dead());
    EXPECT_FLOAT_EQ(component_at<Image>("Wolf/Bar").fill_amount(), 0);

    events().clear();
    stats.restore();
    EXPECT_FALSE(stats.is_dead()) << "health back, alive again";
    stats.set_health(std::nanf(""));
    EXPECT_FLOAT_EQ(stats.health(), 100) << "not a number is ignored";
    // Index 0 has a maximum of 100, so 250 is cut down to it.
    stats.set_value(0, 250);
    EXPECT_FLOAT_EQ(stats.value(0), 100) << "kept at its maximum";
}

TEST_F(AnimalTest, StatIndexOutsideTheListIsASceneFaultAndTheGameGoesOn) {
    // The three faults are announced in the order the steps below cause them: the load, the bite,
    // then the attack button.
    expect_error("component AnimalStats, during creation: field stats: the list has 1 stats");
    expect_error("component AnimalStats, field stats[5]");
    expect_error("component AnimalController, field attacks[3]");
    // The crab's list has a single stat, at index 0, while its health is looked for at index 1.
    // The load still succeeds, and an animal without health does not count as dead.
    load_dog(wolf("Wolf", {0, 0, 1.2f}) + R"(,
        {"name": "Crab", "components": [{"type": "AnimalStats", "fields": {
          "stats": [{"name": "stamina"}]}}]})");
    const auto faults = errors();
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_THAT(faults[0], HasSubstr("object \"Crab\", component AnimalStats"));
    EXPECT_THAT(faults[0], HasSubstr("no health (index 1)"));
    EXPECT_FALSE(component_at<AnimalStats>("Crab").is_dead());

    // Emptied before each step so that the count of one error speaks for that step alone.
    log::clear();
    // Points the bite at a stat the wolf does not have, so the fault arises at the contact and no
    // health is taken.
    component_at<AttackTrigger>("Dog/Bite").stat = 5;
    dog().attack(0);
    frames(2);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_THAT(errors()[0], HasSubstr("Scene fault"));
    EXPECT_THAT(errors()[0], HasSubstr("stats[5]"));
    EXPECT_FLOAT_EQ(component_at<AnimalStats>("Wolf").health(), 100);

    log::clear();
    GameObject& dog_object = obj("Dog");
    // The dog has one attack, index 0. The call is made from the test and not from a component's
    // own callback, so it goes through guarded(), and the fault ends up in the log under the dog's
    // controller.
    engine_.world().guarded(&dog(), "attack button", [&] { dog().attack(3); });
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_THAT(errors()[0], HasSubstr("component AnimalController, field attacks[3]"));
    frames(1);
    EXPECT_TRUE(dog_object.active_in_hierarchy()) << "and the game goes on";
}

TEST_F(AnimalTest, AgentDrivenAnimalIsMeasuredNotMoved) {
    // The bear starts 2 above the floor's surface on purpose: if the controller applied gravity
    // here, it would drop and the height check would fail.
    load(block("Floor", {0, -0.5f, 0}, {40, 1, 40}) + R"(,
         {"name": "Bear", "position": [0, 2, 0], "components": [
           {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1, "center": [0, 0.5, 0]}},
           {"type": "Animator"}, {"type": "AnimalPusher", "fields": {"speed": 5}},
           {"type": "AnimalController", "fields": {"drive": "agent"}}]})");
    seconds(1);
    EXPECT_NEAR(at("Bear").x, 5, 0.1f);
    EXPECT_NEAR(at("Bear").y, 2, 1e-4) << "no gravity: the agent keeps it where it belongs";
    auto& bear = component_at<AnimalController>("Bear");
    EXPECT_NEAR(bear.velocity().x, 5, 1e-3);
    // Halfway between the walk speed of 2 and the run speed of 6 is 4, so 5 counts as a run and
    // the 1 set below as a walk.
    EXPECT_TRUE(bear.running()) << "5 is nearer the run speed than the walk speed";
    EXPECT_NEAR(component_at<Animator>("Bear").get_float("Speed"), 5, 1e-3);
    component_at<AnimalPusher>("Bear").speed = 1;
    frames(2);
    EXPECT_TRUE(bear.moving());
    EXPECT_FALSE(bear.running());
}

// Adds a respawner to the dog's scene, with two code listeners and a scene hook on its reset, to
// check the order in which they are told and that a reset happens once.
class RespawnTest : public AnimalTest {
  protected:
    void load_meadow() {
        // The hook writes "hook" into the text on the same object, which gives the tests a trace
        // of whether and when it ran.
        load_dog(R"({"name": "Game", "components": [
                      {"type": "Respawner", "fields": {"player": "Dog", "respawn_time": 2,
                        "on_reset": [{"target": "Game", "component": "Text",
                                      "operation": "set_text", "arg": "hook"}]}},
                      {"type": "Text"}, {"type": "AnimalListener"}]})");
        Respawner* r = Respawner::instance();
        ASSERT_NE(r, nullptr);
        const Id owner = component_at<AnimalListener>("Game").id();
        // Listeners see the world before the reload takes effect (the quest manager is there).
        r->scene_reset.add(owner, "quest", [](Respawner&) { events().push_back("quest"); });
        r->scene_reset.add(owner, "second", [](Respawner&) { events().push_back("second"); });
    }
};

TEST_F(RespawnTest, DeathResetsTheSceneOnceAfterTheRespawnTimeInGameTime) {
    load_meadow();
    auto& respawner = component_at<Respawner>("Game");
    // A Ref can be asked whether its object still exists. A plain reference could not be used once
    // the reload has destroyed the old dog.
    const Ref<GameObject> old_dog = obj("Dog");
    // 150 is more than the full 100, so this kills. The stat list's own report and the two direct
    // calls below make the three log lines, but one wait is started.
    component_at<AnimalStats>("Dog").damage(150);
    respawner.on_character_dead();  // more reports of the same death
    respawner.on_character_dead();
    EXPECT_EQ(log::count("Called OnCharacter dead"), 3u);
    EXPECT_TRUE(respawner.waiting());
    frames(1);
    EXPECT_TRUE(component_at<Animator>("Dog").get_bool("Dead"));
    stick().set_input({0, 1});
    frames(10);
    EXPECT_NEAR(at("Dog").z, 0, 1e-4) << "a dead dog does not walk";

    time::set_scale(0.5f);
    // The 11 frames run before at full speed are about 0.18 s, so the clock stands near 1.93 of
    // the 2 seconds here. The next 0.6 s adds 0.3 and takes it past.
    seconds(3.5);  // 1.75 s of game time
    EXPECT_TRUE(events().empty()) << "the respawn time is game time";
    seconds(0.6);
    time::set_scale(1);
    EXPECT_THAT(events(), ElementsAre("quest", "second"));
    EXPECT_FALSE(old_dog) << "the old player is gone";
    EXPECT_EQ(component_at<Text>("Game").text, "") << "the hook ran in the old scene, not this one";
    EXPECT_FLOAT_EQ(component_at<AnimalStats>("Dog").health(), 100) << "a fresh dog";
    // Looked up again, because `respawner` above belongs to the scene that has been replaced.
    EXPECT_FALSE(component_at<Respawner>("Game").waiting());
    // Well beyond another 2 seconds, so a second reset left over from the repeated reports would
    // show up here.
    seconds(5);
    EXPECT_THAT(events(), ElementsAre("quest", "second")) << "once per death";
}

TEST_F(RespawnTest, ResetHookRunsAfterTheCodeListenersAndFallingOutOfTheWorldKills) {
    load_meadow();
    // The starting text tells a listener that never ran from one that ran and found the text still
    // empty.
    std::string hook_saw = "not called";
    auto& respawner = component_at<Respawner>("Game");
    respawner.scene_reset.add(component_at<AnimalListener>("Game").id(), "second",
                              [&](Respawner&) { hook_saw = component_at<Text>("Game").text; });
    obj("Dog").transform().set_position({100, 0, 0});  // off the floor, into the void
    // Long enough to fall to the limit, yet the dog must still be the dead one here, so less than
    // the 2 second respawn time may have passed since its death.
    seconds(4.5);
    EXPECT_TRUE(component_at<AnimalStats>("Dog").is_dead()) << "fell below its fall limit";
    EXPECT_EQ(log::count("Called OnCharacter dead"), 1u);
    // Just over the respawn time, so the reset has happened whenever the death came. The new dog
    // starts on the floor and reports no death of its own.
    seconds(2.1);
    EXPECT_EQ(hook_saw, "") << "code listeners first, then the hook";
    EXPECT_EQ(log::count("Called OnCharacter dead"), 1u);
}

TEST_F(AnimalTest, RespawnerNeedsAPlayerInTheSceneWithAStatList) {
    expect_error("field player: \"Pup\" is a template");
    expect_error("field player: \"Rock\" has no AnimalStats to watch");
    expect_error("component Respawner, field player, during activation: required reference");
    write_content("templates/Pup.json",
                  R"({"objects": [{"name": "Pup", "components": [{"type": "AnimalStats"}]}]})");
    // One respawner for each way the player can be wrong: a template, an object without a stat
    // list, and none named. "Rock" comes after the respawner that names it and is still found, so
    // its fault is about the missing stats and not the name.
    load(
        R"({"name": "A", "components": [{"type": "Respawner", "fields": {"player": "template:Pup"}}]},
            {"name": "B", "components": [{"type": "Respawner", "fields": {"player": "Rock"}}]},
            {"name": "C", "components": [{"type": "Respawner"}]},
            {"name": "Rock"})");
    const auto faults = errors();
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_THAT(faults[0], HasSubstr("is a template"));
    EXPECT_THAT(faults[1], HasSubstr("\"Rock\" has no AnimalStats"));
    EXPECT_THAT(faults[2], HasSubstr("field player"));
}

TEST_F(AnimalTest, WanderingAnimalRoamsNearHomeRestsAndStopsWhenDead) {
    // The floor reaches 100 units each way, so the rabbit cannot wander off it. It starts at the
    // origin, which makes the length of its position its distance from home.
    load(block("Floor", {0, -0.5f, 0}, {200, 1, 200}) + "," + wolf("Rabbit", {0, 0, 0}, R"(,
           {"type": "AnimalController", "fields": {"drive": "direction"}},
           {"type": "AnimalWander", "fields": {"radius": 5, "walk_time_min": 1, "walk_time_max": 3,
             "rest_time_min": 0.5, "rest_time_max": 1}})"));
    float farthest = 0, travelled = 0;
    int rested = 0;
    Vec3 last = at("Rabbit");
    // A minute at 60 frames a second, enough for many rounds of at most 3 s walking and 1 s
    // resting.
    for (int i = 0; i < 60 * 60; ++i) {
        frames(1);
        farthest = std::max(farthest, glm::length(at("Rabbit")));
        // Adds up the steps between frames, since the distance from home alone would stay small
        // however much it walked.
        travelled += glm::length(at("Rabbit") - last);
        last = at("Rabbit");
        rested += component_at<AnimalWander>("Rabbit").resting() ? 1 : 0;
    }
    // `rested` counts frames, so 60 is one second of rest in all.
    EXPECT_GT(travelled, 20) << "it roams";
    EXPECT_GT(rested, 60) << "and rests now and then";
    // Past the radius it turns home at once; the turn itself takes a moment.
    EXPECT_LT(farthest, 5 + 1);

    component_at<AnimalStats>("Rabbit").damage(1000);
    frames(1);
    const Vec3 fallen = at("Rabbit");
    // Longer than the longest rest, so an animal that still wandered would have set off again by
    // now.
    seconds(5);
    EXPECT_NEAR(glm::distance(at("Rabbit"), fallen), 0, 1e-4) << "a dead animal lies still";
}

}  // namespace
