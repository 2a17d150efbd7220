// The game's window: SDL2 for the window, its events and an OpenGL 3.3 core context; the only
// place that sees SDL. It draws the engine's frames at step 9, maps the player's input onto
// the on-screen controls, takes screenshots and pauses the game while it is not in front.
//
// An inspector overlay plugs in through two seams: an event filter that sees every SDL event
// before the game does (and may keep it), and an overlay call made after the scene is drawn,
// into the same frame (so screenshots show it), before the frame is shown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/window/controls.h"
#include "engine/window/gl_renderer.h"
#include "engine/window/png_io.h"
#include "engine/window/scene_view.h"
#include "engine/window/ui_layout.h"

union SDL_Event;
struct SDL_Window;

namespace pt::engine {

struct WindowOptions {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    // Drawn without a display, through SDL's offscreen driver (EGL): for screenshots and tests.
    bool offscreen = false;
    std::string title = "Pawtown";
};

struct PlayLimits {
    // Frames to run, then stop; -1 runs until the game quits or the window closes. A limited
    // run steps fixed frames (the engine's frame length) so that it repeats exactly.
    std::int64_t frames = -1;
    std::string screenshot;      // written from the last frame when the run ends; "" for none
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

    // Runs the engine in the window until the limits, a quit or the window's close. Returns 0,
    // or 1 when a screenshot asked for could not be written.
    int run(Engine& engine, const PlayLimits& limits);

    // Draws the engine's current state into the window's framebuffer (what step 9 does).
    void draw(const World& world);
    // The last frame drawn, as pixels or into a PNG file.
    void capture(Image8& out) { renderer_->read_pixels(out); }
    bool save_screenshot(const std::string& path, std::string& error);

    // The inspector's seams.
    void set_event_filter(std::function<bool(const SDL_Event&)> filter) {
        event_filter_ = std::move(filter);
    }
    void set_overlay(std::function<void()> overlay) { overlay_ = std::move(overlay); }

    // For an overlay that speaks to SDL and GL itself.
    SDL_Window* sdl_window() const { return window_; }
    void* gl_context() const { return context_; }

    const UiFrame& interface() const { return ui_; }
    const GlRenderer& renderer() const { return *renderer_; }
    Controls& controls() { return *controls_; }

  private:
    Window() = default;
    // Handles the waiting events; false once the window was closed.
    bool pump(Engine& engine);
    void handle(const SDL_Event& e, Engine& engine);
    void drawable_size(int& w, int& h) const;
    void target_size(int& w, int& h) const;
    void tell_display();
    void toggle_full_screen();
    Vec2 to_pixels(int x, int y) const;
    void f12_screenshot(const std::string& dir);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool vsync_ = false;
    int refresh_hz_ = 60;
    int display_w_ = 0, display_h_ = 0;  // the size last told to the engine as its display
    bool closed_ = false;
    bool lost_focus_ = false;    // the game waits until the window is in front again
    bool halt_pending_ = false;  // one more frame first, so the pause screen is shown
    bool screenshot_wanted_ = false;
    bool limited_ = false;
    std::unique_ptr<GlRenderer> renderer_;
    SceneView scene_;
    UiFrame ui_;
    std::unique_ptr<Controls> controls_;
    std::function<bool(const SDL_Event&)> event_filter_;
    std::function<void()> overlay_;
};

// Whether a display is there to open a window on (X11 or Wayland).
bool display_available();

}  // namespace pt::engine
