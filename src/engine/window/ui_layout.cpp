#include "engine/window/ui_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/draw_registry.h"
#include "platform/controls.h"
#include "platform/joystick.h"
#include "platform/render.h"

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

struct Walk {
    const UiInputState& input;
    UiFrame& out;
    float window_height;
    float canvas_scale;
};

struct State {
    Box rect;  // the parent's rectangle in its own frame
    Affine frame;
    float alpha = 1;
    bool interactable = true;
    bool blocks = true;
    Ref<Button> button;
    bool button_interactable = false;
    Ref<Joystick> joystick;
    Id handle;  // the knob of that joystick, moved by its value
    Vec2 handle_offset{0, 0};
    Ref<ScrollRect> scroll;  // the viewport or content this element lies in
};

Rect to_pixels(const Box& b, const Affine& a, float window_height) {
    const Vec2 p0 = a(b.min), p1 = a(b.max);
    const float x0 = std::min(p0.x, p1.x), x1 = std::max(p0.x, p1.x);
    const float y0 = std::min(p0.y, p1.y), y1 = std::max(p0.y, p1.y);
    return Rect{x0, window_height - y1, x1 - x0, y1 - y0};
}

Color times(Color c, float k, float alpha) {
    return Color{c.r * k, c.g * k, c.b * k, c.a * alpha};
}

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

void element(const GameObject& o, State s, bool is_root, Walk& w) {
    if (!o.active_in_hierarchy()) return;
    // The rectangle in the parent's frame, and this element's own frame.
    Box rect = s.rect;
    Vec2 pivot_at = (s.rect.min + s.rect.max) * 0.5f;
    if (const RectTransform* rt = o.get_component<RectTransform>(); rt && !is_root) {
        const Vec2 size = s.rect.max - s.rect.min;
        const Vec2 a0 = s.rect.min + size * rt->anchor_min;
        const Vec2 a1 = s.rect.min + size * rt->anchor_max;
        const Vec2 own = (a1 - a0) + rt->size_delta;
        pivot_at = a0 + (a1 - a0) * rt->pivot + rt->anchored_position;
        if (o.id() == s.handle) pivot_at += s.handle_offset;
        rect = {pivot_at - own * rt->pivot, pivot_at + own * (Vec2(1) - rt->pivot)};
    }
    if (!is_root) {
        const Vec3 ls = o.transform().local_scale();
        const Vec2 k(ls.x, ls.y);
        Affine f;
        f.scale = s.frame.scale * k;
        f.offset = s.frame(pivot_at) - pivot_at * f.scale;
        s.frame = f;
    }
    const Rect px = to_pixels(rect, s.frame, w.window_height);

    if (const CanvasGroup* g = enabled<CanvasGroup>(o)) {
        s.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        s.interactable = s.interactable && g->interactable;
        s.blocks = s.blocks && g->blocks_raycasts;
    }
    Button* button = o.get_component<Button>();
    if (button) {
        s.button = button;
        s.button_interactable =
            button->interactable && button->is_active_and_enabled() && s.interactable;
    }
    for (const UiFrame::ScrollContent& c : w.out.scroll_contents)
        if (c.content == o.id()) s.scroll = c.scroll;
    ScrollRect* viewport = o.get_component<ScrollRect>();
    if (viewport && !viewport->enabled()) viewport = nullptr;
    if (viewport && s.blocks && s.interactable && s.alpha > 0) {
        s.scroll = viewport;
        w.out.scrolls.push_back({px, s.scroll, w.canvas_scale});
    }
    if (Joystick* j = o.get_component<Joystick>(); j && j->enabled()) {
        s.joystick = j;
        s.handle = j->handle.id();
        s.handle_offset = j->value() * j->handle_range;
        if (w.out.first_joystick.id().empty()) w.out.first_joystick = j;
    }

    const Image* image = enabled<Image>(o);
    const Text* text = enabled<Text>(o);
    if (image && s.alpha > 0) {
        // A button tints its own image: dimmed while it cannot be pressed, darker while held.
        float k = 1, a = s.alpha;
        if (button) {
            if (!s.button_interactable) {
                k = 0.78f;
                a *= 0.5f;
            } else if (button->id() == w.input.pressed.id()) {
                k = 0.78f;
            } else if (button->id() == w.input.hovered.id()) {
                k = 0.92f;
            }
        }
        UiItem item = UiItem::of(UiItem::Kind::rect, px, times(image->color, k, a), image->sprite);
        item.fill_method = image->fill_method;
        item.fill = image->fill_amount();
        item.aspect = image->aspect;
        w.out.items.push_back(item);
    }
    if (text && s.alpha > 0 && !text->text.empty()) {
        UiItem item = UiItem::of(UiItem::Kind::text, px, times(text->color, 1, s.alpha));
        item.text = text->text;
        item.font_px = text->font_size * std::abs(s.frame.scale.y);
        item.alignment = text->alignment;
        w.out.items.push_back(item);
    }
    // A viewport takes presses over its whole area, whether or not it draws anything.
    if ((image || text || button || viewport) && s.blocks && s.alpha > 0) {
        UiTarget t{px,         o.id(),   s.button,
                   s.joystick, s.scroll, !s.button.id().empty() && s.button_interactable};
        if (button) {
            if (const KeyShortcut* k = enabled<KeyShortcut>(o)) {
                t.has_shortcut = true;
                t.shortcut = k->key;
            }
        }
        w.out.targets.push_back(t);
    }
    if (button && button->id() == w.input.focused.id() && s.alpha > 0) outline(w.out, px);

    State child = s;
    child.rect = rect;
    const Transform& tr = o.transform();
    for (int i = 0; i < tr.child_count(); ++i) element(tr.child(i).game_object(), child, false, w);
}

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
    if (!(ref.x > 0) || !(ref.y > 0) || window.x <= 0 || window.y <= 0) return 1;
    if (canvas.screen_match_mode == ScreenMatchMode::shorter_side)
        return std::min(window.x, window.y) / std::min(ref.x, ref.y);
    const float m = std::clamp(canvas.match_width_or_height, 0.0f, 1.0f);
    // Blended in log space, so that matching halfway between a wide and a tall window is fair.
    const float lw = std::log2(window.x / ref.x), lh = std::log2(window.y / ref.y);
    return std::exp2(lw + (lh - lw) * m);
}

