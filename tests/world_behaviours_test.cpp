// The small behaviours of the town: markers and food that vanish when the dog touches them,
// props that spin in real or game time, the blast effect, the switches for a selection screen,
// an animation controller, the free-look rig and the light probes, and the trigger volumes
// that stream city sections in and out.
#include <gtest/gtest.h>

#include <string>

#include "game/world/Rotate.h"
#include "level_flow/play/LevelManager.h"
#include "level_flow/world/LoadScene.h"
#include "level_flow/world/changeController.h"
#include "platform/animator.h"
#include "platform/camera_rig.h"
#include "platform/light_probes.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "test_support.h"

using namespace pt;

namespace {

// Notes when its object first touched a trigger, in game time.
class WorldTestToucher : public Behaviour {
  public:
    // Negative means not touched yet. The first touch is kept and later ones are ignored, so
    // delays are measured from the moment the vanishing thing was first met.
    double touched_at = -1;
    void on_trigger_enter(Collider&) override {
        if (touched_at < 0) touched_at = time::since_start();
    }
};
OWN_COMPONENT(WorldTestToucher)

class WorldBehavioursTest : public pt::testing::EngineTest {
  protected:
    // The same file is rewritten for each load, so the scene is called "town" whatever it holds.
    // The ASSERT ends this helper but not the calling test, which goes on after a failed load.
    void load(const std::string& objects, LoadMode mode = LoadMode::additive) {
        write_content("scenes/town.json", R"({"objects": [)" + objects + "]}");
        ASSERT_NE(engine_.scenes().load_file_now("scenes/town.json", mode), nullptr);
    }
    // The components argument is appended after two existing entries, so a non-empty one must
    // begin with a comma. The collider is not marked as a trigger; the thing or volume it meets
    // carries that flag.
    static std::string collider_object(const std::string& name, const std::string& tag, int x,
                                       const std::string& components = "") {
        return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [)" +
               std::to_string(x) +
               R"(, 0, 0], "components": [{"type": "BoxCollider"}, {"type": "WorldTestToucher"})" +
               components + "]}";
    }
    // The path must name an existing object, since the lookup result is dereferenced directly.
    Transform& t(const std::string& path) { return find_object(path)->transform(); }
    bool has_errors() const {
        for (const auto& line : log::lines())
            if (line.level == log::Level::error) return true;
        return false;
    }
};

TEST_F(WorldBehavioursTest, ThingsTheDogTouchesVanishAfterTheirDelayAndOthersDoNot) {
    struct Case {
        const char* component;
        double delay;
    };
    const Case cases[] = {
        {R"({"type": "path"})", 0.2},
        {R"({"type": "Disable", "fields": {"isFood": true}})", 4},
        {R"({"type": "Disable", "fields": {"isFood": false}})", 3},
        {R"({"type": "diableOnCliision"})", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        load(R"({"name": "Thing", "components": [
                 {"type": "BoxCollider", "fields": {"is_trigger": true}}, )" +
                 std::string(c.component) + "]}, " + collider_object("Dog", "Player", 10) + ", " +
                 collider_object("Cat", "Animal", -10),
             LoadMode::single);
        Ref<GameObject> thing(find_object("Thing"));

        // The cat overlaps the thing for 5 seconds, longer than the longest delay of 4, so a
        // component that ignored the tag would have removed it by the check below.
        t("Cat").set_position(Vec3(0, 0, 0));
        engine_.run_seconds(5);
        ASSERT_TRUE(thing) << "only the dog sets it off";

        t("Dog").set_position(Vec3(0, 0, 0));
        // Runs frame by frame to catch the moment the thing goes. The limit of 100 seconds of game
        // time ends the loop if it stays.
        auto* dog = find_object("Dog")->get_component<WorldTestToucher>();
        while (thing && time::since_start() < 100) frames(1);
        ASSERT_GE(dog->touched_at, 0);
        const double lasted = time::since_start() - dog->touched_at;
        EXPECT_GE(lasted, c.delay - 1e-6);
        // Removal happens on a frame boundary, so one frame of 1/60 s is allowed on top: a delay
        // of 3 may last from 3 to about 3.017 seconds. The tiny extra term absorbs rounding.
        EXPECT_LE(lasted, c.delay + 1.0 / 60 + 1e-6);
    }
}

TEST_F(WorldBehavioursTest, MarkerSpawnsItsBlastWhereItStoodWithoutTurningIt) {
    // The template is turned 30 degrees and the marker 45, so a blast with no rotation at all
    // shows that neither angle was used.
    write_content("templates/Blast.json",
                  R"({"objects": [{"name": "Blast", "rotation": [0, 30, 0]}]})");
    load(R"({"name": "Marker", "position": [2, 0, 0.5], "rotation": [0, 45, 0], "components": [
              {"type": "BoxCollider", "fields": {"is_trigger": true}},
              {"type": "path", "fields": {"blast": "template:Blast"}}]}, )" +
         collider_object("Dog", "Player", 2));
    // Looks at 0.1 s, before the marker's 0.2 s delay has run out; the later check at 0.3 s falls
    // after it.
    engine_.run_seconds(0.1);
    GameObject* blast = find_object("Blast");
    ASSERT_NE(blast, nullptr);
    EXPECT_NEAR(glm::distance(blast->transform().position(), Vec3(2, 0, 0.5f)), 0, 1e-5f);
    // A quaternion and its negative describe the same rotation, hence the absolute value. A dot
    // product of 1 with the identity means unturned.
    EXPECT_NEAR(std::abs(glm::dot(blast->transform().rotation(), Quat(1, 0, 0, 0))), 1, 1e-6f);
    engine_.run_seconds(0.2);
    EXPECT_EQ(find_object("Marker"), nullptr);
    EXPECT_NE(find_object("Blast"), nullptr) << "the effect outlives the marker";
}

