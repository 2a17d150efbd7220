/*
 * Turns the canvases of a world into flat lists of things to draw and places to press, in window
 * pixels. layout_ui picks and orders the outermost canvases, then element walks each one depth
 * first, handing position, opacity and the enclosing button, joystick and scroll area down through
 * State. Items and targets are appended in paint order, so the hit test reads the targets from the
 * back to find the topmost one. The UiFrame queries work on those lists alone, so they answer for
 * the last layout. Items, targets and scrolls are added to and not emptied here, so a fresh frame
 * needs UiFrame::clear first.
 */
#include "engine/window/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/draw_registry.h"
#include "platform/controls.h"
#include "platform/joystick.h"
#include "platform/render.h"
#include "platform/time.h"

namespace pt::engine {
namespace {

// Canvas units (y up) to window pixels (y up); y is flipped only on the way out.
struct Affine {
    Vec2 scale{1, 1};
    Vec2 offset{0, 0};
    Vec2 operator()(Vec2 p) const { return p * scale + offset; }
};

struct Box {
    Vec2 min, max;
};

// What stays the same for one canvas's walk. It holds references, so the input and the frame must
// outlive it.
struct Walk {
    const UiInputState& input;
    UiFrame& out;
    Vec2 window;
    float canvas_scale;
    double now;  // real seconds since start
};

// What an element hands to its children. It is passed by value, so a change made for one branch
// never reaches its siblings.
struct State {
    Box rect;      // the parent's rectangle in its own frame
    Affine frame;  // where the element is: what presses hit
    Affine shown;  // where it is drawn: the same, but for a held button's shrink and a shake
    float alpha = 1;
    float fade = 1;  // a group fading in: drawing only
    bool interactable = true;
    bool blocks = true;
    Ref<Button> button;
    bool button_interactable = false;
    Ref<Joystick> joystick;
    Id handle;  // the knob of that joystick, moved by its value
    Vec2 handle_offset{0, 0};
    Ref<ScrollRect> scroll;  // the viewport or content this element lies in
};

// A held button is drawn a little smaller, as a pressed key sinks.
constexpr float kPressedScale = 0.93f;
// A refused press shakes the button sideways, this far at first (canvas units), dying away.
constexpr float kShakeUnits = 9;
constexpr float kShakeHertz = 9;

// The corners are sorted because a negative scale swaps them. The flip to y down uses the upper
// edge: in a window 600 high, a box from y 100 to 150 gets its top at 450 and a height of 50.
Rect to_pixels(const Box& b, const Affine& a, float window_height) {
    const Vec2 p0 = a(b.min), p1 = a(b.max);
    const float x0 = std::min(p0.x, p1.x), x1 = std::max(p0.x, p1.x);
    const float y0 = std::min(p0.y, p1.y), y1 = std::max(p0.y, p1.y);
    return Rect{x0, window_height - y1, x1 - x0, y1 - y0};
}

Color times(Color c, float k, float alpha) {
    return Color{c.r * k, c.g * k, c.b * k, c.a * alpha};
}

// Four strips just outside the rectangle; the top and bottom ones run past the sides by their
// thickness, to fill the corners.
void outline(UiFrame& out, const Rect& r) {
    const float t = 3;
    const Color c{1, 0.85f, 0.2f, 1};
    out.items.push_back(UiItem::of(UiItem::Kind::rect, {r.x - t, r.y - t, r.w + 2 * t, t}, c));
    out.items.push_back(UiItem::of(UiItem::Kind::rect, {r.x - t, r.y + r.h, r.w + 2 * t, t}, c));
    out.items.push_back(UiItem::of(UiItem::Kind::rect, {r.x - t, r.y, t, r.h}, c));
    out.items.push_back(UiItem::of(UiItem::Kind::rect, {r.x + r.w, r.y, t, r.h}, c));
}

template <class T>
const T* enabled(const GameObject& o) {
    const T* c = o.get_component<T>();
    return c && c->enabled() ? c : nullptr;
}

// The child's frame: scaled by its local scale about its pivot, inside the parent's.
Affine child_frame(const Affine& parent, Vec2 pivot_at, Vec2 scale) {
    // The offset is chosen so that the pivot lands where the parent puts it. With a parent scale
    // of 2, a pivot at 100 and an own scale of 0.5, the scale is 1 and the offset 100: the pivot
    // still maps to 200, while 110 maps to 210.
    Affine f;
    f.scale = parent.scale * scale;
    f.offset = parent(pivot_at) - pivot_at * f.scale;
    return f;
}

// How a button is drawn apart from where it is: smaller while held, shaking after a refusal.
void button_look(const Button& button, Vec2 pivot_at, const Walk& w, Affine& shown) {
    if (button.id() == w.input.pressed.id())
        shown = child_frame(shown, pivot_at, Vec2(kPressedScale));
    // The sine starts at zero, so the shake begins without a jump, and the linear fade brings it
    // to rest at shake_seconds. The offset is in window pixels, hence the canvas scale: at scale 2
    // the swing stays within 18 pixels.
    const double since = w.now - button.refused_at();
    if (since >= 0 && since < Button::shake_seconds) {
        const double fade = 1 - since / Button::shake_seconds;
        const double swing = std::sin(since * kShakeHertz * 6.283185307179586);
        shown.offset.x += static_cast<float>(kShakeUnits * w.canvas_scale * fade * swing);
    }
}

// A modal image's shade over the whole window, and the target that takes every press there.
void backdrop(const GameObject& o, const Image& image, const State& s, Walk& w) {
    // Already in window pixels, so the shade also covers what lies outside the safe area. It gets
    // no object id, which keeps drawn_rect from taking it for the element itself.
    const Rect all{0, 0, w.window.x, w.window.y};
    UiItem shade = UiItem::of(UiItem::Kind::rect, all, times(image.backdrop, 1, s.alpha * s.fade));
    w.out.items.push_back(shade);
    if (!s.blocks) return;
    UiTarget t;
    t.rect = all;
    t.object = o.id();
    w.out.targets.push_back(t);
}

// Lays out one element and then its children. An inactive object drops its whole subtree. The
// root's own RectTransform and scale are ignored, since layout_ui has already settled its
// rectangle.
void element(const GameObject& o, State s, bool is_root, Walk& w) {
    if (!o.active_in_hierarchy()) return;
    // The rectangle in the parent's frame, and this element's own frame.
    Box rect = s.rect;
    // Without a RectTransform the element fills its parent and scales about the middle.
    Vec2 pivot_at = (s.rect.min + s.rect.max) * 0.5f;
    if (const RectTransform* rt = o.get_component<RectTransform>(); rt && !is_root) {
        // The anchors mark out a span of the parent, and size_delta is added to that span. In a
        // parent 800 wide, both anchors at 0.5 with a size_delta of 200, pivot 0.5 and position 10
        // give 310 to 510; anchors 0 and 1 with a size_delta of -20 and position 0 give 10 to 790.
        const Vec2 size = s.rect.max - s.rect.min;
        const Vec2 a0 = s.rect.min + size * rt->anchor_min;
        const Vec2 a1 = s.rect.min + size * rt->anchor_max;
        const Vec2 own = (a1 - a0) + rt->size_delta;
        pivot_at = a0 + (a1 - a0) * rt->pivot + rt->anchored_position;
        if (o.id() == s.handle) pivot_at += s.handle_offset;
        rect = {pivot_at - own * rt->pivot, pivot_at + own * (Vec2(1) - rt->pivot)};
    }
    Button* button = o.get_component<Button>();
    if (!is_root) {
        const Vec3 ls = o.transform().local_scale();
        // Both frames take the local scale, but the held and shaking look goes into `shown` alone,
        // so the area that takes presses holds still under the finger.
        s.frame = child_frame(s.frame, pivot_at, Vec2(ls.x, ls.y));
        s.shown = child_frame(s.shown, pivot_at, Vec2(ls.x, ls.y));
        if (button) button_look(*button, pivot_at, w, s.shown);
    }
    const Rect px = to_pixels(rect, s.frame, w.window.y);
    const Rect drawn = to_pixels(rect, s.shown, w.window.y);

    // Groups combine downwards: opacities multiply and the flags are and-ed, so a child can't win
    // back what an outer group took away.
    if (const CanvasGroup* g = enabled<CanvasGroup>(o)) {
        s.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        s.interactable = s.interactable && g->interactable;
        s.blocks = s.blocks && g->blocks_raycasts;
        // Kept apart from alpha, whose zero hides the element and stops its presses: a group still
        // fading in can be pressed from the start. With a fade_in of 0.5 s, 0.2 s after showing
        // gives 0.4.
        if (g->fade_in > 0)
            s.fade *=
                static_cast<float>(std::clamp((w.now - g->shown_at()) / g->fade_in, 0.0, 1.0));
    }
    if (button) {
        // Passed on to the children, so a press on a label inside the button counts as the
        // button's. This has to follow the group above, whose interactable flag it reads.
        s.button = button;
        s.button_interactable =
            button->interactable && button->is_active_and_enabled() && s.interactable;
    }
    // An element named as a ScrollRect's content scrolls with it, and so does its subtree. A
    // viewport on the element itself, handled next, takes precedence for what lies inside.
    for (const UiFrame::ScrollContent& c : w.out.scroll_contents)
        if (c.content == o.id()) s.scroll = c.scroll;
    ScrollRect* viewport = o.get_component<ScrollRect>();
    if (viewport && !viewport->enabled()) viewport = nullptr;
    if (viewport && s.blocks && s.interactable && s.alpha > 0) {
        s.scroll = viewport;
        w.out.scrolls.push_back({px, s.scroll, w.canvas_scale});
    }
    // Set after this element's own rectangle is worked out, so the offset reaches the knob further
    // down and the pad stays put.
    if (Joystick* j = o.get_component<Joystick>(); j && j->enabled()) {
        s.joystick = j;
        s.handle = j->handle.id();
        s.handle_offset = j->value() * j->handle_range;
        if (w.out.first_joystick.id().empty()) w.out.first_joystick = j;
    }

    const Image* image = enabled<Image>(o);
    const Text* text = enabled<Text>(o);
    // Pushed before the element's own items, so the shade lies over everything laid out earlier
    // and under the modal's own content.
    if (image && image->modal && s.alpha > 0) backdrop(o, *image, s, w);
    const float alpha = s.alpha * s.fade;
    if (image && s.alpha > 0) {
        // A button tints its own image: dimmed while it cannot be pressed, darker while held.
        float k = 1, a = alpha;
        if (button) {
            // Being unpressable outranks being held, and held outranks hovered. The tint covers
            // the button's own image, not images on its children.
            if (!s.button_interactable) {
                k = 0.78f;
                a *= 0.5f;
            } else if (button->id() == w.input.pressed.id()) {
                k = 0.78f;
            } else if (button->id() == w.input.hovered.id()) {
                k = 0.92f;
            }
        }
        UiItem item =
            UiItem::of(UiItem::Kind::rect, drawn, times(image->color, k, a), image->sprite);
        item.fill_method = image->fill_method;
        item.fill = image->fill_amount();
        item.aspect = image->aspect;
        item.object = o.id();
        w.out.items.push_back(item);
    }
    if (text && s.alpha > 0 && !text->text.empty()) {
        UiItem item = UiItem::of(UiItem::Kind::text, drawn, times(text->color, 1, alpha));
        item.text = text->text;
        // Follows the drawn scale, so the label shrinks with a held button: size 20 at scale 1.5
        // is 30, and 27.9 while held. The absolute value keeps a flipped element's size positive.
        item.font_px = text->font_size * std::abs(s.shown.scale.y);
        item.alignment = text->alignment;
        item.object = o.id();
        w.out.items.push_back(item);
    }
    // A viewport takes presses over its whole area, whether or not it draws anything; an image
    // that lets presses through takes none.
    const bool takes = (image && image->blocks_presses) || text || button || viewport;
    if (takes && s.blocks && s.alpha > 0) {
        // The rectangle is the steady one, not the drawn one. An element with no usable button
        // still becomes a target and so shields what is beneath it; its last field is then false.
        UiTarget t{px,         o.id(),   s.button,
                   s.joystick, s.scroll, !s.button.id().empty() && s.button_interactable};
        if (button) {
            // Read on the button's own element, so its labels don't repeat the shortcut.
            if (const KeyShortcut* k = enabled<KeyShortcut>(o)) {
                t.has_shortcut = true;
                t.shortcut = k->key;
            }
        }
        w.out.targets.push_back(t);
    }
    if (button && button->id() == w.input.focused.id() && s.alpha > 0) outline(w.out, drawn);

    // By now the state holds this element's frames, group, button and scroll. Children come after
    // their parent in both lists, and later siblings lie on top of earlier ones.
    State child = s;
    child.rect = rect;
    const Transform& tr = o.transform();
    for (int i = 0; i < tr.child_count(); ++i) element(tr.child(i).game_object(), child, false, w);
}

// A canvas under another live canvas is reached by that one's walk; starting from it as well would
// lay it out twice.
bool nested(const Canvas& c) {
    for (const Transform* p = c.transform().parent(); p; p = p->parent())
        if (const Canvas* outer = enabled<Canvas>(p->game_object());
            outer && p->game_object().active_in_hierarchy())
            return true;
    return false;
}

struct Position {
    int scene = 0;
    int root = 0;
    int chain[48];
    int depth = 0;
};

// Climbs to the root noting sibling indices, then reverses them to read from the root down: the
// first child of the second child of the root gives the chain 1, 0.
Position position_of(const GameObject& o) {
    Position pos;
    int reversed[48];
    int n = 0;
    const Transform* t = &o.transform();
    while (t->parent()) {
        if (n < 48) reversed[n++] = t->sibling_index();
        t = t->parent();
    }
    for (int i = 0; i < n; ++i) pos.chain[i] = reversed[n - 1 - i];
    pos.depth = n;
    const GameObject* root = &t->game_object();
    const auto& scenes = current_world().scenes();
    for (std::size_t s = 0; s < scenes.size(); ++s) {
        const auto& roots = scenes[s]->roots;
        auto it = std::find(roots.begin(), roots.end(), root);
        if (it != roots.end()) {
            pos.scene = static_cast<int>(s);
            pos.root = static_cast<int>(it - roots.begin());
            break;
        }
    }
    return pos;
}

}  // namespace

// Compares scene, then root, then the sibling chains step by step. An object is never less than
// itself, as std::sort requires.
bool scene_order_less(const GameObject& a, const GameObject& b) {
    const Position pa = position_of(a), pb = position_of(b);
    if (pa.scene != pb.scene) return pa.scene < pb.scene;
    if (pa.root != pb.root) return pa.root < pb.root;
    for (int i = 0; i < std::min(pa.depth, pb.depth); ++i)
        if (pa.chain[i] != pb.chain[i]) return pa.chain[i] < pb.chain[i];
    return pa.depth < pb.depth;  // a parent before its children
}

float canvas_scale(const Canvas& canvas, Vec2 window) {
    if (canvas.scale_mode == CanvasScale::constant_pixel_size) return 1;
    const Vec2 ref = canvas.reference_resolution;
    // Written as a negated test so that NaN is caught too. The fallback of 1 keeps the divisions
    // and logarithms below, and layout_ui's division by the scale, well defined.
    if (!(ref.x > 0) || !(ref.y > 0) || window.x <= 0 || window.y <= 0) return 1;
    if (canvas.screen_match_mode == ScreenMatchMode::shorter_side)
        return std::min(window.x, window.y) / std::min(ref.x, ref.y);
    const float m = std::clamp(canvas.match_width_or_height, 0.0f, 1.0f);
    // Blended in log space, so that matching halfway between a wide and a tall window is fair.
    const float lw = std::log2(window.x / ref.x), lh = std::log2(window.y / ref.y);
    // With a reference of 800 by 600 and a window of 1600 by 600, the logs are 1 and 0: a match of
    // 0 gives 2, a match of 1 gives 1, and 0.5 gives about 1.41.
    return std::exp2(lw + (lh - lw) * m);
}

// The topmost target under the point, even one that can't be pressed, so callers must check
// `interactable` themselves.
const UiTarget* UiFrame::hit(Vec2 point) const {
    for (std::size_t i = targets.size(); i-- > 0;)
        if (targets[i].rect.contains(point)) return &targets[i];
    return nullptr;
}

const UiScroll* UiFrame::scroll_at(Vec2 point) const {
    const UiTarget* t = hit(point);
    if (!t || t->scroll.id().empty()) return nullptr;
    const UiScroll* s = find_scroll(t->scroll);
    // Content can reach beyond its viewport, so the point must lie in the viewport as well.
    return s && s->viewport.contains(point) ? s : nullptr;
}

const UiScroll* UiFrame::find_scroll(const Ref<ScrollRect>& scroll) const {
    for (const UiScroll& s : scrolls)
        if (s.scroll == scroll) return &s;
    return nullptr;
}

namespace {

Vec2 centre_of(const Rect& r) {
    return Vec2(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
}

bool inside(Vec2 p, Vec2 window) {
    return p.x >= 0 && p.y >= 0 && p.x < window.x && p.y < window.y;
}

}  // namespace

// Judges the button by its centre: that must be inside the window, and the topmost target there
// must lead to this button. A label over the centre passes because it inherited the button; a
// modal's backdrop fails the test.
bool UiFrame::can_press(const Ref<Button>& button) const {
    if (button.id().empty()) return false;
    const Button* b = button.get();
    if (!b) return false;
    for (const UiTarget& t : targets) {
        if (t.object != b->game_object().id()) continue;
        const Vec2 at = centre_of(t.rect);
        if (!inside(at, window)) return false;
        const UiTarget* top = hit(at);
        return top && top->interactable && top->button == button;
    }
    return false;
}

bool UiFrame::can_steer(const Ref<Joystick>& joystick) const {
    if (joystick.id().empty()) return false;
    // The pad is the first element drawn that carries the joystick; its knob comes after it.
    for (const UiTarget& t : targets) {
        if (t.joystick != joystick) continue;
        const Vec2 at = centre_of(t.rect);
        if (!inside(at, window)) return false;
        // The knob usually covers the pad's centre, and it passes because it carries the same
        // joystick.
        const UiTarget* top = hit(at);
        return top && top->joystick == joystick;
    }
    return false;
}

// Gives the rectangle as drawn, with any shrink or shake. `out` is left untouched when nothing was
// drawn for the object.
bool UiFrame::drawn_rect(Id object, Rect& out) const {
    for (const UiItem& item : items)
        if (item.object == object && !object.empty()) {
            out = item.rect;
            return true;
        }
    return false;
}

bool UiFrame::joystick_rect(const Ref<Joystick>& joystick, Rect& out) const {
    for (const UiTarget& t : targets)
        if (t.joystick == joystick && !t.joystick.id().empty()) {
            // The pad is the element that carries the joystick; its children come after it.
            out = t.rect;
            return true;
        }
    return false;
}

void layout_ui(const World& world, Vec2 window, const Rect& safe_area, const Camera* drawn_camera,
               const UiInputState& input, UiFrame& out) {
    out.canvases.clear();
    out.scroll_contents.clear();
    // Gathered before the walk, because element looks up its own id in this list.
    draw_registry().scroll_rects.for_each(world, [&](ScrollRect& s) {
        if (!s.content.id().empty()) out.scroll_contents.push_back({s.content.id(), &s});
    });
    draw_registry().canvases.for_each(world, [&](Canvas& c) {
        if (c.game_object().active_in_hierarchy() && !nested(c)) out.canvases.push_back(&c);
    });
    // A canvas set to camera mode but without a camera is treated as an overlay.
    auto camera_mode = [&](const Canvas* c) {
        return c->render_mode == RenderMode::camera && c->camera.get() != nullptr;
    };
    // Later canvases end up on top: camera ones lie beneath overlays, then sort_order decides,
    // then scene order, which settles ties that std::sort could otherwise leave in any order.
    std::sort(out.canvases.begin(), out.canvases.end(), [&](const Canvas* a, const Canvas* b) {
        if (camera_mode(a) != camera_mode(b)) return camera_mode(a);
        if (a->sort_order != b->sort_order) return a->sort_order < b->sort_order;
        return scene_order_less(a->game_object(), b->game_object());
    });
    out.window = window;
    const double now = time::real_since_start();
    for (const Canvas* c : out.canvases) {
        if (camera_mode(c) && (!drawn_camera || c->camera.get() != &drawn_camera->game_object()))
            continue;
        const float k = canvas_scale(*c, window);
        State s;
        s.frame.scale = Vec2(k, k);
        s.shown = s.frame;
        // The safe area comes with y down, while canvases count y up from the bottom. In a window
        // 1000 high, a safe area at y 50 and 900 high leaves 50 below; at scale 2 the root runs
        // from 25 to 475 units.
        const float bottom = window.y - (safe_area.y + safe_area.h);
        s.rect = {Vec2(safe_area.x, bottom) / k,
                  Vec2(safe_area.x + safe_area.w, bottom + safe_area.h) / k};
        Walk w{input, out, window, k, now};
        element(c->game_object(), s, true, w);
    }
}

// The platform's safe area counts y from the bottom, so the top is what remains above it: in a
// frame 1000 high, y 30 and height 920 give a top of 50. Clamping the position first keeps the
// limits for the size from going negative, and the result inside the frame.
Rect frame_safe_rect(int w, int h) {
    const screen::PixelRect a = screen::safe_area();
    const float x = std::clamp(static_cast<float>(a.x), 0.0f, static_cast<float>(w));
    const float top =
        std::clamp(static_cast<float>(h - (a.y + a.height)), 0.0f, static_cast<float>(h));
    return Rect{x, top, std::clamp(static_cast<float>(a.width), 0.0f, w - x),
                std::clamp(static_cast<float>(a.height), 0.0f, h - top)};
}

}  // namespace pt::engine