const UiTarget* UiFrame::hit(Vec2 point) const {
    for (std::size_t i = targets.size(); i-- > 0;)
        if (targets[i].rect.contains(point)) return &targets[i];
    return nullptr;
}

const UiScroll* UiFrame::scroll_at(Vec2 point) const {
    const UiTarget* t = hit(point);
    if (!t || t->scroll.id().empty()) return nullptr;
    const UiScroll* s = find_scroll(t->scroll);
    return s && s->viewport.contains(point) ? s : nullptr;
}

const UiScroll* UiFrame::find_scroll(const Ref<ScrollRect>& scroll) const {
    for (const UiScroll& s : scrolls)
        if (s.scroll == scroll) return &s;
    return nullptr;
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
    draw_registry().scroll_rects.for_each(world, [&](ScrollRect& s) {
        if (!s.content.id().empty()) out.scroll_contents.push_back({s.content.id(), &s});
    });
    draw_registry().canvases.for_each(world, [&](Canvas& c) {
        if (c.game_object().active_in_hierarchy() && !nested(c)) out.canvases.push_back(&c);
    });
    auto camera_mode = [&](const Canvas* c) {
        return c->render_mode == RenderMode::camera && c->camera.get() != nullptr;
    };
    std::sort(out.canvases.begin(), out.canvases.end(), [&](const Canvas* a, const Canvas* b) {
        if (camera_mode(a) != camera_mode(b)) return camera_mode(a);
        if (a->sort_order != b->sort_order) return a->sort_order < b->sort_order;
        return scene_order_less(a->game_object(), b->game_object());
    });
    for (const Canvas* c : out.canvases) {
        if (camera_mode(c) && (!drawn_camera || c->camera.get() != &drawn_camera->game_object()))
            continue;
        const float k = canvas_scale(*c, window);
        State s;
        s.frame.scale = Vec2(k, k);
        const float bottom = window.y - (safe_area.y + safe_area.h);
        s.rect = {Vec2(safe_area.x, bottom) / k,
                  Vec2(safe_area.x + safe_area.w, bottom + safe_area.h) / k};
        Walk w{input, out, window.y, k};
        element(c->game_object(), s, true, w);
    }
}

Rect frame_safe_rect(int w, int h) {
    const screen::PixelRect a = screen::safe_area();
    const float x = std::clamp(static_cast<float>(a.x), 0.0f, static_cast<float>(w));
    const float top =
        std::clamp(static_cast<float>(h - (a.y + a.height)), 0.0f, static_cast<float>(h));
    return Rect{x, top, std::clamp(static_cast<float>(a.width), 0.0f, w - x),
                std::clamp(static_cast<float>(a.height), 0.0f, h - top)};
}

}  // namespace pt::engine
