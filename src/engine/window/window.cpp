#include "engine/window/window.h"

#include <SDL2/SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "engine/device_backend.h"
#include "engine/sanitizer_support.h"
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

// The CPU time of the calling thread, in seconds: what a frame costs the game's own thread, not
// a driver's rasterising threads or the time it waits for them. In the browser the game's one
// thread hands its drawing to the browser's GPU process, and its wall time is its CPU time.
double thread_cpu_seconds() {
#ifdef __EMSCRIPTEN__
    return emscripten_get_now() / 1000.0;
#else
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
#endif
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

#ifdef __EMSCRIPTEN__
// The CSS safe-area insets of the page (web/index.html's #safe-area probe), scaled from the
// canvas's CSS pixels to its drawing buffer's.
EM_JS(void, page_safe_insets, (int* out, int width, int height), {
    const probe = document.getElementById('safe-area');
    const canvas = Module.canvas;
    if (!probe || !canvas) return;
    const style = getComputedStyle(probe);
    const rect = canvas.getBoundingClientRect();
    const sx = rect.width > 0 ? width / rect.width : 1;
    const sy = rect.height > 0 ? height / rect.height : 1;
    const px = function(v) {
        return parseFloat(v) || 0;
    };
    HEAP32[(out >> 2) + 0] = Math.round(px(style.paddingTop) * sy);
    HEAP32[(out >> 2) + 1] = Math.round(px(style.paddingRight) * sx);
    HEAP32[(out >> 2) + 2] = Math.round(px(style.paddingBottom) * sy);
    HEAP32[(out >> 2) + 3] = Math.round(px(style.paddingLeft) * sx);
});
#endif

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
    const ContextKind kind = options.context;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind == ContextKind::es3 ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kind == ContextKind::es3
                                                         ? SDL_GL_CONTEXT_PROFILE_ES
                                                         : SDL_GL_CONTEXT_PROFILE_CORE);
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
        error = std::string(kind == ContextKind::es3 ? "no OpenGL ES 3.0 (WebGL 2) context: "
                                                     : "no OpenGL 3.3 core context: ") +
                SDL_GetError();
        return nullptr;
    }
#ifdef __EMSCRIPTEN__
    w->vsync_ = true;  // the browser's animation frames come at the display's rate
#else
    // The display's rate: wait for its refresh where the driver can, else pace by it.
    w->vsync_ = !options.offscreen && SDL_GL_SetSwapInterval(1) == 0;
#endif
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        w->refresh_hz_ = mode.refresh_rate;
    keep_libraries_for_leak_reports();  // the driver is loaded now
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

Vec2 Window::to_window(Vec2 pixels) const {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    target_size(dw, dh);
    return Vec2(pixels.x * static_cast<float>(ww) / static_cast<float>(std::max(dw, 1)),
                pixels.y * static_cast<float>(wh) / static_cast<float>(std::max(dh, 1)));
}

void Window::draw(const World& world) {
    const double started = thread_cpu_seconds();
    draw_frame(world);
    draw_cost_ += thread_cpu_seconds() - started;
}

void Window::draw_frame(const World& world) {
    // Its own context, in case another window's was made current meanwhile (SDL does nothing
    // when it already is).
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    int dw = 0, dh = 0;
    drawable_size(dw, dh);
    if (dw <= 0 || dh <= 0) return;
    int w = 0, h = 0;
    target_size(w, h);
    const Vec2 size(static_cast<float>(w), static_cast<float>(h));
    gather_scene(world, size, scene_);
    ui_.clear();
    const UiInputState input = controls_ ? controls_->state() : UiInputState{};
    layout_ui(world, size, frame_safe_rect(w, h), scene_.camera, input, ui_);
    // Under the interface, but laid out after it, to keep clear of the task banner.
    layout_markers(world, scene_, size, ui_);
    // A dip to black (a new screen coming in, day turning to night) covers everything.
    if (const float dark = screen::dip_amount(); dark > 0)
        ui_.items.push_back(UiItem::of(UiItem::Kind::rect, {0, 0, size.x, size.y},
                                       Color{0, 0, 0, std::min(dark, 1.0f)}));
    if (!notice_.empty()) add_notice(w, h);
    renderer_->draw(scene_, ui_, w, h);
    if (overlay_) overlay_();  // into the frame just drawn, which is still bound
    renderer_->present(dw, dh);
    SDL_GL_SwapWindow(window_);
}