TEST_F(WorldBehavioursTest, SelfDestroyCountsFromTheFirstFrame) {
    load(R"({"name": "Spent", "components": [{"type": "SeldDestroy", "fields": {"delay": 1.5}}]})");
    // The two checks bracket the delay of 1.5: still there at 1.45 s, gone at 1.55 s.
    engine_.run_seconds(1.45);
    EXPECT_NE(find_object("Spent"), nullptr);
    engine_.run_seconds(0.1);
    EXPECT_EQ(find_object("Spent"), nullptr);
}

TEST_F(WorldBehavioursTest, RotateSpinsInRealTimeWhilePausedButRotatorAlmostStops) {
    load(
        R"({"name": "Fan", "components": [{"type": "Rotate", "fields": {"rot": [0, 1, 0], "speed": 90}}]},
            {"name": "Sign", "components": [{"type": "Rotator", "fields": {"speed": 90}}]},
            {"name": "Wheel", "rotation": [0, 90, 0],
             "components": [{"type": "Rotate", "fields": {"rot": [1, 0, 0], "speed": 45}}]})");
    // One real second now holds 0.001 s of game time. Rotate still turns the fan by the full 90
    // degrees, while Rotator manages 90 times 0.001, which is 0.09 degrees.
    time::set_scale(0.001f);  // the quest pause
    engine_.run_seconds(1);
    EXPECT_NEAR(t("Fan").local_euler_angles().y, 90, 0.05f);
    EXPECT_NEAR(t("Sign").local_euler_angles().y, 0.09f, 0.005f);
    // About the object's own axes: a wheel turned to face +X rolls about its own X.
    const Vec3 up = t("Wheel").rotation() * Vec3(0, 1, 0);
    // A roll of 45 degrees about the wheel's own X tips its up vector towards world +X, giving
    // about 0.707 in both x and y. Turning about the world's X axis instead would leave up.x at 0.
    EXPECT_NEAR(up.y, std::cos(glm::radians(45.0f)), 1e-3f);
    EXPECT_NEAR(up.x, std::sin(glm::radians(45.0f)), 1e-3f);

    // Had the fan kept turning, the next second would bring it to 180 degrees.
    find_object("Fan")->get_component<Rotate>()->StopRotation();
    engine_.run_seconds(1);
    EXPECT_NEAR(t("Fan").local_euler_angles().y, 90, 0.05f) << "stopped for good";
}

