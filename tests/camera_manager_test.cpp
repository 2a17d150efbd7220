// The level camera as a player sees it: it follows the dog (or a chosen target), pulls in when
// a wall is in the way, blends toward the framing of its state, and moves at the moment of the
// frame its state asks for. Fixtures are small scenes with the four-object rig and real
// colliders.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "game/camera/CameraManager.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "test_support.h"

using namespace pt;

namespace {

// Sees which moment of the frame the camera's rays were cast in. Created after the rig, so in
// every moment it runs just after the camera.
class CameraTestMomentProbe : public Behaviour {
  public:
    // The count of rays is global, so this holds a moment's name only if the count rose between
    // the probe's previous callback and the one for that moment.
    std::set<std::string> seen;                  // moments in which rays were cast
    std::map<std::string, std::uint64_t> calls;  // how often each moment came
    void fixed_update() override { note("fixed step"); }
    void update() override { note("per frame"); }
    void late_update() override { note("after frame"); }
    // Clears the records but leaves last_ alone. It already holds the count at the latest
    // callback, so the first moment after a reset is judged only by rays cast since then.
    void reset() {
        seen.clear();
        calls.clear();
    }

  private:
    // Compares the global ray count with the one at the previous callback, whatever moment that
    // was. The camera runs just before the probe in each moment, so a rise is put down to the
    // moment named here. The calls are counted even when no ray was cast, which lets a test work
    // out rays per call.
    void note(const char* moment) {
        const std::uint64_t now = physics::ray_count();
        if (now != last_) seen.insert(moment);
        ++calls[moment];
        last_ = now;
    }
    // Starts from the count at construction rather than from 0. Otherwise rays cast by an earlier
    // scene would be credited to the first moment this probe sees.
    std::uint64_t last_ = physics::ray_count();
};
OWN_COMPONENT(CameraTestMomentProbe)

constexpr int kWallLayer = 9;
// This layer stays out of the mask that rig_scene writes, so a box placed on it should leave the
// camera where it is.
constexpr int kDogLayer = 8;

// std::to_string writes six decimals, so 0.75 becomes 0.750000. That is a valid JSON number, but
// anything finer than a millionth is lost.
std::string json_vec(Vec3 v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           "]";
}

// Returns one object without a leading comma, so callers put ", " before each box they add. The
// size is the full edge length: a centre at z = -3.5 with depth 1 fills z from -4 to -3, which
// puts the near face 3 units behind the pivot.
std::string box(const std::string& name, Vec3 centre, Vec3 size, int layer = kWallLayer) {
    return R"({"name": ")" + name + R"(", "layer": )" + std::to_string(layer) +
           R"(, "position": )" + json_vec(centre) +
           R"(, "components": [{"type": "BoxCollider", "fields": {"size": )" + json_vec(size) +
           "}}]}";
}

// The two text pieces go into the scene as they are and follow different comma rules.
// manager_fields has no leading comma, because rig_scene adds it, while extra_objects has to bring
// its own. camera_tag is no constructor argument and is set afterwards by the one test that needs
// it.
struct Rig {
    explicit Rig(std::string fields = "", std::string objects = "", bool dog = true)
        : manager_fields(std::move(fields)), extra_objects(std::move(objects)), dog_active(dog) {}
    std::string manager_fields;  // extra fields of the CameraManager, "" for none
    std::string extra_objects;   // ", {...}, {...}" after the rig
    bool dog_active = true;
    std::string camera_tag = "MainCamera";
};

// Dog (tagged "Player") at the origin; the rig's camera holder 4 units behind its pivot.
std::string rig_scene(const Rig& r) {
    // The mask is 1 << 9 = 512, the wall layer alone. Whatever the field's name suggests, the
    // layers in it are the ones that stop the camera: a box on layer 9 pulls the holder in and the
    // same box on layer 8 does not.
    std::string fields = R"("ignoreLayers": )" + std::to_string(1 << kWallLayer);
    // The comma is added only when something follows it, since a trailing comma would make the
    // JSON invalid.
    if (!r.manager_fields.empty()) fields += ", " + r.manager_fields;
    return R"({"objects": [
      {"name": "Dog", "tag": "Player", "layer": )" +
           std::to_string(kDogLayer) + R"(, "active": )" + (r.dog_active ? "true" : "false") +
           R"(},
      {"name": "Rig", "components": [{"type": "CameraManager", "fields": {)" +
           fields + R"(}}],
       "children": [{"name": "Pivot", "children": [{"name": "Holder", "position": [0, 0, -4],
         "children": [{"name": "Main", "tag": ")" +
           r.camera_tag +
           R"(", "components": [{"type": "Camera", "fields": {"field_of_view": 60}}]}]}]}]},
      {"name": "Probe", "components": [{"type": "CameraTestMomentProbe"}]})" +
           r.extra_objects + "]}";
}

// Free rotation held still: the pivot looks along +Z, so "behind" is -Z and the camera
// holder's right is +X.
const char* kHeld = R"("isSmoothFollow": false, "holdCamera": true)";

class CameraManagerTest : public pt::testing::EngineTest {
  protected:
    // Loading in single mode replaces the previous scene, so a test may call this once per case.
    // Pointers and references from the earlier scene are then stale, which is why manager is
    // looked up again here. The ASSERT macros return from the enclosing function and so need it to
    // return void.
    void load(const Rig& r) {
        write_content("scenes/rig.json", rig_scene(r));
        ASSERT_NE(engine_.scenes().load_file_now("scenes/rig.json", LoadMode::single), nullptr);
        manager = find_object("Rig")->get_component<CameraManager>();
        ASSERT_NE(manager, nullptr);
    }
    // One frame long enough that every blend (5 dt) lands on its goal.
    void settle() { engine_.step(0.25); }
    Transform& t(const char* path) { return find_object(path)->transform(); }
    float holder_z() { return t("Rig/Pivot/Holder").local_position().z; }
    Camera& camera() { return *find_object("Rig/Pivot/Holder/Main")->get_component<Camera>(); }

    CameraManager* manager = nullptr;
};

// Turns world forward by the rotation and measures where it points on the ground plane: +Z gives 0
// and +X gives 90, within -180 to 180. Pitch drops out, but a direction straight up or down has no
// usable yaw.
float yaw_of(Quat q) {
    const Vec3 f = q * Vec3(0, 0, 1);
    return glm::degrees(std::atan2(f.x, f.z));
}

// Each case compares one camera step with an expected depth and an exact number of rays. A wall
// across the centre line ends the search at the first ray, while the posts are found only by the
// side probes, after the full 21. The expected depths fit a distance divided by 1.5: 3 / 1.5 = 2
// for the wall, and 4 / 1.5 = 2.67 for the far post.
TEST_F(CameraManagerTest, PullsInBeforeWallsBehindThePivotWithinItsRayBudget) {
    struct Case {
        const char* what;
        std::string walls;
        float z;
        std::uint64_t rays;
    };
    // The holder's resting distance, which has to match the -4 written in rig_scene. The posts
    // stand at x from 0.5 to 1, so a ray along the centre line at x = 0 passes them by.
    const float L = 4;
    const Case cases[] = {
        {"nothing in the way", "", -4, 21},
        {"a wall 3 units behind", ", " + box("Wall", {0, 0, -3.5f}, {4, 4, 1}), -2, 1},
        {"only the probes at the pivot touch something",
         ", " + box("Post", {0.75f, 0, 0}, {0.5f, 0.5f, 0.6f}), 0, 21},
        {"probes at the pivot and at the far end",
         ", " + box("Post", {0.75f, 0, 0}, {0.5f, 0.5f, 0.6f}) + ", " +
             box("FarPost", {0.75f, 0, -L}, {0.5f, 0.5f, 0.6f}),
         -L / 1.5f, 21},
        {"a wall on a layer outside the mask",
         ", " + box("Glass", {0, 0, -3.5f}, {4, 4, 1}, kDogLayer), -4, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(Rig{kHeld, c.walls});
        // Read after loading, so that rays cast while the scene starts up do not count against the
        // step's budget.
        const std::uint64_t before = physics::ray_count();
        settle();
        EXPECT_EQ(physics::ray_count() - before, c.rays);
        EXPECT_NEAR(holder_z(), c.z, 1e-4f);
    }
}

TEST_F(CameraManagerTest, HolderZBlendsTowardThePulledInDistanceAtFiveTimesTheStep) {
    load(Rig{kHeld, ", " + box("Wall", {0, 0, -3.5f}, {4, 4, 1})});
    frames(1);
    // The goal is -2, as in the wall case above. One frame of 1/60 s covers 5/60 of the 2 units,
    // so the holder should be at -3.8333.
    EXPECT_NEAR(holder_z(), -4 + (-2 - -4) * 5.0f / 60.0f, 1e-4f);
    EXPECT_FLOAT_EQ(t("Rig/Pivot/Holder").local_position().x, 0) << "only Z moves";
}

TEST_F(CameraManagerTest, FramingBlendsTowardTheStateOrItsDefaultsAndFovZeroMeansTwo) {
    // The first two states carry the same numbers and differ only in the three flags. Any movement
    // in the second would therefore mean that a flag was ignored.
    const std::string states = R"("cameraStates": [
        {"id": "Aim", "pivotPosition": [1, 2, 0], "cameraZ": -2, "cameraFov": 30},
        {"id": "AimDefaults", "pivotPosition": [1, 2, 0], "cameraZ": -2, "cameraFov": 30,
         "useDefualtPosition": true, "useDefualtCameraZ": true, "useDefualtFov": true},
        {"id": "Closed", "cameraZ": -4, "cameraFov": 0}])";
    struct Case {
        const char* state;
        Vec3 pivot;
        float z, fov;
    };
    // About 0.0833. For "Aim" one frame gives a pivot of (0.083, 0.167, 0), a depth of -3.833 and
    // a field of view of 57.5. "Closed" aims at 2 instead of 0 and so reaches 60 - 58 / 12 =
    // 55.17; a goal of 0 would give 55.
    const float c = 5.0f / 60.0f;  // one frame's blend
    const Case cases[] = {
        {"Aim", Vec3(1, 2, 0) * c, -4 + 2 * c, 60 - 30 * c},
        {"AimDefaults", {0, 0, 0}, -4, 60},
        {"Closed", {0, 0, 0}, -4, 60 - 58 * c},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.state);
        // Reloaded for every case so that each blend starts from the scene's own framing, depth -4
        // and field of view 60, and not from where the last case stopped.
        load(Rig{std::string(kHeld) + ", " + states});
        manager->ChangeState(k.state);
        frames(1);
        const Vec3 p = t("Rig/Pivot").local_position();
        EXPECT_NEAR(p.x, k.pivot.x, 1e-4f);
        EXPECT_NEAR(p.y, k.pivot.y, 1e-4f);
        EXPECT_NEAR(holder_z(), k.z, 1e-4f);
        EXPECT_NEAR(camera().field_of_view, k.fov, 1e-3f);
    }
    // In the long run a field of view of 0 settles on 2, never below.
    frames(600);
    // The scene of the last case, "Closed", is still loaded here. Each frame leaves 11/12 of the
    // remaining gap, so after 600 frames nothing measurable is left.
    EXPECT_NEAR(camera().field_of_view, 2, 1e-3f);
}

