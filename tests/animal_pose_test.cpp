// Animals in motion, as the shipped meshes are posed: a walking or running dog's planted feet
// hold still on the ground, a dead animal falls and says so once, a flying parrot beats its
// wings.
#include "platform/animal_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/engine.h"
#include "engine/log_tap.h"
#include "engine/scene_manager.h"
#include "platform/animal_controller.h"
#include "platform/animal_stats.h"
#include "platform/mesh_renderers.h"
#include "platform/scene.h"
#include "test_support.h"

namespace pt::testing {
namespace {

// A dog on a wide floor, steered along +z by the test, on the shipped content.
const char* kField = R"({"objects": [
  {"name": "Floor", "position": [0, -0.5, 0], "components": [
    {"type": "BoxCollider", "fields": {"size": [200, 1, 200]}}]},
  {"name": "Dog", "components": [
    {"type": "CapsuleCollider", "fields": {"center": [0, 0.5, 0], "radius": 0.4, "height": 1}},
    {"type": "AnimalStats"},
    {"type": "AnimalController", "fields": {"drive": "direction", "walk_speed": 2, "run_speed": 6}},
    {"type": "AnimalPose", "fields": {"body": "Dog/Body", "on_fallen": [
      {"target": "Flag", "component": "Activation", "operation": "hide"}]}}],
   "children": [{"name": "Body", "scale": [1.2, 1.2, 1.2], "components": [
     {"type": "SkinnedMeshRenderer", "fields": {"mesh": "Dog", "material": "TownDogCoat"}}]}]},
  {"name": "Parrot", "position": [5, 4, 0], "components": [
    {"type": "AnimalController", "fields": {"drive": "direction", "gravity": 0, "ground_mask": 0,
                                            "collision_mask": 0}},
    {"type": "AnimalPose"}],
   "children": [{"name": "Body", "components": [
     {"type": "SkinnedMeshRenderer", "fields": {"mesh": "Parrot", "material": "ParrotSkin"}}]}]},
  {"name": "Flag", "components": [{"type": "Activation"}]}
]})";

class AnimalPoseTest : public ::testing::Test {
  protected:
    AnimalPoseTest() : store_(engine_) {
        engine_.set_draw_hook([] {});  // frames are drawn, as in a window: the bones are posed
        const std::string file = dir_.write("field.json", kField);
        EXPECT_NE(engine_.scenes().load_file_now(file, LoadMode::single), nullptr);
        engine_.run_frames(2);
    }
    void TearDown() override {
        for (const std::string& line : errors_.lines) ADD_FAILURE() << "error line: " << line;
    }
    AnimalController& dog() { return component_at<AnimalController>("Dog"); }
    AnimalPose& pose() { return component_at<AnimalPose>("Dog"); }

    engine::ErrorTap errors_;
    TempDir dir_;
    engine::Engine engine_;
    StoreScope store_;
};

// While a foot is planted it must not move over the ground; it may lift and land elsewhere.
// Without a window the bones are posed only when asked for: the same feet either way.
TEST_F(AnimalPoseTest, PlantedFeetHoldStillWhileTheDogWalksAndRuns) {
    struct Case {
        const char* gait;
        float push;
        bool drawn;
    } cases[] = {{"walk", 0.5f, true}, {"run", 1.0f, true}, {"walk, headless", 0.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gait);
        if (!c.drawn) engine_.set_draw_hook(nullptr);
        dog().set_move_direction({0, 0, c.push});
        engine_.run_frames(90);  // up to speed, the gait settled
        const float start_z = object_at("Dog").transform().position().z;
        float worst = 0;
        int stances = 0, planted_frames = 0;
        Vec3 down[4];
        bool was[4] = {false, false, false, false};
        for (int f = 0; f < 180; ++f) {
            dog().set_move_direction({0, 0, c.push});
            engine_.run_frames(1);
            for (int leg = 0; leg < 4; ++leg) {
                const bool planted = pose().planted(leg);
                const Vec3 at = pose().foot(leg);
                if (planted && !was[leg]) {
                    down[leg] = at;
                    ++stances;
                } else if (planted) {
                    worst = std::max(worst, glm::length(at - down[leg]));
                    ++planted_frames;
                }
                was[leg] = planted;
            }
        }
        const float covered = object_at("Dog").transform().position().z - start_z;
        EXPECT_GT(covered, c.push > 0.75f ? 15.0f : 5.0f) << "it went on at its speed";
        EXPECT_GT(stances, 12) << "each foot was set down again and again";
        EXPECT_GT(planted_frames, 100);
        EXPECT_LT(worst, 0.02f) << "a planted foot slid this far";
    }
}

TEST_F(AnimalPoseTest, ADeadAnimalFallsOnItsSideAndSaysSoOnceItLiesStill) {
    component_at<AnimalStats>("Dog").set_health(0);
    engine_.run_frames(20);  // a third of a second: still falling
    EXPECT_FALSE(pose().fallen());
    EXPECT_TRUE(object_at("Flag").active_self());
    engine_.run_frames(60);
    EXPECT_TRUE(pose().fallen());
    EXPECT_FALSE(object_at("Flag").active_self()) << "on_fallen ran";
    // Lying on its side: the hips' bone turned most of the way round the length of the body.
    const SkinnedMeshRenderer& body = component_at<SkinnedMeshRenderer>("Dog/Body");
    const int hips = body.skeleton()->find("hips");
    ASSERT_GE(hips, 0);
    const Vec3 up(body.pose[static_cast<std::size_t>(hips)][1]);
    EXPECT_LT(std::abs(up.y), 0.3f) << "its back faces sideways";
    object_at("Flag").set_active(true);
    engine_.run_frames(60);
    EXPECT_TRUE(object_at("Flag").active_self()) << "said once, not every frame";
}

TEST_F(AnimalPoseTest, AFlyingParrotBeatsItsWings) {
    const SkinnedMeshRenderer& body = component_at<SkinnedMeshRenderer>("Parrot/Body");
    const int wing = body.skeleton()->find("wing_l");
    ASSERT_GE(wing, 0);
    engine_.run_frames(30);  // off the ground: the wings open
    float lowest = 1, highest = -1;
    for (int f = 0; f < 40; ++f) {
        engine_.run_frames(1);
        // The wing lies back along the body at rest: its tip is behind its shoulder.
        const Mat4& m = body.pose[static_cast<std::size_t>(wing)];
        const float tip = Vec3(m * Vec4(0, 0, -1, 0)).y;
        EXPECT_LT(Vec3(m * Vec4(0, 0, -1, 0)).x, -0.5f) << "spread out to the side in flight";
        lowest = std::min(lowest, tip);
        highest = std::max(highest, tip);
    }
    EXPECT_GT(highest - lowest, 1.0f) << "the wing swings up and down";
}

}  // namespace
}  // namespace pt::testing
