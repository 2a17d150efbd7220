#include "engine/engine.h"

#include <cmath>

#include "engine/device_backend.h"
#include "engine/draw_registry.h"
#include "platform/log.h"

namespace pt::engine {
namespace {

Engine* g_current = nullptr;

}  // namespace

std::string default_content_root() {
    return std::string(PAWTOWN_SOURCE_DIR) + "/content";
}

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      draw_(std::make_unique<DrawRegistry>()),
      random_(options_.seed),
      previous_(g_current) {
    if (options_.content_root.empty()) options_.content_root = default_content_root();
    g_current = this;
    world_ = std::make_unique<World>();
    scheduler_ = std::make_unique<Scheduler>(*world_, time_);
    physics_ = std::make_unique<PhysicsWorld>(*world_);
    tweens_ = std::make_unique<TweenSystem>(*world_, time_);
    navigation_ =
        std::make_unique<NavigationWorld>(*world_, options_.content_root, options_.nav_cache);
    scenes_ = std::make_unique<SceneManager>(*world_, options_.content_root, time_);
    ads_ = std::make_unique<AdService>();
}

Engine::~Engine() {
    // Routines first: their frames may hold handles into the world.
    scenes_.reset();
    scheduler_.reset();
    world_.reset();
    physics_.reset();  // after the world: colliders leave it as they go
    // After the world too: agents and surfaces leave it as they go.
    navigation_.reset();
    g_current = previous_;
}

Engine& Engine::current() {
    if (!g_current) {
        // No object or behaviour exists outside an engine, so this is a tool or test calling
        // engine code too early or too late: said, and refused.
        log::error("No engine is running: the call has no world to act on");
        throw NoEngine("no engine is running");
    }
    return *g_current;
}

Engine* Engine::running() {
    return g_current;
}

Engine* engine_for(std::string_view call) {
    if (!g_current) log::error("No engine is running for " + std::string(call) + "; ignored");
    return g_current;
}

SettingsStore& Engine::store() {
    if (options_.store) return *options_.store;
    if (!no_store_reported_) {
        no_store_reported_ = true;
        log::error(
            "settings store: this engine was given none; settings are neither read nor kept");
    }
    return no_store_;
}

void Engine::step(double real_seconds) {
    if (!(real_seconds >= 0)) real_seconds = options_.frame_seconds;  // also NaN
    if (observer_) observer_->before_frame(real_seconds);
    real_seconds = seconds_as_meant(real_seconds);  // a frame of fixed_delta() is one step
    // 1. Time.
    time_.advance(real_seconds);
    // 2. First-frame calls.
    world_->run_starts();
    // 3. Fixed steps: as many whole steps as the scaled time holds, but no more than a third of
    // a second's worth in one frame. The rest is carried to later frames, up to a bounded
    // backlog: a huge time scale slows physics down instead of stalling the frame.
    time_.fixed_accumulator += time_.dt;
    const int most_steps = static_cast<int>(std::ceil(TimeState::max_dt / time_.fixed_dt));
    for (int steps = 0; steps < most_steps && time_.holds_fixed_step(); ++steps) {
        time_.fixed_accumulator -= time_.fixed_dt;
        time_.in_fixed_step = true;
        world_->run_fixed_updates();
        physics_->step();
        scheduler_->run_fixed_step();
        time_.in_fixed_step = false;
    }
    if (time_.fixed_accumulator > TimeState::max_fixed_backlog)
        time_.fixed_accumulator = TimeState::max_fixed_backlog;
    // 4. Input.
    // The system's warnings come with the input.
    if (take_signalled_low_memory()) input_.warn_low_memory();
    input_.deliver();
    // 5. Per-frame calls.
    world_->run_updates();
    // 6. Due delayed calls and routines.
    scenes_->poll();
    scheduler_->run_due();
    ads_->run_frame(time_.frame);
    // 7. Tweens advance (scaled or real time, per tween).
    tweens_->step();
    // 8. After-frame calls.
    world_->run_late_updates();
    // 9. Drawing (window only).
    if (draw_hook_) draw_hook_();
    // 10. End of frame.
    scheduler_->run_end_of_frame();
    world_->process_destroys(time_.time + TimeState::due_slack);
    scenes_->end_of_frame();
    if (observer_) observer_->after_frame();
}

void Engine::run_frames(std::int64_t frames) {
    // A stop signal ends the run at the end of the frame in which it came.
    for (std::int64_t i = 0; i < frames && !device_.quit_requested && !stop_signal(); ++i) step();
}

void Engine::run_seconds(double seconds) {
    double frames = std::ceil(seconds / options_.frame_seconds - 1e-9);
    if (!(frames > 0)) return;       // also NaN
    constexpr double most = 9.0e15;  // far beyond any run, and still exact in a double
    run_frames(static_cast<std::int64_t>(frames < most ? frames : most));
}

}  // namespace pt::engine
