// The commands of scenario scripts about the screen a player sees: whether every control on it
// can be reached (inside the safe area, pressed by a tap at its centre, clear of the others) at
// the display's size or at others, and screenshots of it drawn as the window draws it.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "engine/engine.h"
#include "engine/screen_state.h"
#include "engine/window/scene_view.h"
#include "engine/window/window.h"
#include "platform/joystick.h"
#include "platform/ui.h"
#include "scenario_commands.h"

namespace pt::scenario {
namespace {

namespace fs = std::filesystem;

// Overlaps and overhangs smaller than this many pixels are rounding, not a fault.
constexpr float slack_px = 1;

struct Size {
    int width = 0, height = 0;
};

// "1280x720": a display's width and height in pixels.
Size size_arg(const std::string& word) {
    const auto x = word.find('x');
    if (x == std::string::npos) fail("a size is written WIDTHxHEIGHT (1280x720), not " + word);
    Size s;
    s.width = count_arg(word.substr(0, x), "the width");
    s.height = count_arg(word.substr(x + 1), "the height");
    if (s.width < 1 || s.height < 1 || s.width > 16384 || s.height > 16384)
        fail("a side goes from 1 to 16384 pixels, not " + word);
    return s;
}

std::string size_text(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// The sizes a command names after its first `skip` words; none: the display as it is.
std::vector<Size> sizes_of(const Words& a, std::size_t skip) {
    std::vector<Size> sizes;
    for (std::size_t i = skip; i < a.size(); ++i) sizes.push_back(size_arg(a[i]));
    return sizes;
}

// Runs `look` with the display at each size in turn (the whole display safe), then puts the
// display back as it was; with no sizes, once on the display as it is.
template <class Look>
void at_sizes(Context& c, const std::vector<Size>& sizes, Look look) {
    if (sizes.empty()) {
        look();
        return;
    }
    const engine::ScreenState kept = c.engine.screen();
    struct Restore {
        engine::ScreenState& screen;
        const engine::ScreenState& kept;
        ~Restore() { screen = kept; }
    } restore{c.engine.screen(), kept};
    for (const Size& s : sizes) {
        engine::set_display(s.width, s.height);
        look();
    }
}

bool inside(const engine::Rect& r, const engine::Rect& area) {
    return r.x >= area.x - slack_px && r.y >= area.y - slack_px &&
           r.x + r.w <= area.x + area.w + slack_px && r.y + r.h <= area.y + area.h + slack_px;
}

bool contains(const engine::Rect& outer, const engine::Rect& r) {
    return inside(r, outer);
}

engine::Rect intersection(const engine::Rect& a, const engine::Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool overlap(const engine::Rect& a, const engine::Rect& b) {
    const engine::Rect i = intersection(a, b);
    return i.w > slack_px && i.h > slack_px;
}

Vec2 centre(const engine::Rect& r) {
    return Vec2(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
}

// A control on the screen: a button that can be pressed, or a joystick's pad.
struct Control {
    std::size_t target;  // its own element in the frame's targets
    engine::Rect rect;   // as a finger can reach it: a scroll rect's content cut to its viewport
    bool scrolls = false;
};

// Whether a target belongs to a control (the control's own element or one inside it, which
// passes its presses to it).
bool part_of(const engine::UiTarget& t, const engine::UiTarget& control) {
    if (!control.joystick.id().empty()) return t.joystick.id() == control.joystick.id();
    return t.button.id() == control.button.id();
}

bool is_control(const engine::UiTarget& t) {
    if (const Joystick* j = t.joystick.get(); j && j->game_object().id() == t.object) return true;
    const Button* b = t.button.get();
    return b && t.interactable && b->game_object().id() == t.object;
}

std::string name_of(const Context& c, const engine::UiTarget& t) {
    const GameObject* o = c.engine.world().find_object(t.object);
    return o ? in_quotes(o->path()) : "an element";
}

// Whether a target is covered whole by an element drawn above it that is not part of it.
bool covered(const engine::UiFrame& ui, std::size_t i, const engine::Rect& rect) {
    for (std::size_t j = i + 1; j < ui.targets.size(); ++j)
        if (!part_of(ui.targets[j], ui.targets[i]) && contains(ui.targets[j].rect, rect))
            return true;
    return false;
}

// The controls a player can see: those that no element drawn above them covers whole (an
// open panel over a menu), those on a scroll rect's content inside its viewport.
std::vector<Control> controls_of(const engine::UiFrame& ui) {
    std::vector<Control> out;
    for (std::size_t i = 0; i < ui.targets.size(); ++i) {
        const engine::UiTarget& t = ui.targets[i];
        if (!is_control(t)) continue;
        Control k{i, t.rect};
        if (!t.scroll.id().empty()) {
            if (const engine::UiScroll* s = ui.find_scroll(t.scroll)) {
                k.rect = intersection(t.rect, s->viewport);
                k.scrolls = true;
            }
            if (k.rect.w <= slack_px || k.rect.h <= slack_px) continue;
        }
        if (!covered(ui, i, k.rect)) out.push_back(k);
    }
    return out;
}

std::string edge_overhang(const engine::Rect& r, const engine::Rect& safe) {
    std::string said;
    auto add = [&](float px, const char* edge) {
        if (px <= slack_px) return;
        said += (said.empty() ? "" : ", ") + std::to_string(static_cast<int>(std::ceil(px))) +
                " px past the " + edge + " edge";
    };
    add(safe.x - r.x, "left");
    add(r.x + r.w - (safe.x + safe.w), "right");
    add(safe.y - r.y, "top");
    add(r.y + r.h - (safe.y + safe.h), "bottom");
    return said;
}

// What keeps a player from reaching the controls of the frame, one line per fault: a control
// outside the safe area, one a tap at its centre misses, one partly under another element,
// two that overlap.
void control_faults(const Context& c, const engine::UiFrame& ui, const engine::Rect& safe,
                    std::vector<std::string>& faults) {
    const std::vector<Control> controls = controls_of(ui);
    for (std::size_t n = 0; n < controls.size(); ++n) {
        const Control& k = controls[n];
        const engine::UiTarget& t = ui.targets[k.target];
        const std::string name = name_of(c, t);
        if (!k.scrolls && !inside(k.rect, safe))
            faults.push_back(name + " reaches " + edge_overhang(k.rect, safe) +
                             " of the safe area");
        const engine::UiTarget* hit = ui.hit(centre(k.rect));
        if (!hit || !part_of(*hit, t))
            faults.push_back("a tap at the centre of " + name + " lands on " +
                             (hit ? name_of(c, *hit) : "nothing"));
        // An element drawn over part of it takes the presses there.
        for (std::size_t j = k.target + 1; j < ui.targets.size(); ++j) {
            const engine::UiTarget& above = ui.targets[j];
            if (part_of(above, t) || is_control(above) || !overlap(above.rect, k.rect)) continue;
            faults.push_back(name + " lies partly under " + name_of(c, above));
            break;
        }
        for (std::size_t m = n + 1; m < controls.size(); ++m)
            if (overlap(k.rect, controls[m].rect))
                faults.push_back(name + " and " + name_of(c, ui.targets[controls[m].target]) +
                                 " overlap");
    }
}

// Pictures cut off by the edge of the safe area: a banner, a panel, a bar. A picture that
// covers the whole safe area (a background) and the content of a scroll rect (which scrolls
// into view) may reach beyond it; what an open panel covers whole is not seen.
void clipped_faults(const Context& c, const engine::UiFrame& ui, const engine::Rect& safe,
                    std::vector<std::string>& faults) {
    for (std::size_t i = 0; i < ui.targets.size(); ++i) {
        const engine::UiTarget& t = ui.targets[i];
        if (!t.scroll.id().empty() || inside(t.rect, safe) || contains(t.rect, safe)) continue;
        const GameObject* o = c.engine.world().find_object(t.object);
        const Image* image = o ? o->get_component<Image>() : nullptr;
        if (!image || !image->enabled() || covered(ui, i, t.rect)) continue;
        faults.push_back(name_of(c, t) + " is cut off " + edge_overhang(t.rect, safe) +
                         " of the safe area");
    }
}

// `expect screen-fits [WxH...]`
void check_fits(const Words& a) {
    sizes_of(a, 0);
}
void run_fits(Context& c, const Words& a) {
    std::vector<std::string> faults;
    at_sizes(c, sizes_of(a, 0), [&] {
        const engine::ScreenState& s = c.engine.screen();
        auto ui = std::make_unique<engine::UiFrame>();
        const Vec2 frame = lay_out_screen(c, *ui);
        const engine::Rect safe = engine::frame_safe_rect(static_cast<int>(frame.x),
                                                         static_cast<int>(frame.y));
        std::vector<std::string> found;
        control_faults(c, *ui, safe, found);
        clipped_faults(c, *ui, safe, found);
        for (const std::string& f : found)
            faults.push_back("at " + size_text(s.native_width, s.native_height) + ": " + f);
    });
    if (faults.empty()) return;
    std::string said;
    for (const std::string& f : faults) said += "\n    " + f;
    fail("expected the screen to fit, actual" + said);
}

// One offscreen window per size drawn: opening a GL context is slow, and a run draws the same
// few sizes again and again.
engine::Window& window_of(const Context& c, int width, int height) {
    static std::map<std::pair<int, int>, std::unique_ptr<engine::Window>> windows;
    auto& w = windows[{width, height}];
    if (!w) {
        engine::WindowOptions o;
        o.width = width;
        o.height = height;
        o.offscreen = true;
        std::string error;
        w = engine::Window::open(o, c.engine.scenes().content_root(), error);
        if (!w) fail("cannot draw a screenshot: " + error);
    }
    return *w;
}

// A name for a picture inside the screenshots' folder, never a path that leads out of it.
void check_screenshot(const Words& a) {
    const std::string& name = a[0];
    const bool plain = !name.empty() && name.size() <= 100 &&
                       std::all_of(name.begin(), name.end(), [](char ch) {
                           return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' ||
                                  ch == '-';
                       });
    if (!plain)
        fail("a screenshot's name is letters, digits, _ and - (at most 100), not " +
             in_quotes(name));
    sizes_of(a, 1);
}

// `screenshot NAME [WxH...]`: the frame just run, drawn at each size as NAME_WxH.png (NAME.png
// at the display's own size) in the folder `--screenshots` names; without it nothing is drawn.
void run_screenshot(Context& c, const Words& a) {
    if (c.screenshots.empty()) return;
    const std::vector<Size> sizes = sizes_of(a, 1);
    at_sizes(c, sizes, [&] {
        const engine::ScreenState& s = c.engine.screen();
        engine::Window& w = window_of(c, s.native_width, s.native_height);
        w.draw(c.engine.world());
        const std::string file =
            a[0] + (sizes.empty() ? "" : "_" + size_text(s.native_width, s.native_height)) +
            ".png";
        std::string error;
        if (!w.save_screenshot((fs::path(c.screenshots) / file).string(), error)) fail(error);
    });
}

const Command actions[] = {
    {"screenshot", "screenshot NAME [WxH...]", 1, 9, check_screenshot, run_screenshot},
};

const Command expectations[] = {
    {"expect screen-fits", "expect screen-fits [WxH...]", 0, 8, check_fits, run_fits},
};

}  // namespace

Vec2 lay_out_screen(const Context& c, engine::UiFrame& ui) {
    const engine::ScreenState& s = c.engine.screen();
    // The frame is drawn at the game's resolution, never above the display's own, and
    // stretched over the display.
    const int w = std::clamp(s.width, 1, std::max(s.native_width, 1));
    const int h = std::clamp(s.height, 1, std::max(s.native_height, 1));
    engine::World& world = c.engine.world();
    const Vec2 frame(static_cast<float>(w), static_cast<float>(h));
    engine::layout_ui(world, frame, engine::frame_safe_rect(w, h), engine::drawn_camera(world), {},
                      ui);
    return frame;
}

std::span<const Command> screen_actions() {
    return actions;
}

std::span<const Command> screen_expectations() {
    return expectations;
}

}  // namespace pt::scenario
