// A frame in steady state allocates nothing: behaviours with per-frame calls, routines that
// wait frames, seconds and fixed steps, delayed calls that schedule themselves again, trigger
// pairs that stay in contact, ray casts and overlap queries made every step, a walking dog,
// bullets in flight and tweens.
//
// This is its own executable: process_allocations.h counts every allocation of the process,
// which no other test should pay for.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/window/controls.h"
#include "engine/window/gl_renderer.h"
#include "engine/window/gl_stub.h"
#include "platform/animal_pose.h"
#include "platform/joystick.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "process_allocations.h"
#include "test_support.h"

using namespace pt;

namespace {

// Where the counter's own check puts its allocation: a volatile the optimiser must write, so
// the allocation cannot be left out.
int* volatile kept = nullptr;

class SteadyWorker : public Behaviour {
  public:
    int frames = 0, ticks = 0, calls = 0;
    void update() override { ++frames; }
    void late_update() override {}
    void fixed_update() override {}
    void Again() {
        ++calls;
        invoke("Again", 0.05);
    }
    Routine EveryFrame() {
        for (;;) co_await next_frame();
    }
    Routine EveryTenth() {
        for (;;) {
            co_await wait_seconds(0.1);
            ++ticks;
        }
    }
    Routine EveryStep() {
        for (;;) co_await next_fixed_step();
    }
    Routine EndOfEveryFrame() {
        for (;;) co_await end_of_frame();
    }
    static void reflect(TypeBuilder<SteadyWorker>& t) { t.op("Again", &SteadyWorker::Again); }
};
OWN_COMPONENT(SteadyWorker)

class StaysInTrigger : public Behaviour {
  public:
    int stays = 0;
    void on_trigger_stay(Collider&) override { ++stays; }
};
OWN_COMPONENT(StaysInTrigger)

class Prober : public Behaviour {
  public:
    int hits = 0, overlaps = 0;
    std::vector<Collider*> found;
    void fixed_update() override {
        physics::RaycastHit hit;
        if (physics::raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), 10, hit)) ++hits;
        overlaps += static_cast<int>(physics::overlap_sphere(Vec3(0, 0, 0), 2, found));
    }
};
OWN_COMPONENT(Prober)

class SteadyFrameTest : public pt::testing::EngineTest {
  protected:
    // Frames enough for lists and queues to reach their working sizes.
    void warm_up() { frames(120); }
    void SetUp() override {
        if (!process_allocations::counting)
            GTEST_SKIP() << "the sanitizers keep the allocator to themselves: nothing is counted";
        const long long self_check = process_allocations::made_by([] {
            kept = new int(1);
            delete kept;
        });
        ASSERT_EQ(self_check, 1) << "the counter itself works";
    }
    // The allocations made over that many frames.
    long long allocations_in(int frames_counted) {
        return process_allocations::made_by([&] { frames(frames_counted); });
    }
};

TEST_F(SteadyFrameTest, FrameWithRoutinesAndDelayedCallsMakesNoHeapAllocation) {
    std::vector<SteadyWorker*> workers;
    for (int i = 0; i < 50; ++i) {
        auto* w = object("Worker").add_component<SteadyWorker>();
        w->start_routine(w->EveryFrame());
        w->start_routine(w->EveryTenth());
        w->start_routine(w->EveryStep());
        w->start_routine(w->EndOfEveryFrame());
        w->invoke("Again", 0.05);
        workers.push_back(w);
    }
    warm_up();
    EXPECT_EQ(allocations_in(600), 0);
    EXPECT_GT(workers[0]->ticks, 50);
    EXPECT_GT(workers[0]->calls, 100);
}

TEST_F(SteadyFrameTest, TriggerPairsThatStayInContactMakeNoHeapAllocation) {
    std::vector<StaysInTrigger*> staying;
    for (int i = 0; i < 10; ++i) {
        GameObject& zone = object("Zone");
        zone.transform().set_position(Vec3(float(i) * 10, 0, 0));
        zone.add_component<BoxCollider>()->is_trigger = true;
        GameObject& dog = object("Dog");
        dog.transform().set_position(Vec3(float(i) * 10, 0, 0));
        dog.add_component<SphereCollider>();
        staying.push_back(dog.add_component<StaysInTrigger>());
    }
    warm_up();
    EXPECT_EQ(allocations_in(300), 0);
    EXPECT_GT(staying[0]->stays, 100);
}

TEST_F(SteadyFrameTest, RayCastsAndOverlapQueriesEveryStepMakeNoHeapAllocation) {
    object("Ground").add_component<BoxCollider>()->size = Vec3(10, 1, 10);
    object("Post").add_component<SphereCollider>();
    auto* prober = object("Prober").add_component<Prober>();
    warm_up();
    EXPECT_EQ(allocations_in(300), 0);
    EXPECT_GT(prober->hits, 100);
    EXPECT_GT(prober->overlaps, 100);
}

