// The level camera as a player meets it, steering the dog with the on-screen joystick: the
// camera on its spring arm comes in front of walls, canopies and roofs and goes back out, swings
// round behind a dog that walks away or across but not one that comes toward it, turns when
// the player turns the view, and the stick's heading holds while the camera swings. The fixture
// is the level's rig (pivot 1.6 above the dog, camera 7 behind it, pitch 22 to 60 degrees) on
// a wide floor, with real colliders.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/input_queue.h"
#include "game/camera/CameraManager.h"
#include "platform/animal_controller.h"
#include "platform/camera_rig.h"
#include "platform/joystick.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "test_support.h"

using namespace pt;
using pt::testing::component_at;
using pt::testing::object_at;

namespace {

constexpr int kDogLayer = 8;
constexpr std::uint32_t kSolids = ~(1u << kDogLayer);

std::string vec(Vec3 v) {
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           "]";
}

std::string block(const std::string& name, Vec3 at, Vec3 size) {
    return R"({"name": ")" + name + R"(", "position": )" + vec(at) +
           R"(, "components": [{"type": "BoxCollider", "fields": {"size": )" + vec(size) + "}}]}";
}

std::string ball(const std::string& name, Vec3 at, float radius) {
    return R"({"name": ")" + name + R"(", "position": )" + vec(at) +
           R"(, "components": [{"type": "SphereCollider", "fields": {"radius": )" +
           std::to_string(radius) + "}}]}";
}

std::string level_rig(const std::string& objects, float follow_lag) {
    return R"({"objects": [)" + block("Floor", {0, -0.5f, 0}, {200, 1, 200}) + R"(,
      {"name": "Stick", "components": [{"type": "Joystick"}]},
      {"name": "Dog", "tag": "Player", "layer": 8, "components": [
        {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1, "center": [0, 0.5, 0]}},
        {"type": "AnimalStats"},
        {"type": "AnimalController", "fields": {"joystick": "Stick", "camera": "Rig",
          "walk_speed": 3, "run_speed": 6, "ground_mask": -257, "collision_mask": -257}}]},
      {"name": "Rig", "components": [{"type": "CameraManager", "fields": {
        "target": "Dog", "main_Target": "Dog", "isSmoothFollow": false, "moveSpeed": 6,
        "ignoreLayers": -257, "followLag": )" +
           std::to_string(follow_lag) + R"(,
        "cameraStates": [{"id": "Normal", "minAngle": -22, "maxAngle": 60,
          "pivotPosition": [0, 1.6, 0], "cameraZ": -7, "cameraFov": 60,
          "updateType": "AfterFrame"}]}}],
       "children": [{"name": "Pivot", "position": [0, 1.6, 0], "children": [
         {"name": "Holder", "position": [0, 0, -7], "children": [
           {"name": "Camera", "tag": "MainCamera", "components": [
             {"type": "Camera", "fields": {"field_of_view": 60}}]}]}]}]})" +
           (objects.empty() ? "" : ", " + objects) + "]}";
}

