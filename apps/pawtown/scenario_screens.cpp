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
#include "engine/window/font_atlas.h"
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

// Whether the element `above` is part of `below`: inside the control it belongs to, or drawn
// inside the element.
bool inside_of(const Context& c, const engine::UiTarget& above, const engine::UiTarget& below) {
    if (is_control(below)) return part_of(above, below);
    const GameObject* element = c.engine.world().find_object(below.object);
    const GameObject* o = c.engine.world().find_object(above.object);
    for (const Transform* t = o ? &o->transform() : nullptr; t && element; t = t->parent())
        if (&t->game_object() == element) return true;
    return false;
}

// Whether a target is covered whole by an element drawn above it that is not part of it.
bool covered(const Context& c, const engine::UiFrame& ui, std::size_t i, const engine::Rect& rect) {
    for (std::size_t j = i + 1; j < ui.targets.size(); ++j)
        if (!inside_of(c, ui.targets[j], ui.targets[i]) && contains(ui.targets[j].rect, rect))
            return true;
    return false;
}

// The controls a player can see: those that no element drawn above them covers whole (an
// open panel over a menu), those on a scroll rect's content inside its viewport.
std::vector<Control> controls_of(const Context& c, const engine::UiFrame& ui) {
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
        if (!covered(c, ui, i, k.rect)) out.push_back(k);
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
    const std::vector<Control> controls = controls_of(c, ui);
    for (std::size_t n = 0; n < controls.size(); ++n) {
        const Control& k = controls[n];
        const engine::UiTarget& t = ui.targets[k.target];
        const std::string name = name_of(c, t);
        if (!k.scrolls && !inside(k.rect, safe))
            faults.push_back(name + " reaches " + edge_overhang(k.rect, safe) +
                             " of the safe area");
        // A centre off the screen is told by the overhang above.
        const Vec2 middle = centre(k.rect);
        const engine::UiTarget* hit = ui.hit(middle);
        if (safe.contains(middle) && (!hit || !part_of(*hit, t)))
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
        if (!image || !image->enabled() || is_control(t) || covered(c, ui, i, t.rect)) continue;
        faults.push_back(name_of(c, t) + " is cut off " + edge_overhang(t.rect, safe) +
                         " of the safe area");
    }
}

// The font texts are drawn in, read once: what a text's letters cover is measured with it.
const engine::FontAtlas* text_font() {
    static const std::unique_ptr<engine::FontAtlas> font = [] {
        auto f = std::make_unique<engine::FontAtlas>();
        std::string error;
        if (!f->load(engine::FontAtlas::default_path, error)) f.reset();
        return f;
    }();
    return font.get();
}

// The rectangle the letters of a text item cover; false when it shows none.
bool ink_of(const engine::UiItem& item, engine::Rect& out) {
    const engine::FontAtlas* font = text_font();
    if (!font) return false;
    static std::vector<engine::GlyphQuad> glyphs;
    glyphs.clear();
    font->layout(item.text, item.rect, item.font_px, item.alignment, glyphs);
    if (glyphs.empty()) return false;
    Vec2 lo = glyphs[0].p0, hi = glyphs[0].p1;
    for (const engine::GlyphQuad& g : glyphs) {
        lo = glm::min(lo, glm::min(g.p0, g.p1));
        hi = glm::max(hi, glm::max(g.p0, g.p1));
    }
    out = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    return true;
}

// What an element shows of itself: its picture's rectangle, or for a text alone the letters
// it covers; false when it shows nothing (an empty text).
bool shown_rect(const Context& c, const engine::UiFrame& ui, const engine::UiTarget& t,
                engine::Rect& out) {
    const GameObject* o = c.engine.world().find_object(t.object);
    const Image* image = o ? o->get_component<Image>() : nullptr;
    const Text* text = o ? o->get_component<Text>() : nullptr;
    if ((image && image->enabled()) || !text || !text->enabled()) {
        out = t.rect;
        return true;
    }
    for (const engine::UiItem& item : ui.items)
        if (item.kind == engine::UiItem::Kind::text && item.rect.x == t.rect.x &&
            item.rect.y == t.rect.y && item.rect.w == t.rect.w && item.rect.h == t.rect.h)
            return ink_of(item, out);
    return false;
}