TEST_F(CameraManagerTest, StatesAreChosenByExactIdFirstInListAndUnknownIdsChangeNothing) {
    load(Rig{std::string(kHeld) + R"(, "cameraStates": [
        {"id": "Normal", "cameraZ": -3, "cameraFov": 50},
        {"id": "Far", "cameraZ": -8, "cameraFov": 40},
        {"id": "Far", "cameraZ": -9, "cameraFov": 20}])"});
    EXPECT_EQ(manager->activeStateID, "Normal") << "activation picks an editor state \"Normal\"";
    EXPECT_FLOAT_EQ(manager->activeState.cameraFov, 50);

    manager->ChangeState("Far");
    EXPECT_EQ(manager->activeStateID, "Far");
    EXPECT_FLOAT_EQ(manager->activeState.cameraFov, 40) << "the first of two equal ids";
    // Four kinds of request that must be ignored: the id already active, the right letters in the
    // wrong case, an id not in the list, and an empty one. Repeating "Far" also shows that the
    // second entry of that name, with field of view 20, is not reached on a later search.
    for (const char* ignored : {"Far", "far", "Nowhere", ""}) {
        manager->ChangeState(ignored);
        EXPECT_EQ(manager->activeStateID, "Far") << ignored;
        EXPECT_FLOAT_EQ(manager->activeState.cameraFov, 40) << ignored;
    }
    manager->ChangeState("Normal", true, false);
    EXPECT_EQ(manager->activeStateID, "Normal");
    EXPECT_FALSE(manager->isController);
}