class FollowCameraTest : public pt::testing::EngineTest {
  protected:
    void load(const std::string& objects = "", float follow_lag = 0.25f) {
        write_content("scenes/street.json", level_rig(objects, follow_lag));
        ASSERT_NE(engine_.scenes().load_file_now("scenes/street.json", LoadMode::single), nullptr);
        seconds(1);  // the camera settles behind the dog
    }
    void seconds(double s) { engine_.run_seconds(s); }
    Transform& at(const std::string& path) { return object_at(path).transform(); }
    Vec3 dog() { return at("Dog").position(); }
    Vec3 camera() { return at("Rig/Pivot/Holder/Camera").position(); }
    float rig_yaw() {
        const Vec3 f = at("Rig").forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
    float pitch() { return at("Rig/Pivot").local_euler_angles().x; }
    Joystick& stick() { return component_at<Joystick>("Stick"); }
    CameraManager& manager() { return component_at<CameraManager>("Rig"); }

    // What the player would see wrong this frame: part of the near plane inside a solid, or a
    // solid between the camera and the dog's body.
    std::string fault() {
        const Camera& cam = component_at<Camera>("Rig/Pivot/Holder/Camera");
        std::vector<Collider*> inside;
        if (physics::overlap_sphere(camera(), near_plane_reach(cam), inside, kSolids) > 0)
            return "the near plane is inside " + inside[0]->game_object().name();
        const Vec3 body = dog() + Vec3(0, 0.5f, 0);
        physics::RaycastHit hit;
        if (physics::raycast(camera(), body - camera(), glm::distance(body, camera()), hit,
                             kSolids))
            return hit.collider->game_object().name() + " hides the dog";
        return "";
    }
    // Runs frames until the first with a fault: what it was, or "" for none.
    std::string watch(double s) {
        for (int i = 0; i < static_cast<int>(s * 60); ++i) {
            frames(1);
            if (std::string f = fault(); !f.empty()) return "frame " + std::to_string(i) + ": " + f;
        }
        return "";
    }
};

TEST_F(FollowCameraTest, CameraComesInFrontOfWhatStandsBetweenItAndTheDogAndEasesBackOut) {
    // At rest the camera is 7 behind the pivot and 22 degrees up: near (0, 4.2, -6.5).
    struct Case {
        const char* what;
        std::string obstacle;
        Vec2 stick;       // how the dog walks meanwhile
        float turn;       // the view turned first, degrees to the right
        float most_back;  // the camera stays in front of this z (the dog starts at z = 0)
    };
    const Case cases[] = {
        {"a wall between the camera's place and the dog",
         block("Obstacle", {0, 4.5f, -4}, {12, 10, 1}),
         {0, 0},
         0,
         -3.5f},
        {"a house the dog backs toward",
         block("Obstacle", {0, 3, -12}, {10, 6, 4}),
         {0, -0.5f},
         0,
         -10},
        {"a tree canopy over the camera's way",
         ball("Obstacle", {0, 3.4f, -4}, 1.6f),
         {0, 0},
         0,
         -2.4f},
        {"a tree canopy the camera backs through",
         ball("Obstacle", {0, 4, -10}, 1.6f),
         {0, -0.5f},
         0,
         -100},
        {"a kennel's low roof over the dog",
         block("Obstacle", {0, 1.3f, 0}, {3, 0.2f, 3}),
         {0, 0},
         0,
         -1.5f},
        {"a narrow street, looking across it",
         block("Obstacle", {-1.6f, 4, 0}, {1, 8, 60}) + ", " +
             block("Wall2", {1.6f, 4, 0}, {1, 8, 60}),
         {0, 0.5f},
         90,
         -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.obstacle);
        if (c.turn != 0) {
            // The player drags the view round, then lets the dog go on.
            engine_.input().hold_look(Vec2(1, 0));
            std::string seen;
            for (int i = 0; i < 60 && std::abs(delta_angle(rig_yaw(), c.turn)) > 3; ++i) {
                frames(1);
                if (seen.empty()) seen = fault();
            }
            engine_.input().hold_look(Vec2(0));
            EXPECT_EQ(seen, "") << "while the view turns";
        }
        stick().set_input(c.stick);
        EXPECT_EQ(watch(2), "");
        EXPECT_GT(camera().z, c.most_back) << "the camera ends in front of it";
        auto from_body = [&] { return glm::distance(camera(), dog() + Vec3(0, 0.5f, 0)); };
        const float close = from_body();

        // The obstacle goes: the camera eases back out, not at once.
        stick().release();
        object_at("Obstacle").set_active(false);
        if (c.turn != 0) object_at("Wall2").set_active(false);
        frames(1);
        const float next = from_body();
        EXPECT_GE(next, close - 0.05f);
        EXPECT_LT(next, close + 0.5f) << "it does not jump back";
        seconds(2);
        EXPECT_EQ(at("Rig/Pivot/Holder/Camera").local_position(), Vec3(0))
            << "back out at the end of its arm";
        EXPECT_NEAR(glm::distance(camera(), at("Rig/Pivot").position()), 7, 0.05f);
    }
}

TEST_F(FollowCameraTest, AWallThatComesBetweenAtOnceNeverHasTheCameraInsideIt) {
    load();
    // A wall appears right where the camera stands: it is in front of it in the same step.
    const Vec3 behind = camera();
    write_content(
        "scenes/wall.json",
        R"({"objects": [)" + block("Sudden", behind - Vec3(0, 0, 0.5f), {8, 8, 2}) + "]}");
    ASSERT_NE(engine_.scenes().load_file_now("scenes/wall.json", LoadMode::additive), nullptr);
    EXPECT_EQ(watch(1), "");
    EXPECT_GT(camera().z, behind.z + 0.5f);
}

TEST_F(FollowCameraTest, CameraTurnsBehindADogWalkingAcrossWithALag) {
    load();
    ASSERT_NEAR(rig_yaw(), 0, 0.5f);
    stick().set_input({1, 0});  // to the camera's right: the dog turns to yaw 90 and walks
    seconds(0.1);
    EXPECT_GT(rig_yaw(), 1) << "it has begun to turn";
    EXPECT_LT(rig_yaw(), 45) << "but lags a few tenths of a second behind";
    seconds(1.4);
    EXPECT_NEAR(rig_yaw(), 90, 6) << "behind the dog within a second or so";
    const Vec3 way = glm::normalize(Vec3(dog().x, 0, dog().z));
    EXPECT_GT(way.x, 0.99f) << "the held stick kept the dog's way while the camera swung";
}

TEST_F(FollowCameraTest, PullingBackBringsTheDogTowardTheCameraWithoutASwing) {
    load();
    const float rest = glm::distance(Vec3(dog().x, 0, dog().z), Vec3(camera().x, 0, camera().z));
    stick().set_input({0, -1});
    float nearest = rest;
    for (int i = 0; i < 180; ++i) {
        frames(1);
        nearest = std::min(
            nearest, glm::distance(Vec3(dog().x, 0, dog().z), Vec3(camera().x, 0, camera().z)));
        ASSERT_NEAR(rig_yaw(), 0, 1) << "frame " << i << ": the camera does not swing round";
    }
    EXPECT_LT(dog().z, -15) << "the dog runs toward the camera";
    EXPECT_LT(at("Dog").forward().z, -0.99f) << "facing it";
    EXPECT_LT(nearest, rest - 0.5f) << "and comes closer than the camera's resting distance";
    EXPECT_GT(nearest, 2) << "the camera backs away in front of it";
}

TEST_F(FollowCameraTest, HoldingADiagonalWalksAStraightLine) {
    struct Case {
        const char* what;
        float follow_lag;
    };
    for (const Case& c : {Case{"a camera that swings behind", 0.25f}, Case{"a still camera", 0}}) {
        SCOPED_TRACE(c.what);
        load("", c.follow_lag);
        const Vec3 start = dog();
        stick().set_input({0.7071f, 0.7071f});
        std::vector<Vec3> path;
        for (int i = 0; i < 300; ++i) {
            frames(1);
            path.push_back(dog());
        }
        const Vec3 end = path.back();
        ASSERT_GT(glm::distance(start, end), 20) << "5 s of running";
        const Vec3 line = glm::normalize(Vec3(end.x - start.x, 0, end.z - start.z));
        float off = 0;
        for (const Vec3& p : path) {
            const Vec3 d(p.x - start.x, 0, p.z - start.z);
            off = std::max(off, glm::length(d - line * glm::dot(d, line)));
        }
        EXPECT_LT(off, 1) << "the path stays within a unit of a line";
        EXPECT_NEAR(glm::dot(line, glm::normalize(Vec3(1, 0, 1))), 1, 1e-3f)
            << "the line the stick pointed along when the push began";
        if (c.follow_lag > 0) {
            EXPECT_NEAR(rig_yaw(), 45, 5) << "the camera swung behind the dog";
        }
    }
}

TEST_F(FollowCameraTest, PlayerTurnsTheViewWithinThePitchRangeAndSteersByIt) {
    load();
    // Half a second of the right stick: the Part's 5.5 degrees a step, smoothed.
    engine_.input().hold_look(Vec2(1, 0));
    seconds(0.5);
    const float turned = manager().lookAngle;
    EXPECT_GT(turned, 100);
    EXPECT_LT(turned, 180);
    // Looking up and down stops at the state's 22 and 60 degrees.
    float low = 90, high = -90;
    for (const float up : {1.0f, -1.0f}) {
        engine_.input().hold_look(Vec2(0, up));
        for (int i = 0; i < 60; ++i) {
            frames(1);
            low = std::min(low, pitch());
            high = std::max(high, pitch());
        }
    }
    EXPECT_NEAR(low, 22, 0.01f);
    EXPECT_NEAR(high, 60, 0.01f);
    engine_.input().hold_look(Vec2(0));
    seconds(0.5);

    // The dog goes where the camera now looks, and while the view turns its way turns too.
    stick().set_input({0, 1});
    frames(1);
    auto& dog_controller = component_at<AnimalController>("Dog");
    EXPECT_NEAR(glm::dot(dog_controller.steering_forward(), at("Rig").forward()), 1, 1e-3f);
    engine_.input().hold_look(Vec2(1, 0));
    seconds(0.3);
    // It reads the camera before the camera's step: a frame's turn behind at most.
    EXPECT_NEAR(glm::dot(dog_controller.steering_forward(), at("Rig").forward()), 1, 1e-2f)
        << "the stick's heading follows the view the player turns";
    engine_.input().hold_look(Vec2(0));
    seconds(0.3);  // the smoothed turn comes to rest
    // Left alone for a moment after the player looked round: no swing back behind the dog.
    const float looked = manager().lookAngle;
    stick().set_input({1, 0});
    seconds(0.5);
    EXPECT_NEAR(delta_angle(looked, manager().lookAngle), 0, 2);
    const Vec3 way = at("Dog").forward();
    EXPECT_NEAR(glm::dot(way, at("Rig").right()), 1, 1e-2f)
        << "a push to the right, from a push up, goes to the right of the view as it is now";
    seconds(1.5);
    EXPECT_GT(delta_angle(looked, manager().lookAngle), 60) << "then it swings behind the dog";
}

}  // namespace