TEST_F(WorldBehavioursTest, SelectionScreenShowsItsGunsAndDrawsItsCanvasOverEverything) {
    load(R"({"name": "Screen", "active": false, "components": [{"type": "ActivationToggle",
               "fields": {"Guns": "Guns", "canvas": "Canvas", "SelectionCamera": "SelectionCam"}}]},
            {"name": "Guns", "active": false},
            {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"render_mode": "camera"}}]},
            {"name": "SelectionCam", "components": [{"type": "Camera"}]})");
    auto* canvas = find_object("Canvas")->get_component<Canvas>();
    // The screen is loaded inactive so that this call is its first activation, with the guns still
    // hidden and the canvas still in camera mode.
    find_object("Screen")->set_active(true);
    EXPECT_TRUE(find_object("Guns")->active_self());
    EXPECT_EQ(canvas->render_mode, RenderMode::overlay);
    EXPECT_EQ(canvas->camera.get(), find_object("SelectionCam"));

    // Put back to camera mode by hand. Otherwise the overlay left over from the activation would
    // pass the last check even if deactivation did not set it.
    canvas->render_mode = RenderMode::camera;
    find_object("Screen")->set_active(false);
    EXPECT_FALSE(find_object("Guns")->active_self());
    EXPECT_EQ(canvas->render_mode, RenderMode::overlay);
}

TEST_F(WorldBehavioursTest, AerialExplosionReplaysTheEffectsItHasAndGoesAfterFourSeconds) {
    struct Case {
        bool explode, sparks;
    };
    for (const Case c : {Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(c.explode ? "both effects" : "sparks only");
        std::string fields = R"("SparkTrailsParticles": "Sparks")";
        // In the second case the field stays unset, so the component has to cope with a missing
        // effect. The Video object is still in the scene and must stay silent.
        if (c.explode) fields += R"(, "ExplodeVideoParticles": "Video")";
        // A duration of 10 outlasts the four seconds, so the blast does not go because its effects
        // ended. With play_on_awake off, an effect plays only when told to.
        const char* effect =
            R"({"type": "ParticleSystem", "fields": {"duration": 10, "play_on_awake": false}})";
        load(R"({"name": "Blast", "active": false, "components": [{"type": "AerialExplosion",
                   "fields": {)" +
                 fields + R"(}}]}, {"name": "Video", "components": [)" + effect +
                 R"(]}, {"name": "Sparks", "components": [)" + effect + "]}",
             LoadMode::single);
        auto* video = find_object("Video")->get_component<ParticleSystem>();
        auto* sparks = find_object("Sparks")->get_component<ParticleSystem>();
        sparks->play();
        sparks->play();  // leftovers of an earlier blast
        find_object("Blast")->set_active(true);
        EXPECT_TRUE(sparks->is_playing());
        EXPECT_EQ(sparks->particle_count(), 1) << "cleared, then played afresh";
        EXPECT_EQ(video->is_playing(), c.explode);
        // The checks at 3.95 s and 4.05 s bracket the four-second lifetime.
        engine_.run_seconds(3.95);
        EXPECT_NE(find_object("Blast"), nullptr);
        engine_.run_seconds(0.1);
        EXPECT_EQ(find_object("Blast"), nullptr);
    }
}

TEST_F(WorldBehavioursTest, ChangeControllerSwapsTheMachineAndStartsItInItsDefaultState) {
    write_content("assets/motion.json", R"({"controllers": [
        {"name": "puppy", "states": ["Idle", "Walk"]}, {"name": "grown", "states": ["Sit", "Beg"]}]})");
    load(R"({"name": "Dog", "components": [{"type": "Animator", "fields": {"controller": "puppy"}},
              {"type": "changeController", "fields": {"controler": "grown"}}]})");
    auto* animator = find_object("Dog")->get_component<Animator>();
    // "Walk" exists only in the puppy controller, so after the swap the animator cannot keep its
    // state and must fall back to "Sit", the first state listed for the grown one.
    animator->play("Walk");
    find_object("Dog")->get_component<changeController>()->ChnageController();
    ASSERT_NE(animator->controller, nullptr);
    EXPECT_EQ(animator->controller->name(), "grown");
    EXPECT_EQ(animator->current_state(), "Sit");
}

