// The engine: one frame step over the world, the schedule, time, input and scene loading.
// One engine is current at a time; the platform's free functions reach it. Everything a running
// game keeps belongs to its engine (world, schedule, physics, store, sound, device flags,
// assets, the random source); nothing of it outlives the engine, and with no engine running a
// platform call writes an error line and does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/ad_service.h"
#include "engine/assets.h"
#include "engine/audio_backend.h"
#include "engine/device_backend.h"
#include "engine/input_queue.h"
#include "engine/navigation_world.h"
#include "engine/physics_world.h"
#include "engine/scene_manager.h"
#include "engine/scheduler.h"
#include "engine/screen_state.h"
#include "engine/settings_store.h"
#include "engine/time_state.h"
#include "engine/tween_system.h"
#include "engine/world.h"

namespace pt {
class Material;
}

namespace pt::engine {

struct DrawRegistry;

struct EngineOptions {
    double frame_seconds = 1.0 / 60.0;  // fixed real frame length (headless and scenario runs)
    std::uint32_t seed = 1;
    std::string content_root;  // default: the source tree's content/ folder
    // Where baked navigation meshes are kept between runs (navigation_cache.h has the user's
    // cache folder); empty: in memory only.
    std::string nav_cache;
    // The settings the game reads and writes; must outlive the engine. With none, settings are
    // neither read nor kept: the first use says why in an error line.
    SettingsStore* store = nullptr;
};

// Sees every frame from outside the game, just before its step begins and just after it ends:
// a recording of the player's input is one.
class FrameObserver {
  public:
    virtual ~FrameObserver() = default;
    // The frame's real length, as the step will take it.
    virtual void before_frame(double real_seconds) = 0;
    virtual void after_frame() = 0;
};

// Raised by Engine::current() when no engine runs: the call had nothing to act on.
class NoEngine : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// The sky outlives scenes, so it is kept with the generation of the asset lists it was set
// under: once the lists are read again that material no longer exists.
struct SkyState {
    const Material* material = nullptr;
    std::uint64_t generation = 0;
};

class Engine {
  public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine, for engine code that only runs inside one (an object's or a
    // behaviour's call). With none: an error line and NoEngine.
    static Engine& current();
    // The running engine, or nullptr.
    static Engine* running();
    static bool has_current() { return running() != nullptr; }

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
    ScreenState& screen() { return screen_; }
    AdService& ads() { return *ads_; }
    // Step 9: the window's drawing of the frame; headless runs have none.
    void set_draw_hook(std::function<void()> hook) { draw_hook_ = std::move(hook); }
    // One observer at a time; nullptr for none. It must outlive its use.
    void set_frame_observer(FrameObserver* observer) { observer_ = observer; }
    FrameObserver* frame_observer() const { return observer_; }
    // Whether frames are drawn (a window's run): what only drawing reads need not be worked out
    // otherwise.
    bool draws() const { return static_cast<bool>(draw_hook_); }

    AudioState& audio() { return audio_; }
    DeviceState& device() { return device_; }
    AssetRegistry& assets() { return assets_; }
    SkyState& sky() { return sky_; }
    // The live components drawing visits (engine/draw_registry.h).
    DrawRegistry& draw() { return *draw_; }
    std::mt19937& random() { return random_; }
    // Event hooks running one inside another right now.
    int& hook_nesting() { return hook_nesting_; }
    // The store given to the engine; without one, a store that keeps nothing (said once).
    SettingsStore& store();
    // Gives the engine another store (nullptr: none); it must outlive its use.
    void use_store(SettingsStore* store) { options_.store = store; }

  private:
    std::function<void()> draw_hook_;
    FrameObserver* observer_ = nullptr;
    EngineOptions options_;
    TimeState time_;
    InputQueue input_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<TweenSystem> tweens_;
    std::unique_ptr<NavigationWorld> navigation_;
    AudioState audio_;
    DeviceState device_;
    AssetRegistry assets_;
    SkyState sky_;
    std::unique_ptr<DrawRegistry> draw_;
    std::mt19937 random_;
    int hook_nesting_ = 0;
    SettingsStore no_store_;  // never opened: reads give defaults, writes keep nothing
    bool no_store_reported_ = false;
    ScreenState screen_;
    // Ends after the world (with the engine's members): its threads only hand work to it.
    std::unique_ptr<AdService> ads_;
    Engine* previous_ = nullptr;
};

inline World& current_world() {
    return Engine::current().world();
}

// The running engine for a call that may come when none runs (from a tool, a test, a static
// handle read late): with none, an error line naming the call, and nullptr, so that the caller
// answers with its default.
Engine* engine_for(std::string_view call);

// The source tree's content/ folder: where an engine looks when its options name none.
std::string default_content_root();

}  // namespace pt::engine
