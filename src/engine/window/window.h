// The game's window: SDL2 for the window, its events and an OpenGL 3.3 core context; the only
// place that sees SDL. It draws the engine's frames at step 9, maps the player's input onto
// the on-screen controls, takes screenshots and pauses the game while it is not in front.
//
// An inspector overlay plugs in through two seams: an event filter that sees every SDL event
// before the game does (and may keep it), and an overlay call made after the scene is drawn,
// into the same frame (so screenshots show it), before the frame is shown.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/window/controls.h"
#include "engine/window/gl_renderer.h"
#include "engine/window/png_io.h"
#include "engine/window/scene_view.h"
#include "engine/window/ui_layout.h"

union SDL_Event;
struct SDL_Window;

namespace pt::engine {

// The GL the window asks for: 3.3 core on the desktop, ES 3.0 in the browser (WebGL 2). Every
// shader is written once for both; a desktop driver with ES 3 serves to test them as the browser
// will compile them.
enum class ContextKind { core33, es3 };

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    // Drawn without a display, through SDL's offscreen driver (EGL): for screenshots and tests.
    bool offscreen = false;
    std::string title = "Pawtown";
#ifdef __EMSCRIPTEN__
    ContextKind context = ContextKind::es3;
#else
    ContextKind context = ContextKind::core33;
#endif
};

struct PlayLimits {
    // Frames to run, then stop; -1 runs until the game quits or the window closes. A limited
    // run steps fixed frames (the engine's frame length) so that it repeats exactly.
    std::int64_t frames = -1;
    // Written from the last frame when the run ends, unless a stop signal ended it; "" for none.
    std::string screenshot;
    std::string screenshot_dir;  // where F12 writes; "" for the working directory
};

class Window {
  public:
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window and its context and readies drawing; nullptr, saying why, on failure.
    static std::unique_ptr<Window> open(const WindowOptions& options,
                                        const std::string& content_root, std::string& error);

    // Runs the engine in the window until the limits, a quit, the window's close or a stop
    // signal (engine::stop_signal). Returns 0, or 1 when a screenshot asked for could not be
    // written. A limited run ends with a log line of what a frame cost the game's thread in CPU
    // time (its step and drawing, the median).
    int run(Engine& engine, const PlayLimits& limits);
    // run() in three parts, for a loop that is not ours: before the first frame; one frame
    // (false once the run is over); after the last.
    void begin(Engine& engine, const PlayLimits& limits);
    bool frame(Engine& engine);
    int finish(Engine& engine);
#ifdef __EMSCRIPTEN__
    // run() on the browser's animation frames: returns at once; `done` gets run()'s status when
    // the game has ended. The window and the engine must outlive the run.
    void run_in_browser(Engine& engine, const PlayLimits& limits, std::function<void(int)> done);
#endif
    // Called before each frame's step: another player's hands (the page's autopilot) queue
    // their input there, as the player's own is queued while events are read.
    void set_before_step(std::function<void()> hook) {
        before_step_ = std::move(hook);
    }
    // For a replay shown in the window, whose frames the caller steps and whose input comes from
    // the recording: handles the window's own events (closing it, F12 for a screenshot into the
    // working directory) and gives the game none of the player's. False once the window closed.
    bool pump_without_input();
    // A line for the person at the window, drawn over the top of every frame until it is set
    // empty (a scene file that did not load under `play --watch`). It takes no clicks.
    void set_notice(std::string text) {
        notice_ = std::move(text);
    }
    // The back key, from outside the window's own events (the browser's back gesture).
    void back_key();
    // A point of the frame the interface is laid out in, in the window's coordinates (SDL's
    // points: CSS pixels in the browser), where a click or touch would land on it.
    Vec2 to_window(Vec2 pixels) const;

    // Draws the engine's current state into the window's framebuffer (what step 9 does).
    void draw(const World& world);
    // The last frame drawn, as pixels or into a PNG file.
    void capture(Image8& out) {
        renderer_->read_pixels(out);
    }
    bool save_screenshot(const std::string& path, std::string& error);

    // The inspector's seams.
    void set_event_filter(std::function<bool(const SDL_Event&)> filter) {
        event_filter_ = std::move(filter);
    }
    void set_overlay(std::function<void()> overlay) {
        overlay_ = std::move(overlay);
    }

    // For an overlay that speaks to SDL and GL itself.
    SDL_Window* sdl_window() const {
        return window_;
    }
    void* gl_context() const {
        return context_;
    }

    const UiFrame& interface() const {
        return ui_;
    }
    const GlRenderer& renderer() const {
        return *renderer_;
    }
    Controls& controls() {
        return *controls_;
    }

  private:
    Window() = default;
    // Handles the waiting events; false once the window was closed.
    bool pump(Engine& engine);
    void handle(const SDL_Event& e, Engine& engine);
    void draw_frame(const World& world);
    void drawable_size(int& w, int& h) const;
    void target_size(int& w, int& h) const;
    void tell_display();
    void toggle_full_screen();
    Vec2 to_pixels(int x, int y) const;
    void f12_screenshot(const std::string& dir);
    void add_notice(int w, int h);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool vsync_ = false;
    int refresh_hz_ = 60;
    int display_w_ = 0, display_h_ = 0;  // the size last told to the engine as its display
    bool closed_ = false;
    bool lost_focus_ = false;    // the game waits until the window is in front again
    bool halt_pending_ = false;  // one more frame first, so the pause screen is shown
    bool came_back_ = false;     // in front again: the time away is not a frame's
    bool screenshot_wanted_ = false;
    bool limited_ = false;
    std::unique_ptr<GlRenderer> renderer_;
    SceneView scene_;
    UiFrame ui_;
    std::unique_ptr<Controls> controls_;
    std::function<bool(const SDL_Event&)> event_filter_;
    std::function<void()> overlay_;
    std::function<void()> before_step_;
    std::string notice_;

    // The run in hand.
    using Clock = std::chrono::steady_clock;
    PlayLimits limits_;
    std::int64_t frames_ = 0;
    Clock::time_point last_;
    struct FrameCost {
        double whole, drawing;  // CPU seconds of the game's thread
    };
    std::vector<FrameCost> frame_costs_;  // per frame of a limited run
    double draw_cost_ = 0;                // of the frame in hand
#ifdef __EMSCRIPTEN__
    Engine* browser_engine_ = nullptr;
    std::function<void(int)> browser_done_;
#endif
};

// Whether a display is there to open a window on (X11 or Wayland).
bool display_available();

}  // namespace pt::engine