TEST_F(WorldBehavioursTest, FreeLookRigStartsRecentringOneSecondAfterItIsShown) {
    load(R"({"name": "DogCam", "active": false,
             "components": [{"type": "FreeLookRig"}, {"type": "freelookSetting"}]})");
    auto* rig = find_object("DogCam")->get_component<FreeLookRig>();
    // The second is counted from this activation, as the rig was loaded inactive. The checks fall
    // at 0.95 s and 1.05 s.
    find_object("DogCam")->set_active(true);
    engine_.run_seconds(0.95);
    EXPECT_FALSE(rig->recentering);
    engine_.run_seconds(0.1);
    EXPECT_TRUE(rig->recentering);
}

TEST_F(WorldBehavioursTest, LightProbesAreRebuiltEachTimeTheLightControllerIsShown) {
    load(
        R"({"name": "SectionLights", "active": false, "components": [{"type": "lightcontroller"}]})");
    // The counter is compared with its starting value, so earlier rebuilds do not matter. Ending
    // at exactly two more also shows that hiding the controller adds none.
    const std::uint64_t before = render::light_probe_rebuilds();
    GameObject* lights = find_object("SectionLights");
    lights->set_active(true);
    EXPECT_EQ(render::light_probe_rebuilds(), before + 1);
    lights->set_active(false);
    lights->set_active(true);
    EXPECT_EQ(render::light_probe_rebuilds(), before + 2);
}

// Streaming volumes: a section scene in the build list, a volume, the dog and the parrot.
class StreamingVolumeTest : public WorldBehavioursTest {
  protected:
    // The build list and the level manager are set up before the town loads, so both are in place
    // when the volume first sees a touch. The volume is 4 wide around x 0, reaching from -2 to 2,
    // so the dog at 20 and the parrot at -20 start well outside.
    void SetUp() override {
        write_content("scenes/section.json", R"({"objects": [{"name": "Bakery"}]})");
        engine_.scenes().set_build_list({{"Section", "scenes/section.json"}});
        GameObject& holder = object("Switchboard", nullptr, false);
        LevelManager::instance = holder.add_component<LevelManager>();
        load(R"({"name": "Volume", "components": [
                   {"type": "BoxCollider", "fields": {"is_trigger": true, "size": [4, 4, 4]}},
                   {"type": "LoadScene", "fields": {"sceneName": "Section"}}]}, )" +
             collider_object("Dog", "Player", 20) + ", " + collider_object("Parrot", "Car", -20));
        volume = find_object("Volume")->get_component<LoadScene>();
    }

    // Counts live scenes rather than asking the volume, so a doubled load or a section left behind
    // shows up even when isLoaded looks right.
    int copies() {
        int n = 0;
        for (const auto& s : engine_.world().scenes())
            if (s->live && s->name == "Section") ++n;
        return n;
    }
    void move(const char* who, float x) {
        t(who).set_position(Vec3(x, 0, 0));
        frames(6);  // the trigger report and a whole asynchronous load or unload
    }
    void parrot_in_control(bool on) { LevelManager::instance->parrotActiveFlag = on; }

    LoadScene* volume = nullptr;
};