// The notice over the top of the frame, in a size that reads on any frame: a dark red band and
// white text, wrapped, over the game's interface but no target of its clicks.
void Window::add_notice(int w, int h) {
    const float width = static_cast<float>(w);
    const float font = std::max(12.0f, static_cast<float>(h) / 40);
    const float band = std::min(static_cast<float>(h), font * 5);
    ui_.items.push_back(
        UiItem::of(UiItem::Kind::rect, Rect{0, 0, width, band}, Color{0.45f, 0.05f, 0.05f, 0.9f}));
    UiItem text = UiItem::of(
        UiItem::Kind::text, Rect{font, font * 0.5f, width - 2 * font, band - font}, Color::white());
    text.text = notice_;
    text.font_px = font;
    text.alignment = TextAlignment::upper_left;
    ui_.items.push_back(text);
}

// The window is the game's display: its pixels are the native resolution, and a new size (a
// resize, full screen, a phone turned) is a new display.
void Window::tell_display() {
    int dw = 0, dh = 0;
    drawable_size(dw, dh);
    if (dw > 0 && dh > 0 && (dw != display_w_ || dh != display_h_)) {
        display_w_ = dw;
        display_h_ = dh;
        set_display(dw, dh);
#ifdef __EMSCRIPTEN__
        // A phone's notch and rounded corners: the page's safe-area insets, in the canvas's
        // pixels.
        int inset[4] = {0, 0, 0, 0};  // top, right, bottom, left
        page_safe_insets(inset, dw, dh);
        set_safe_area({inset[3], inset[2], dw - inset[3] - inset[1], dh - inset[0] - inset[2]});
#endif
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
            // The system is short of memory: the game hears it as the low-memory warning, at
            // the next input step with the rest of the input.
            engine.input().warn_low_memory();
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
                came_back_ = came_back_ || lost_focus_;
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
            // Fingers come in fractions of the window: pixels of the frame the interface is
            // laid out in, as for the mouse (a lowered resolution makes that frame smaller).
            int w = 0, h = 0;
            target_size(w, h);
            const Vec2 at(e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h));
            // Each finger is a pointer of its own: one on the joystick, another on Jump.
            const PointerId finger = static_cast<PointerId>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) c.pointer_down(at, ui_, finger);
            if (e.type == SDL_FINGERUP) c.pointer_up(at, ui_, finger);
            if (e.type == SDL_FINGERMOTION) c.pointer_move(at, ui_, finger);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            if (down && e.key.repeat) break;
            // The arrows with Shift turn the view; whichever they did, letting go ends it.
            const bool shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            auto arrow = [&](ControlKey k) {
                if (!down || shift) c.look_key(k, down);
                if (!down || !shift) c.key(k, down, ui_);
            };
            switch (e.key.keysym.sym) {
                case SDLK_w:
                    c.key(ControlKey::up, down, ui_);
                    break;
                case SDLK_UP:
                    arrow(ControlKey::up);
                    break;
                case SDLK_s:
                    c.key(ControlKey::down, down, ui_);
                    break;
                case SDLK_DOWN:
                    arrow(ControlKey::down);
                    break;
                case SDLK_a:
                    c.key(ControlKey::left, down, ui_);
                    break;
                case SDLK_LEFT:
                    arrow(ControlKey::left);
                    break;
                case SDLK_d:
                    c.key(ControlKey::right, down, ui_);
                    break;
                case SDLK_RIGHT:
                    arrow(ControlKey::right);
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
            } else if (e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTX ||
                       e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTY) {
                SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.caxis.which);
                if (!pad) break;
                const float x =
                    SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX) / 32767.0f;
                const float y =
                    SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY) / 32767.0f;
                c.pad_look(Vec2(x, -y));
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
#ifndef __EMSCRIPTEN__
    // Out of focus, the game waits for the window to come back without spinning and runs no
    // frames at all. The waits are bounded so that a stop signal is seen there too. (A browser
    // stops calling a hidden page's frames by itself, and a page must never block.)
    constexpr int stop_check_ms = 200;
    while (lost_focus_ && !halt_pending_ && !closed_ && !stop_signal())
        if (SDL_WaitEventTimeout(&e, stop_check_ms)) handle(e, engine);
#endif
    return !closed_;
}

bool Window::pump_without_input() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) closed_ = true;
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F12 && !e.key.repeat)
            f12_screenshot("");
    }
    return !closed_;
}

