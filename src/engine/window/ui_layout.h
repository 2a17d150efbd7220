// The interface of a frame as flat lists: what to draw, in order, and what a click can hit.
// Rectangles are resolved against the window and its safe area through each canvas's scaler;
// nothing here touches GL or changes the scene.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/window/font_atlas.h"
#include "platform/handle.h"
#include "platform/input.h"
#include "platform/joystick.h"
#include "platform/scroll_rect.h"
#include "platform/ui.h"

namespace pt {
class Camera;
}

namespace pt::engine {

class World;

struct UiItem {
    // An arrow is a triangle that points along `direction` (window pixels, y down) from the
    // edge of the circle inscribed in `rect`: a marker's pointer.
    enum class Kind { rect, text, disc, arrow };
    Kind kind = Kind::rect;
    Rect rect;
    Color color;
    const Sprite* sprite = nullptr;  // rect only; none: a plain rectangle
    FillMethod fill_method = FillMethod::horizontal;
    float fill = 1;
    ImageAspect aspect = ImageAspect::stretch;  // rect only
    std::string_view text;  // valid until the scene next changes
    float font_px = 0;      // 0: fit
    TextAlignment alignment = TextAlignment::middle_center;
    Vec2 direction{0, 0};  // arrow only
    Id object;             // the element drawn; empty for what the layout adds (markers, shades)

    static UiItem of(Kind kind, const Rect& rect, Color color, const Sprite* sprite = nullptr) {
        UiItem item;
        item.kind = kind;
        item.rect = rect;
        item.color = color;
        item.sprite = sprite;
        return item;
    }
};

// Something a click or touch can land on, topmost last.
struct UiTarget {
    Rect rect;
    Id object;
    Ref<Button> button;      // the Button on the element or its nearest ancestor that has one
    Ref<Joystick> joystick;  // the same for a Joystick
    // The scroll rect whose viewport or content holds the element: a press on it may drag.
    Ref<ScrollRect> scroll;
    bool interactable = false;  // the button reacts (its own flag, every group's)
    bool has_shortcut = false;
    input::Key shortcut = input::Key::space;  // a KeyShortcut on the button's object
};

// A scroll rect's viewport as drawn, and the scale of its canvas (pixels per canvas unit).
struct UiScroll {
    Rect viewport;
    Ref<ScrollRect> scroll;
    float scale = 1;
};

struct UiFrame {
    Vec2 window{0, 0};  // the size laid out for, in pixels
    std::vector<UiItem> items;
    std::vector<UiTarget> targets;
    std::vector<UiScroll> scrolls;
    // Scratch, kept for its capacity: the content of each live scroll rect.
    struct ScrollContent {
        Id content;
        Ref<ScrollRect> scroll;
    };
    std::vector<ScrollContent> scroll_contents;
    // The first joystick drawn: the keyboard and gamepad steer it.
    Ref<Joystick> first_joystick;
    std::vector<const Canvas*> canvases;  // scratch, kept for its capacity
    std::vector<UiItem> marker_items;     // scratch, kept for its capacity
    // Texts made while drawing (a marker's distance) live here until the next frame.
    char scratch[2048];
    std::size_t scratch_used = 0;
    std::string_view keep(std::string_view text) {
        if (scratch_used + text.size() > sizeof scratch) return {};
        std::copy(text.begin(), text.end(), scratch + scratch_used);
        std::string_view kept(scratch + scratch_used, text.size());
        scratch_used += text.size();
        return kept;
    }

    void clear() {
        window = Vec2(0, 0);
        items.clear();
        targets.clear();
        scrolls.clear();
        first_joystick = {};
        scratch_used = 0;
    }
    // The topmost target under a point; nullptr when none.
    const UiTarget* hit(Vec2 point) const;
    // The scroll rect a press at this point would drag: the one holding the topmost target
    // there, when the point is inside its viewport. nullptr when none.
    const UiScroll* scroll_at(Vec2 point) const;
    // The scroll rect's viewport this frame; nullptr when it is not drawn.
    const UiScroll* find_scroll(const Ref<ScrollRect>& scroll) const;
    // The rectangle of a joystick's pad this frame; false when it is not drawn.
    bool joystick_rect(const Ref<Joystick>& joystick, Rect& out) const;
    // Whether a tap at the centre of the button's own element would press it: the element is
    // drawn with its centre inside the window, nothing that takes presses lies over that
    // centre (a modal panel's shade among them), and the button reacts. Keys, the focus, the
    // scenario runner and the autopilot all press by this one rule.
    bool can_press(const Ref<Button>& button) const;
    // The same for a joystick, by the centre of its pad.
    bool can_steer(const Ref<Joystick>& joystick) const;
    // The drawn rectangle of an element (its first item); false when it draws nothing.
    bool drawn_rect(Id object, Rect& out) const;
};

struct UiInputState {
    Ref<Button> hovered;  // a button under the pointer
    Ref<Button> pressed;  // a button held down
    Ref<Button> focused;  // the keyboard's button, outlined
};

// The game's safe area (pixels of its resolution, from the bottom) as a rectangle of a frame of
// w x h pixels (from the top), kept inside the frame: what layout_ui takes as `safe_area` when
// the frame is drawn at the game's resolution.
Rect frame_safe_rect(int w, int h);

// The scale from canvas units to pixels for a canvas in a window of this size.
float canvas_scale(const Canvas& canvas, Vec2 window);

// Lays out every live canvas of the world: camera canvases first (only those whose camera is
// `drawn_camera`, or with none), then overlays, each in scene order, its elements in tree
// order. `safe_area` is in window pixels. Appends to `out` (clear it first).
void layout_ui(const World& world, Vec2 window, const Rect& safe_area, const Camera* drawn_camera,
               const UiInputState& input, UiFrame& out);

// Whether a comes before b in scene order: by scene, then depth first through the tree.
bool scene_order_less(const GameObject& a, const GameObject& b);

}  // namespace pt::engine