TEST_F(StreamingVolumeTest, SectionLoadsOnceForTheDogAndTheParrotAndGoesWhenTheDogLeaves) {
    parrot_in_control(true);
    // Sets the position directly instead of calling move(), whose six frames would hide the state
    // in between: after two frames the section is wanted but not there, and after four more it is.
    t("Dog").set_position(Vec3(0, 0, 0));
    frames(2);
    EXPECT_TRUE(volume->isLoaded) << "wanted at once, before the load has finished";
    EXPECT_EQ(copies(), 0);
    frames(4);
    EXPECT_EQ(copies(), 1);

    move("Parrot", 0);
    EXPECT_EQ(copies(), 1) << "entered twice, loaded once";
    move("Dog", 20);
    EXPECT_EQ(copies(), 0) << "the dog leaving unloads it though the parrot is still inside";
    EXPECT_FALSE(volume->isLoaded);
    move("Parrot", -20);
    EXPECT_EQ(copies(), 0);
    EXPECT_FALSE(has_errors()) << "left twice, unloaded once";
}

TEST_F(StreamingVolumeTest, TheParrotStreamsOnlyWhileItIsTheActorInControl) {
    parrot_in_control(false);
    move("Parrot", 0);
    EXPECT_EQ(copies(), 0);
    // Takes the parrot out again so that the next move is a fresh entry, since the trigger reports
    // entering and not merely being inside.
    move("Parrot", -20);

    parrot_in_control(true);
    move("Parrot", 0);
    EXPECT_EQ(copies(), 1);
    // Control is lost while the parrot is inside, so its exit is ignored and the section stays
    // loaded for the steps below.
    parrot_in_control(false);
    move("Parrot", -20);
    EXPECT_EQ(copies(), 1) << "its leaving counts only while it is in control";

    // The section is still loaded at this point. The dog's entry must therefore add no second
    // copy, and its exit must unload the one left by the parrot.
    LevelManager::instance = nullptr;
    move("Parrot", 0);
    move("Dog", 0);
    move("Dog", 20);
    EXPECT_EQ(copies(), 0) << "without a level manager only the dog counts";
}

TEST_F(StreamingVolumeTest, LeavingBeforeTheLoadHasFinishedLeavesNoSectionBehind) {
    // Called directly rather than through the trigger, because both requests have to fall within
    // one frame, before the load can finish.
    volume->Load_Scene();
    volume->UnLoad_Scene();  // within the same frame: the load is still being read
    frames(10);
    EXPECT_EQ(copies(), 0);
    EXPECT_FALSE(has_errors());

    volume->Load_Scene();
    volume->UnLoad_Scene();
    // The last request decides: after load, unload, load the section is wanted, and the unload in
    // between must neither remove it nor cause a second copy.
    volume->Load_Scene();
    frames(10);
    EXPECT_EQ(copies(), 1) << "wanted in the end: exactly one copy";
    volume->Load_Scene();
    frames(10);
    EXPECT_EQ(copies(), 1);
}

TEST_F(StreamingVolumeTest, ASectionThatIsNotInTheBuildListIsReportedWithTheVolume) {
    // Both errors are announced before the dog moves, since entering the volume is what logs them.
    expect_error("Scene \"Nowhere\" is not in the build list");
    expect_error(
        "LoadScene on \"Volume\" in scene \"town\": field sceneName: section \"Nowhere\" did not "
        "load");
    // Changed after the scene was loaded, which works because the volume looks the name up when it
    // is entered.
    volume->sceneName = "Nowhere";
    move("Dog", 0);
    bool named = false;
    // All three words must stand in the same line, so that one message is enough to find the
    // volume, the field and the wrong name.
    for (const auto& line : log::lines())
        named = named || (line.text.find("\"Volume\"") != std::string::npos &&
                          line.text.find("sceneName") != std::string::npos &&
                          line.text.find("Nowhere") != std::string::npos);
    EXPECT_TRUE(named);
    EXPECT_FALSE(volume->isLoaded);
    // Drops the errors expected above, so that the final check sees only what the dog's leaving
    // logs.
    log::clear();
    move("Dog", 20);
    EXPECT_FALSE(has_errors()) << "nothing to unload";
}

}  // namespace