// Texts whose letters run past the edge of the safe area (a title too wide for a tall screen).
void cut_text_faults(const Context& c, const engine::UiFrame& ui, const engine::Rect& safe,
                     std::vector<std::string>& faults) {
    for (const engine::UiItem& item : ui.items) {
        engine::Rect ink;
        if (item.kind != engine::UiItem::Kind::text || !ink_of(item, ink) || inside(ink, safe))
            continue;
        // The element is the target drawn in the same rectangle.
        std::string name = in_quotes(std::string(item.text));
        for (std::size_t i = 0; i < ui.targets.size(); ++i) {
            const engine::UiTarget& t = ui.targets[i];
            if (t.rect.x == item.rect.x && t.rect.y == item.rect.y && t.rect.w == item.rect.w &&
                t.rect.h == item.rect.h) {
                // What an open panel covers is not seen; a scroll rect's content scrolls.
                name = covered(c, ui, i, t.rect) || !t.scroll.id().empty() ? "" : name_of(c, t);
                break;
            }
        }
        if (!name.empty())
            faults.push_back("the text of " + name + " is cut off " + edge_overhang(ink, safe) +
                             " of the safe area");
    }
}

// What moves an element when the screen changes shape: the outermost element under its canvas
// that is anchored to a point or an edge (not stretched over its whole parent), or none.
const RectTransform* mover_of(const GameObject& o) {
    const RectTransform* mover = nullptr;
    for (const Transform* t = &o.transform(); t && t->parent(); t = t->parent()) {
        const RectTransform* rt = t->game_object().get_component<RectTransform>();
        if (!rt) continue;
        const bool stretched = rt->anchor_min == Vec2(0, 0) && rt->anchor_max == Vec2(1, 1);
        if (!stretched) mover = rt;
    }
    return mover;
}

bool anchored_alike(const RectTransform* a, const RectTransform* b) {
    if (!a || !b) return a == b;
    return a->anchor_min == b->anchor_min && a->anchor_max == b->anchor_max;
}

// Pictures and texts of two groups anchored to different places (a title at the top's middle,
// a counter in the corner) that run into each other: their distance changes with the screen's
// shape, so where they overlap no one meant them to.
void collision_faults(const Context& c, const engine::UiFrame& ui, const engine::Rect& safe,
                      std::vector<std::string>& faults) {
    struct Element {
        std::size_t target;
        const RectTransform* mover;
        engine::Rect rect;  // what it shows
    };
    std::vector<Element> shown;
    for (std::size_t i = 0; i < ui.targets.size(); ++i) {
        const engine::UiTarget& t = ui.targets[i];
        const GameObject* o = c.engine.world().find_object(t.object);
        // A band across the whole width or height (a shade along the bottom) lies under what
        // is put on it, wherever that is.
        const bool band =
            (t.rect.x <= safe.x + slack_px && t.rect.x + t.rect.w >= safe.x + safe.w - slack_px) ||
            (t.rect.y <= safe.y + slack_px && t.rect.y + t.rect.h >= safe.y + safe.h - slack_px);
        engine::Rect rect;
        if (!o || !t.scroll.id().empty() || band || covered(c, ui, i, t.rect) ||
            !shown_rect(c, ui, t, rect))
            continue;
        shown.push_back({i, mover_of(*o), rect});
    }
    // One line for each two places that collide: the first two of their elements that do.
    std::vector<std::pair<const RectTransform*, const RectTransform*>> told;
    auto already = [&](const RectTransform* a, const RectTransform* b) {
        for (const auto& [x, y] : told)
            if ((anchored_alike(x, a) && anchored_alike(y, b)) ||
                (anchored_alike(x, b) && anchored_alike(y, a)))
                return true;
        return false;
    };
    for (std::size_t n = 0; n < shown.size(); ++n)
        for (std::size_t m = n + 1; m < shown.size(); ++m) {
            const engine::UiTarget& a = ui.targets[shown[n].target];
            const engine::UiTarget& b = ui.targets[shown[m].target];
            if (anchored_alike(shown[n].mover, shown[m].mover) ||
                !overlap(shown[n].rect, shown[m].rect) || already(shown[n].mover, shown[m].mover))
                continue;
            told.emplace_back(shown[n].mover, shown[m].mover);
            faults.push_back(name_of(c, a) + " and " + name_of(c, b) +
                             ", anchored to different places, run into each other");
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
        const engine::Rect safe =
            engine::frame_safe_rect(static_cast<int>(frame.x), static_cast<int>(frame.y));
        std::vector<std::string> found;
        control_faults(c, *ui, safe, found);
        clipped_faults(c, *ui, safe, found);
        cut_text_faults(c, *ui, safe, found);
        collision_faults(c, *ui, safe, found);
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
    const bool plain =
        !name.empty() && name.size() <= 100 && std::all_of(name.begin(), name.end(), [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-';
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
            a[0] + (sizes.empty() ? "" : "_" + size_text(s.native_width, s.native_height)) + ".png";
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
    engine::layout_as_drawn(c.engine.world(), s, ui);
    return engine::drawn_frame_size(s);
}

std::span<const Command> screen_actions() {
    return actions;
}

std::span<const Command> screen_expectations() {
    return expectations;
}

}  // namespace pt::scenario