// A dog walking on the joystick, posed in stride, and a gun's bullets in flight: the mover, the
// floor probe, the pose and the batched bullet query allocate nothing once running.
TEST_F(SteadyFrameTest, WalkingDogAndFlyingBulletsAllocateNothing) {
    std::ifstream mesh(engine::default_content_root() + "/assets/meshes/Dog.gltf");
    std::ostringstream text;
    text << mesh.rdbuf();
    write_content("assets/meshes/Dog.gltf", text.str());
    write_content("assets/animals.json", R"({"meshes": ["Dog"]})");
    write_content("scenes/walk.json", R"({"objects": [
      {"name": "Floor", "position": [0, -0.5, 0], "components": [
        {"type": "BoxCollider", "fields": {"size": [400, 1, 400]}}]},
      {"name": "Stick", "components": [{"type": "Joystick"}]},
      {"name": "Dog", "components": [
        {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1, "center": [0, 0.5, 0]}},
        {"type": "AnimalStats"}, {"type": "Animator"},
        {"type": "AnimalController", "fields": {"joystick": "Stick"}},
        {"type": "AnimalPose"}], "children": [{"name": "Body", "components": [
          {"type": "SkinnedMeshRenderer", "fields": {"mesh": "Dog"}}]}]},
      {"name": "Gun", "position": [0, 5, 0], "components": [{"type": "ParticleSystem", "fields": {
        "duration": 100, "play_on_awake": false, "speed": 1, "collision": true}}]}]})");
    ASSERT_NE(engine_.scenes().load_file_now("scenes/walk.json", LoadMode::single), nullptr);
    find_object("Stick")->get_component<Joystick>()->set_input({0.3f, 1});
    auto* gun = find_object("Gun")->get_component<ParticleSystem>();
    for (int i = 0; i < 20; ++i) gun->play();
    warm_up();
    const Vec3 before = find_object("Dog")->transform().position();
    EXPECT_EQ(allocations_in(600), 0);
    EXPECT_GT(glm::distance(find_object("Dog")->transform().position(), before), 20);
    EXPECT_GT(find_object("Dog")->get_component<AnimalPose>()->gait_phase(), 10) << "in stride";
    EXPECT_EQ(gun->particle_count(), 20);
}

// Tweens that loop for ever, a looping sequence with a callback, and a delayed call that
// makes the next one when it fires: all of it reuses the records of the tween pool.
TEST_F(SteadyFrameTest, TweensInSteadyStateMakeNoHeapAllocation) {
    struct Rearm {
        int fired = 0;
        void again() {
            tween::delayed_call(0.05f, [this] {
                ++fired;
                again();
            });
        }
    } rearm;
    for (int i = 0; i < 50; ++i) {
        Transform& t = object("Tweened").transform();
        tween::local_position(t, {1, 0, 0}, 0.3f).set_loops(-1, LoopType::yoyo);
        tween::rotation(t, {0, 90, 0}, 0.4f).set_loops(-1, LoopType::incremental).set_real_time();
        auto s = tween::sequence();
        s.append(tween::scale(t, {2, 2, 2}, 0.2f)).interval(0.1f).callback([] {});
        s.set_loops(-1);
    }
    rearm.again();
    warm_up();
    EXPECT_EQ(allocations_in(600), 0);
    EXPECT_GT(rearm.fired, 100);
}

// Our side of drawing a frame (reading the scene, culling for the camera and the sun's shadow
// map, batching, posing a skinned dog's bones, laying out texts and rectangles, submitting to
// GL, here a table of stubs) reuses its lists and buffers.
TEST_F(SteadyFrameTest, DrawingASteadyFrameAllocatesNothing) {
    std::ifstream mesh(engine::default_content_root() + "/assets/meshes/Dog.gltf");
    std::ostringstream text;
    text << mesh.rdbuf();
    write_content("assets/meshes/Dog.gltf", text.str());
    write_content("assets/animals.json", R"({"meshes": ["Dog"]})");
    write_content("scenes/draw.json", R"({"objects": [
      {"name": "Dog", "position": [-2, 0, 0], "components": [{"type": "AnimalPose"}], "children": [
        {"name": "Body", "components": [{"type": "SkinnedMeshRenderer", "fields": {"mesh": "Dog"}}]}]},
      {"name": "Camera", "tag": "MainCamera", "position": [0, 2, -10], "components": [{"type": "Camera"}]},
      {"name": "Box", "components": [{"type": "MeshRenderer", "fields": {"shape": "box"}}]},
      {"name": "Ball", "position": [2, 0, 0], "components": [{"type": "MeshRenderer", "fields": {"shape": "sphere"}}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Panel", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"fill_amount": 0.6, "fill_method": "radial"}}]},
        {"name": "Coins", "components": [{"type": "RectTransform"}, {"type": "Text", "fields": {"text": "Coins 12"}}]}]}]})");
    ASSERT_NE(engine_.scenes().load_file_now("scenes/draw.json", LoadMode::single), nullptr);
    pt::engine::gl::TableScope keep_real_table;
    pt::engine::GlRenderer renderer;
    std::string error;
    ASSERT_TRUE(
        renderer.init(pt::engine::gl::stub_function, pt::engine::default_content_root(), error))
        << error;
    engine_.set_draw_hook([] {});  // drawn frames: the dog's bones are posed every frame
    pt::engine::SceneView view;
    pt::engine::UiFrame ui;
    auto draw = [&] {
        pt::engine::gather_scene(engine_.world(), {640, 360}, view);
        ui.clear();
        pt::engine::layout_ui(engine_.world(), {640, 360}, {0, 0, 640, 360}, view.camera, {}, ui);
        pt::engine::layout_markers(engine_.world(), view, {640, 360}, ui);
        renderer.draw(view, ui, 640, 360);
        renderer.present(640, 360);
    };
    for (int i = 0; i < 5; ++i) {
        frames(1);  // the dog's pose
        draw();
    }
    EXPECT_EQ(process_allocations::made_by([&] {
                  for (int i = 0; i < 100; ++i) {
                      frames(1);
                      draw();
                  }
              }),
              0);
    EXPECT_EQ(renderer.stats().meshes_drawn, 3);
    EXPECT_GT(renderer.stats().shadow_draws, 0);
}