void Window::begin(Engine& engine, const PlayLimits& limits) {
    controls_ = std::make_unique<Controls>(engine.input());
    limits_ = limits;
    limited_ = limits.frames >= 0;
    frames_ = 0;
    frame_costs_.clear();
    // The costs of the first frames only: a run of billions of frames keeps no list of them.
    constexpr std::int64_t most_frames_costed = 1 << 16;
    if (limited_)
        frame_costs_.reserve(static_cast<std::size_t>(std::min(limits.frames, most_frames_costed)));
    engine.set_draw_hook([this, &engine] { draw(engine.world()); });
    tell_display();
    last_ = Clock::now();
}

bool Window::frame(Engine& engine) {
    if (device::quit_requested() || stop_signal() || (limited_ && frames_ >= limits_.frames))
        return false;
    if (!pump(engine) || stop_signal()) return false;
    if (lost_focus_ && !halt_pending_) return true;  // away: no frames until the game is back
    if (came_back_) last_ = Clock::now();            // time out of focus is not game time
    came_back_ = false;
    {
        int w = 0, h = 0;
        target_size(w, h);
        controls_->set_view_height(static_cast<float>(h));
    }
    controls_->before_frame(ui_);
    if (before_step_) before_step_();
    const auto now = Clock::now();
    const double real = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    const double cpu = thread_cpu_seconds();
    draw_cost_ = 0;
    engine.step(limited_ ? -1 : real);
    if (frame_costs_.size() < frame_costs_.capacity())
        frame_costs_.push_back({thread_cpu_seconds() - cpu, draw_cost_});
    ++frames_;
    halt_pending_ = false;
    if (screenshot_wanted_) {
        screenshot_wanted_ = false;
        f12_screenshot(limits_.screenshot_dir);
    }
    if (!vsync_ && !limited_) {
        // No swap interval to wait on: sleep out the rest of the display's frame.
        const double frame = 1.0 / refresh_hz_;
        const double spent = std::chrono::duration<double>(Clock::now() - now).count();
        if (spent < frame) SDL_Delay(static_cast<Uint32>((frame - spent) * 1000));
    }
    return true;
}

int Window::finish(Engine& engine) {
    engine.set_draw_hook(nullptr);
    if (!frame_costs_.empty()) {
        // What a frame costs the game's thread, for comparing builds: the whole frame, its
        // drawing (which counts what the GL driver does on this thread), and the rest.
        std::vector<double> whole, drawing, rest;
        for (const FrameCost& c : frame_costs_) {
            whole.push_back(c.whole);
            drawing.push_back(c.drawing);
            rest.push_back(c.whole - c.drawing);
        }
        const auto median = [](std::vector<double>& v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2] * 1000;
        };
        char line[160];
        std::snprintf(line, sizeof line,
                      "Frame cost: %.3f ms of CPU median over %zu frames (drawing %.3f ms, the "
                      "rest %.3f ms)",
                      median(whole), whole.size(), median(drawing), median(rest));
        log::info(line);
    }
    int status = 0;
    // A stopped run did not reach the frame it was asked to keep.
    if (!limits_.screenshot.empty() && !stop_signal()) {
        std::string error;
        if (save_screenshot(limits_.screenshot, error)) {
            log::info("Screenshot saved: " + limits_.screenshot);
        } else {
            log::error("Screenshot not saved: " + error);
            status = 1;
        }
    }
    return status;
}

int Window::run(Engine& engine, const PlayLimits& limits) {
    begin(engine, limits);
    while (frame(engine)) {
    }
    return finish(engine);
}

#ifdef __EMSCRIPTEN__
// The browser calls the page's frames: one step of the game on each animation frame, at the
// display's rate, with the fixed steps measured as on the desktop.
void Window::run_in_browser(Engine& engine, const PlayLimits& limits,
                            std::function<void(int)> done) {
    begin(engine, limits);
    browser_engine_ = &engine;
    browser_done_ = std::move(done);
    emscripten_set_main_loop_arg(
        [](void* self) {
            Window& w = *static_cast<Window*>(self);
            if (w.frame(*w.browser_engine_)) return;
            emscripten_cancel_main_loop();
            const int status = w.finish(*w.browser_engine_);
            if (w.browser_done_) w.browser_done_(status);
        },
        this, 0, false);
}
#endif

void Window::back_key() {
    if (controls_) controls_->key(ControlKey::escape, true, ui_);
}

}  // namespace pt::engine