// A wish held toward a compass direction and turned through the camera every frame, as the
// autopilot and the scripts steer: the dog goes each way it is sent, even where the camera has
// swung round since the push began and the push that means the new way is the one already held
// (before, the dog sent west, then north, then east kept running north).
TEST_F(FollowCameraTest, AWayWishedThroughTheCameraIsWalkedAfterTheCameraSwung) {
    load();
    AnimalController& controller = component_at<AnimalController>("Dog");
    for (const Vec3 way : {Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 0, -1)}) {
        SCOPED_TRACE(vec(way));
        const Vec3 from = dog();
        for (int i = 0; i < 120; ++i) {
            stick().set_input(controller.stick_toward(way));
            frames(1);
        }
        const Vec3 moved = dog() - from;
        EXPECT_GT(glm::dot(moved, way), 10) << "2 s of running that way";
        EXPECT_LT(std::abs(glm::dot(moved, Vec3(way.z, 0, -way.x))), 1.5f) << "and not aside";
    }
}

// The quest's camera, carried by the dog on an arm: a trunk behind the dog has the camera come
// in front of it, near plane clear and the dog in view, and back out to its place once the dog
// has walked on.
TEST_F(FollowCameraTest, CarriedCameraComesInFrontOfATrunkAndBackOut) {
    write_content("scenes/carried.json", R"({"objects": [)" +
                                             block("Floor", {0, -0.5f, 0}, {200, 1, 200}) + ", " +
                                             block("Trunk", {0, 2, -3}, {0.8f, 4, 0.8f}) + R"(,
      {"name": "Stick", "components": [{"type": "Joystick"}]},
      {"name": "Dog", "layer": 8, "components": [
        {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1, "center": [0, 0.5, 0]}},
        {"type": "AnimalStats"},
        {"type": "AnimalController", "fields": {"joystick": "Stick", "camera": "Dog/Camera",
          "ground_mask": -257, "collision_mask": -257}}],
       "children": [{"name": "Camera", "tag": "MainCamera", "position": [0, 2.4, -5],
         "rotation": [14, 0, 0], "components": [
           {"type": "Camera", "fields": {"field_of_view": 60, "near_clip": 0.1}},
           {"type": "CameraArm", "fields": {"solidLayers": -257}}]}]}]})");
    ASSERT_NE(engine_.scenes().load_file_now("scenes/carried.json", LoadMode::single), nullptr);
    const auto carried_fault = [&] {
        const Camera& cam = component_at<Camera>("Dog/Camera");
        const Vec3 at = cam.transform().position();
        std::vector<Collider*> inside;
        if (physics::overlap_sphere(at, near_plane_reach(cam), inside, kSolids) > 0)
            return "the near plane is inside " + inside[0]->game_object().name();
        const Vec3 body = dog() + Vec3(0, 0.5f, 0);
        physics::RaycastHit hit;
        if (physics::raycast(at, body - at, glm::distance(body, at), hit, kSolids))
            return hit.collider->game_object().name() + " hides the dog";
        return std::string();
    };
    frames(1);
    EXPECT_EQ(carried_fault(), "");
    EXPECT_GT(at("Dog/Camera").position().z, -2.6f) << "in front of the trunk";
    stick().set_input({0, 1});
    for (int i = 0; i < 90; ++i) {
        frames(1);
        ASSERT_EQ(carried_fault(), "") << "frame " << i;
    }
    stick().release();
    seconds(1);
    EXPECT_NEAR(glm::distance(at("Dog/Camera").local_position(), Vec3(0, 2.4f, -5)), 0, 1e-3f)
        << "back at its place once the trunk is behind";
}