TEST_F(CameraManagerTest, DefaultStateIsBuiltAtEveryActivationAndCanJoinTheListAsNormal) {
    load(Rig{std::string(kHeld) + R"(, "addDefualtAsNormal": true,
        "cameraStates": [{"id": "Far", "cameraZ": -8, "cameraFov": 40}])"});
    EXPECT_EQ(manager->activeStateID, "Normal");
    // The scene lists only "Far", so the added state sits behind it at index 1.
    ASSERT_EQ(manager->cameraStates.size(), 2);
    EXPECT_FLOAT_EQ(manager->cameraStates[1].cameraFov, 60) << "built from the scene's camera";
    EXPECT_FLOAT_EQ(manager->cameraStates[1].cameraZ, -4);
    EXPECT_FLOAT_EQ(manager->defualtState.minAngle, -5);
    EXPECT_FLOAT_EQ(manager->defualtState.maxAngle, 60);

    // Seen again with a narrower camera: one more "Normal" is added, and the old one, first in
    // the list, is what ChangeState("Normal") finds later.
    camera().field_of_view = 45;
    find_object("Rig")->set_active(false);
    find_object("Rig")->set_active(true);
    // The list is carried over from the first activation, not rebuilt. It now reads "Far",
    // "Normal" with 60, "Normal" with 45, and the active state is the newest one.
    ASSERT_EQ(manager->cameraStates.size(), 3);
    EXPECT_FLOAT_EQ(manager->activeState.cameraFov, 45);
    // The detour through "Far" is needed because asking for the id that is already active changes
    // nothing. Without it the next call would leave the 45 in place.
    manager->ChangeState("Far");
    manager->ChangeState("Normal");
    EXPECT_FLOAT_EQ(manager->activeState.cameraFov, 60);
}

TEST_F(CameraManagerTest, CameraStepRunsAtTheMomentOfTheActiveStateFromTheNextMomentOn) {
    load(Rig{std::string(kHeld) + R"(, "cameraStates": [
        {"id": "Late", "cameraZ": -4, "cameraFov": 60, "updateType": "AfterFrame"},
        {"id": "Physics", "cameraZ": -4, "cameraFov": 60, "updateType": "PhysicsStep"},
        {"id": "Frame", "cameraZ": -4, "cameraFov": 60, "updateType": "PerFrame"}])"});
    auto* probe = find_object("Probe")->get_component<CameraTestMomentProbe>();
    struct Case {
        const char* state;
        const char* moment;
    };
    // The first case has no entry in the scene's list, so it covers the state in force since
    // loading. The other three cover one update type each.
    const Case cases[] = {{"defualt", "per frame"},
                          {"Late", "after frame"},
                          {"Physics", "fixed step"},
                          {"Frame", "per frame"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        manager->ChangeState(c.state);
        frames(1);  // the frame of the change
        // Resetting after the frame of the change keeps that frame's rays out of the record, so
        // only the settled behaviour is measured.
        probe->reset();
        const std::uint64_t before = physics::ray_count();
        frames(60);
        EXPECT_EQ(probe->seen, std::set<std::string>{c.moment});
        // One camera step (21 rays in the open) at each coming of that moment, no more.
        EXPECT_GT(probe->calls[c.moment], 40u);
        // For a state run once per frame, 60 frames give 60 calls and 1260 rays. Multiplying by
        // the counted calls keeps the check right for the fixed step too, which need not come once
        // per frame. The lower bound above stops the equation from passing as 0 = 0.
        EXPECT_EQ(physics::ray_count() - before, 21 * probe->calls[c.moment]);
    }
}

TEST_F(CameraManagerTest, HeadingFollowSitsOnTheTargetAndEasesToItsHeading) {
    // No fields are given, so this runs with the manager's default settings, in which position is
    // followed at once while heading is blended.
    load(Rig{});
    Transform& dog = t("Dog");
    dog.set_position(Vec3(3, 0, 2));
    dog.set_euler_angles(Vec3(0, 90, 0));
    frames(1);
    const Transform& rig = t("Rig");
    EXPECT_NEAR(glm::distance(rig.position(), Vec3(3, 0, 2)), 0, 1e-5f) << "no smoothing";
    // One frame turns the rig by 90 * 5 / 60 = 7.5 degrees, although its position has already
    // arrived.
    EXPECT_NEAR(yaw_of(rig.rotation()), 90 * 5.0f / 60.0f, 1e-2f);
    EXPECT_NEAR(t("Rig/Pivot").local_euler_angles().x, 10, 1e-3f);
    settle();
    EXPECT_NEAR(yaw_of(rig.rotation()), 90, 1e-2f);

    // A dog looking straight down has no heading: the rig turns to world forward.
    dog.set_euler_angles(Vec3(90, 0, 0));
    // The dog's forward vector now has no horizontal part to take a yaw from. The long frame
    // completes the blend, so the rig should go from 90 all the way to 0 in this one step.
    settle();
    EXPECT_NEAR(yaw_of(rig.rotation()), 0, 1e-2f);
}

TEST_F(CameraManagerTest, FreeRotationEasesTowardTheOffsetTargetAndKeepsTheDefaultPitch) {
    load(Rig{R"("isSmoothFollow": false, "targetPosOffset": [0, 1, 0])"});
    t("Dog").set_position(Vec3(6, 0, 0));
    t("Rig").set_euler_angles(Vec3(0, 90, 0));
    frames(1);
    // After one frame x is 6 / 12 = 0.5, y is 1 / 12 = 0.083 from the offset alone, and the
    // heading has eased from 90 to 82.5. Unlike heading follow, the position lags here too.
    const float c = 5.0f / 60.0f;
    const Vec3 p = t("Rig").position();
    EXPECT_NEAR(p.x, 6 * c, 1e-4f);
    EXPECT_NEAR(p.y, 1 * c, 1e-4f);
    EXPECT_NEAR(yaw_of(t("Rig").rotation()), 90 * (1 - c), 1e-2f) << "heading eases to yaw 0";
    // Checked on three frames in a row, because a pitch that built up from frame to frame would
    // still look right on the first.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(t("Rig/Pivot").local_euler_angles().x, 5, 1e-3f)
            << "no look input: pitch 0 clamped to the default state's 5 to 60";
        frames(1);
    }
}

TEST_F(CameraManagerTest, ButtonsCycleTargetsAndAGoneTargetHandsTheCameraBackToTheDog) {
    load(Rig{R"("main_Target": "Dog", "left_Target": "Kid", "right_Target": "Parrot",
                "l_CamButton": "Buttons/L", "r_CamButton": "Buttons/R", "m_CamButton": "Buttons/M")",
             R"(, {"name": "Kid", "position": [5, 0, 0]}, {"name": "Parrot", "position": [0, 7, 0]},
                {"name": "Buttons", "children": [{"name": "L"}, {"name": "R", "active": false},
                                                 {"name": "M", "active": false}]})"});
    // Joins the names of the buttons that are switched on, in the fixed order L, R, M. Comparing
    // the whole string also catches a button that should have been hidden.
    auto visible = [] {
        std::string v;
        for (const char* b : {"L", "R", "M"})
            if (find_object(std::string("Buttons/") + b)->active_self()) v += b;
        return v;
    };
    using Press = void (*)(CameraManager&);
    const Press left = [](CameraManager& m) { m.LeftCameraON(); };
    const Press right = [](CameraManager& m) { m.RightCameraON(); };
    const Press main = [](CameraManager& m) { m.MainCameraON(); };
    struct Step {
        Press press;
        const char* buttons;
        Vec3 followed;
    };
    // Each press shows the button for the next target, so the order matters: left shows R, right
    // shows M, main shows L. The last step chooses the kid again, which the check after the loop
    // depends on.
    const Step steps[] = {{left, "R", {5, 0, 0}},
                          {right, "M", {0, 7, 0}},
                          {main, "L", {0, 0, 0}},
                          {left, "R", {5, 0, 0}}};
    for (const Step& s : steps) {
        s.press(*manager);
        frames(1);
        EXPECT_EQ(visible(), s.buttons);
        EXPECT_NEAR(glm::distance(t("Rig").position(), s.followed), 0, 1e-5f);
    }

    // The kid is swapped out while chosen: from the next moment on the dog is followed.
    t("Dog").set_position(Vec3(-2, 0, 1));
    // Switching the object off, not destroying it, is enough for the manager to drop it as a
    // target.
    find_object("Kid")->set_active(false);
    frames(1);
    EXPECT_EQ(manager->target.get(), find_object("Dog"));
    EXPECT_NEAR(glm::distance(t("Rig").position(), Vec3(-2, 0, 1)), 0, 1e-5f);
}

TEST_F(CameraManagerTest, WithoutAnyTargetTheCameraWaitsUntilTheDogAppears) {
    // The null target and the inactive dog together leave the camera with nothing to follow from
    // the first frame on.
    load(Rig{R"("target": null)", "", /*dog_active=*/false});
    t("Dog").set_position(Vec3(4, 0, 4));
    const std::uint64_t before = physics::ray_count();
    frames(5);
    EXPECT_EQ(physics::ray_count(), before) << "no camera step without a target";
    EXPECT_NEAR(glm::length(t("Rig").position()), 0, 1e-6f);
    for (const auto& line : log::lines()) EXPECT_NE(line.level, log::Level::error) << line.text;

    // Nothing assigns the dog to the manager here, so it has to find the dog by itself on the next
    // frame. The rig then jumps to (4, 0, 4) without easing.
    find_object("Dog")->set_active(true);
    frames(1);
    EXPECT_NEAR(glm::distance(t("Rig").position(), Vec3(4, 0, 4)), 0, 1e-5f);
}

TEST_F(CameraManagerTest, FarClipFollowsMemoryAndAMissingMainCameraIsReported) {
    expect_error("There is No Camera Taged as Main Camera");
    // The memory size outlives a scene, so it is kept here and put back before the last checks. A
    // failed ASSERT inside load returns only from load, so the restoring line is still reached.
    const int memory = device::system_memory_mb();
    device::set_system_memory_mb(2048);
    load(Rig{});
    // Both expected values are the megabytes times 0.015: 2048 gives 30.72 and 4096 gives 61.44.
    EXPECT_NEAR(camera().far_clip, 30.72f, 1e-4f);
    EXPECT_EQ(CameraManager::singelton.get(), manager);
    EXPECT_EQ(log::count("There is No Camera Taged as Main Camera"), 0u);

    device::set_system_memory_mb(4096);
    Rig untagged;
    untagged.camera_tag = "Untagged";
    load(untagged);
    device::set_system_memory_mb(memory);
    EXPECT_NEAR(camera().far_clip, 61.44f, 1e-4f) << "the rig's own camera, tagged or not";
    EXPECT_EQ(log::count("There is No Camera Taged as Main Camera"), 1u);
    const std::uint64_t before = physics::ray_count();
    frames(3);
    EXPECT_EQ(physics::ray_count(), before) << "no rig to move: the camera step is skipped";
}

}  // namespace
