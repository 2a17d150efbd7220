#include "engine/window/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "engine/device_backend.h"
#include "engine/screen_state.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/render.h"

namespace pt::engine {
namespace {

// SDL is started once per process and stays up: tests open several windows in a row.
bool start_sdl(bool offscreen, std::string& error) {
    static bool started = false;
    if (started) return true;
    if (offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // Ctrl-C is the game's, not SDL's
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        error = std::string("SDL did not start: ") + SDL_GetError();
        return false;
    }
    started = true;
    return true;
}

void* gl_function(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

bool display_available() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

Window::~Window() {
    renderer_.reset();  // its GL objects go while their context is still there
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
}

std::unique_ptr<Window> Window::open(const WindowOptions& options, const std::string& content_root,
                                     std::string& error) {
    if (!start_sdl(options.offscreen, error)) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    std::unique_ptr<Window> w(new Window());
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!w->window_) {
        error = std::string("the window did not open: ") + SDL_GetError();
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    // The display's rate: wait for its refresh where the driver can, else pace by it.
    w->vsync_ = !options.offscreen && SDL_GL_SetSwapInterval(1) == 0;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        w->refresh_hz_ = mode.refresh_rate;
    w->renderer_ = std::make_unique<GlRenderer>();
    if (!w->renderer_->init(gl_function, content_root, error)) return nullptr;
    return w;
}

void Window::drawable_size(int& w, int& h) const {
    SDL_GL_GetDrawableSize(window_, &w, &h);
}

// The size the frame is drawn at: the game's rendering resolution, never above the window's own
// pixels (the frame is then stretched over the window, as a phone stretches a lowered one).
void Window::target_size(int& w, int& h) const {
    int dw = 0, dh = 0;
    drawable_size(dw, dh);
    w = std::clamp(screen::width(), 1, std::max(dw, 1));
    h = std::clamp(screen::height(), 1, std::max(dh, 1));
}

// Window coordinates (SDL's points) in the pixels of the frame the interface is laid out in.
Vec2 Window::to_pixels(int x, int y) const {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    target_size(dw, dh);
    return Vec2(
        static_cast<float>(x) * static_cast<float>(dw) / static_cast<float>(std::max(ww, 1)),
        static_cast<float>(y) * static_cast<float>(dh) / static_cast<float>(std::max(wh, 1)));
}

void Window::draw(const World& world) {
    int dw = 0, dh = 0;
    drawable_size(dw, dh);
    if (dw <= 0 || dh <= 0) return;
    int w = 0, h = 0;
    target_size(w, h);
    const Vec2 size(static_cast<float>(w), static_cast<float>(h));
    gather_scene(world, size, scene_);
    ui_.clear();
    const UiInputState input = controls_ ? controls_->state() : UiInputState{};
    // Markers point into the world, so they sit under the interface: a dialogue covers them.
    layout_markers(world, scene_, size, ui_);
    layout_ui(world, size, frame_safe_rect(w, h), scene_.camera, input, ui_);
    renderer_->draw(scene_, ui_, w, h);
    if (overlay_) overlay_();  // into the frame just drawn, which is still bound
    renderer_->present(dw, dh);
    SDL_GL_SwapWindow(window_);
}

// The window is the game's display: its pixels are the native resolution, and a new size (a
// resize, full screen) is a new display.
void Window::tell_display() {
    int dw = 0, dh = 0;
    drawable_size(dw, dh);
    if (dw > 0 && dh > 0 && (dw != display_w_ || dh != display_h_)) {
        display_w_ = dw;
        display_h_ = dh;
        set_display(dw, dh);
    }
    screen::set_full_screen((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0);
}

bool Window::save_screenshot(const std::string& path, std::string& error) {
    Image8 image;
    renderer_->read_pixels(image);
    if (image.width == 0) {
        error = path + ": nothing has been drawn yet";
        return false;
    }
    return write_png(path, image, error);
}

void Window::f12_screenshot(const std::string& dir) {
    namespace fs = std::filesystem;
    const fs::path folder = dir.empty() ? fs::current_path() : fs::path(dir);
    // A fresh name: an earlier screenshot is never overwritten.
    const std::string stem = "pawtown-" + timestamp();
    fs::path path = folder / (stem + ".png");
    for (int n = 2; fs::exists(path); ++n)
        path = folder / (stem + "-" + std::to_string(n) + ".png");
    std::string error;
    if (save_screenshot(path.string(), error))
        log::info("Screenshot saved: " + path.string());
    else
        log::error("Screenshot not saved: " + error);
}

void Window::handle(const SDL_Event& e, Engine& engine) {
    if (event_filter_ && event_filter_(e)) return;
    Controls& c = *controls_;
    switch (e.type) {
        case SDL_APP_LOWMEMORY:
            // The system is short of memory: the game hears it as the low-memory warning.
            notify_low_memory();
            break;
        case SDL_QUIT:
            // Closing the window ends the game, as the exit dialog's confirm does.
            device::quit();
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                if (!lost_focus_) {
                    c.focus_lost(engine.world());
                    lost_focus_ = true;
                    halt_pending_ = !limited_;
                }
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                tell_display();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                       e.window.event == SDL_WINDOWEVENT_RESTORED ||
                       e.window.event == SDL_WINDOWEVENT_SHOWN) {
                lost_focus_ = false;
                halt_pending_ = false;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                c.pointer_down(to_pixels(e.button.x, e.button.y), ui_);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
                c.pointer_up(to_pixels(e.button.x, e.button.y), ui_);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                c.pointer_move(to_pixels(e.motion.x, e.motion.y), ui_);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            int w = 0, h = 0;
            drawable_size(w, h);
            const Vec2 at(e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h));
            if (e.type == SDL_FINGERDOWN) c.pointer_down(at, ui_);
            if (e.type == SDL_FINGERUP) c.pointer_up(at, ui_);
            if (e.type == SDL_FINGERMOTION) c.pointer_move(at, ui_);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            if (down && e.key.repeat) break;
            switch (e.key.keysym.sym) {
                case SDLK_w:
                case SDLK_UP:
                    c.key(ControlKey::up, down, ui_);
                    break;
                case SDLK_s:
                case SDLK_DOWN:
                    c.key(ControlKey::down, down, ui_);
                    break;
                case SDLK_a:
                case SDLK_LEFT:
                    c.key(ControlKey::left, down, ui_);
                    break;
                case SDLK_d:
                case SDLK_RIGHT:
                    c.key(ControlKey::right, down, ui_);
                    break;
                case SDLK_SPACE:
                    c.key(ControlKey::space, down, ui_);
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    c.key(ControlKey::enter, down, ui_);
                    break;
                case SDLK_ESCAPE:
                case SDLK_AC_BACK:
                    c.key(ControlKey::escape, down, ui_);
                    break;
                case SDLK_TAB:
                    c.key((e.key.keysym.mod & KMOD_SHIFT) ? ControlKey::shift_tab : ControlKey::tab,
                          down, ui_);
                    break;
                case SDLK_F12:
                    if (down) screenshot_wanted_ = true;
                    break;
                case SDLK_F11:
                    if (down) toggle_full_screen();
                    break;
                default:
                    break;
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            SDL_GameControllerOpen(e.cdevice.which);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ||
                e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.caxis.which);
                if (!pad) break;
                const float x =
                    SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0f;
                const float y =
                    SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY) / 32767.0f;
                c.pad_stick(Vec2(x, -y));
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            switch (e.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_A:
                    c.pad_button(PadButton::a, down, ui_);
                    break;
                case SDL_CONTROLLER_BUTTON_BACK:
                    c.pad_button(PadButton::back, down, ui_);
                    break;
                case SDL_CONTROLLER_BUTTON_START:
                    c.pad_button(PadButton::start, down, ui_);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_UP:
                    c.pad_button(PadButton::dpad_up, down, ui_);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                    c.pad_button(PadButton::dpad_down, down, ui_);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                    c.pad_button(PadButton::dpad_left, down, ui_);
                    break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                    c.pad_button(PadButton::dpad_right, down, ui_);
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
}

// F11: the player's choice of full screen. The game's own wish for full screen (a phone's
// habit) is kept in its screen state but does not take a desktop window over.
void Window::toggle_full_screen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    tell_display();
}

bool Window::pump(Engine& engine) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e, engine);
    // Out of focus, the game waits for the window to come back without spinning: one blocking
    // wait per event, and no frames at all.
    while (lost_focus_ && !halt_pending_ && !closed_ && SDL_WaitEvent(&e)) handle(e, engine);
    return !closed_;
}

int Window::run(Engine& engine, const PlayLimits& limits) {
    controls_ = std::make_unique<Controls>(engine.input());
    limited_ = limits.frames >= 0;
    engine.set_draw_hook([this, &engine] { draw(engine.world()); });
    tell_display();
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    std::int64_t frames = 0;
    while (!device::quit_requested() && (!limited_ || frames < limits.frames)) {
        const bool was_waiting = lost_focus_ && !halt_pending_;
        if (!pump(engine)) break;
        if (was_waiting) last = clock::now();  // time out of focus is not game time
        controls_->before_frame(ui_);
        const auto now = clock::now();
        const double real = std::chrono::duration<double>(now - last).count();
        last = now;
        engine.step(limited_ ? -1 : real);
        ++frames;
        halt_pending_ = false;
        if (screenshot_wanted_) {
            screenshot_wanted_ = false;
            f12_screenshot(limits.screenshot_dir);
        }
        if (!vsync_ && !limited_) {
            // No swap interval to wait on: sleep out the rest of the display's frame.
            const double frame = 1.0 / refresh_hz_;
            const double spent = std::chrono::duration<double>(clock::now() - now).count();
            if (spent < frame) SDL_Delay(static_cast<Uint32>((frame - spent) * 1000));
        }
    }
    engine.set_draw_hook(nullptr);
    int status = 0;
    if (!limits.screenshot.empty()) {
        std::string error;
        if (save_screenshot(limits.screenshot, error)) {
            log::info("Screenshot saved: " + limits.screenshot);
        } else {
            log::error("Screenshot not saved: " + error);
            status = 1;
        }
    }
    return status;
}

}  // namespace pt::engine
