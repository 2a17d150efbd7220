// The engine: one frame step over the world, the schedule, time, input and scene loading.
// One engine is current at a time; the platform's free functions reach it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/input_queue.h"
#include "engine/navigation_world.h"
#include "engine/physics_world.h"
#include "engine/scene_manager.h"
#include "engine/scheduler.h"
#include "engine/time_state.h"
#include "engine/tween_system.h"
#include "engine/world.h"

namespace pt::engine {

struct EngineOptions {
    double frame_seconds = 1.0 / 60.0;  // fixed real frame length (headless and scenario runs)
    std::uint32_t seed = 1;
    std::string content_root;  // default: the source tree's content/ folder
    // Where baked navigation meshes are kept between runs (navigation_cache.h has the user's
    // cache folder); empty: in memory only.
    std::string nav_cache;
};

class Engine {
  public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool has_current();

    // One frame, with the given real duration (the fixed frame length when negative).
    void step(double real_seconds = -1);
    void run_frames(std::int64_t frames);
    // Runs whole frames until at least this much real (unscaled) time has passed.
    void run_seconds(double seconds);

    World& world() { return *world_; }
    Scheduler& scheduler() { return *scheduler_; }
    TimeState& time() { return time_; }
    InputQueue& input() { return input_; }
    SceneManager& scenes() { return *scenes_; }
    PhysicsWorld& physics() { return *physics_; }
    TweenSystem& tweens() { return *tweens_; }
    NavigationWorld& navigation() { return *navigation_; }
    const EngineOptions& options() const { return options_; }
    // Step 9: the window's drawing of the frame; headless runs have none.
    void set_draw_hook(std::function<void()> hook) { draw_hook_ = std::move(hook); }

  private:
    std::function<void()> draw_hook_;
    EngineOptions options_;
    TimeState time_;
    InputQueue input_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<TweenSystem> tweens_;
    std::unique_ptr<NavigationWorld> navigation_;
    Engine* previous_ = nullptr;
};

inline World& current_world() {
    return Engine::current().world();
}

// The source tree's content/ folder: where an engine looks when its options name none.
std::string default_content_root();

}  // namespace pt::engine