// A finger dragging a scroll rect back and forth, frame after frame, allocates nothing: the
// drags ride the input queue's list, the viewports the frame's.
TEST_F(SteadyFrameTest, DraggingAScrollRectAllocatesNothing) {
    write_content(
        "scenes/strip.json",
        R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "View", "components": [{"type": "RectTransform", "fields": {"size_delta": [600, 200]}},
            {"type": "ScrollRect", "fields": {"content": "Canvas/Strip", "min_position": [-300, 0], "max_position": [300, 0]}}]},
        {"name": "Strip", "components": [{"type": "RectTransform"}], "children": [
            {"name": "Card", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]}]}]}]})");
    ASSERT_NE(engine_.scenes().load_file_now("scenes/strip.json", LoadMode::single), nullptr);
    pt::engine::Controls controls(engine_.input());
    pt::engine::UiFrame ui;
    int frame = 0;
    auto drag = [&] {
        ui.clear();
        pt::engine::layout_ui(engine_.world(), {640, 360}, {0, 0, 640, 360}, nullptr,
                              controls.state(), ui);
        const float x = 320 + 100 * std::sin(frame++ * 0.1f);
        if (frame % 60 == 1) controls.pointer_down({320, 180}, ui);
        controls.pointer_move({x, 180}, ui);
        if (frame % 60 == 0) controls.pointer_up({x, 180}, ui);
        engine_.step();
    };
    for (int i = 0; i < 120; ++i) drag();
    EXPECT_EQ(process_allocations::made_by([&] {
                  for (int i = 0; i < 300; ++i) drag();
              }),
              0);
    EXPECT_NE(pt::testing::component_at<pt::RectTransform>("Canvas/Strip").anchored_position.x, 0)
        << "the strip was dragged";
}

}  // namespace

// Destroys one of the animals made beforehand every few frames, some at once and some after a
// delay, and logs a line naming it the way an enemy's volume names the dog entering it.
class Culler : public Behaviour {
  public:
    std::vector<GameObject*> herd;
    int culled = 0;
    void update() override {
        if (herd.empty() || ++frame_ % 3 != 0) return;
        GameObject& animal = *herd.back();
        herd.pop_back();
        log::info_joined({"trigeringggg  ", animal.name(), " (", "SphereCollider", ")"});
        destroy(animal, culled++ % 2 ? 0.5 : 0.0);
    }

  private:
    int frame_ = 0;
};
OWN_COMPONENT(Culler)

TEST_F(SteadyFrameTest, DestroyingObjectsAndLoggingTheirNamesAllocateNothing) {
    auto* culler = object("Culler").add_component<Culler>();
    GameObject& herd = object("Herd");
    for (int i = 0; i < 200; ++i) {
        GameObject& animal = object("Enemy_Wolf_" + std::to_string(i), &herd);
        object("Body", &animal).add_component<SphereCollider>();
        object("Volume", &animal).add_component<BoxCollider>()->is_trigger = true;
        culler->herd.push_back(&animal);
    }
    log::keep_recent(16);  // bounded, as the game keeps it: the older lines are let go
    warm_up();
    EXPECT_EQ(allocations_in(300), 0);
    log::keep_recent(0);
    EXPECT_EQ(culler->culled, 140);
    culler->herd.clear();
    frames(60);  // the last delays run out
    EXPECT_EQ(herd.transform().child_count(), 200 - 140);
    EXPECT_EQ(log::lines().back().text, "trigeringggg  Enemy_Wolf_60 (SphereCollider)");
}
