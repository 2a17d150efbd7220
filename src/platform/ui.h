// User interface elements as state: texts, images, buttons, canvases, groups, rectangles.
// Drawing them is the window's business; the game only sets and reads their state.
#pragma once

#include <string>

#include "platform/assets.h"
#include "platform/event_hook.h"
#include "platform/math.h"
#include "platform/object.h"

namespace pt {

// Where a text sits inside its rectangle.
enum class TextAlignment {
    upper_left,
    upper_center,
    upper_right,
    middle_left,
    middle_center,
    middle_right,
    lower_left,
    lower_center,
    lower_right
};
PT_ENUM_NAMES(TextAlignment, "upper_left", "upper_center", "upper_right", "middle_left",
              "middle_center", "middle_right", "lower_left", "lower_center", "lower_right")

class Text : public Behaviour {
  public:
    std::string text;
    Color color = Color::white();
    // Height of a line in canvas units. 0 fits the text to its rectangle: as large as the
    // rectangle's height allows (a line of text fills about two thirds of it), and smaller when
    // the longest line would not fit its width. A fixed size wraps long lines at spaces.
    float font_size = 0;
    TextAlignment alignment = TextAlignment::middle_center;
    // An operation, so that a button's click hook can change a text.
    void set_text(const std::string& value) { text = value; }
    static void reflect(TypeBuilder<Text>& t) {
        t.field("text", &Text::text)
            .field("color", &Text::color)
            .field("font_size", &Text::font_size)
            .field("alignment", &Text::alignment)
            .op("set_text", &Text::set_text);
    }
};

// How an image shows less than all of itself as its fill amount drops: cut from the right
// (horizontal), from the top (vertical), or as a clock hand sweeping clockwise from twelve
// (radial).
enum class FillMethod { horizontal, vertical, radial };
PT_ENUM_NAMES(FillMethod, "horizontal", "vertical", "radial")

// How a picture meets a rectangle of other proportions: stretched over it, or covering it
// with its own proportions kept, the overhang cut off evenly at both sides (a background that
// must fill a tall and a wide screen alike, its sun staying round).
enum class ImageAspect { stretch, cover };
PT_ENUM_NAMES(ImageAspect, "stretch", "cover")

class Image : public Behaviour {
  public:
    const Sprite* sprite = nullptr;
    Color color = Color::white();
    FillMethod fill_method = FillMethod::horizontal;
    ImageAspect aspect = ImageAspect::stretch;
    // Whether a press on the image stops there. A shade, a glow or a fade drawn over the game
    // sets it false, so what lies beneath it can still be pressed and steered.
    bool blocks_presses = true;
    // A popup or a panel on top: while it is shown it shades the whole screen behind itself
    // with `backdrop` and takes every press there, so nothing drawn beneath it can be pressed.
    // What is drawn after it (its own buttons, a later popup) can.
    bool modal = false;
    Color backdrop{0, 0, 0, 0.45f};
    float fill_amount() const { return fill_amount_; }
    // Clamped to 0..1.
    void set_fill_amount(float amount);
    static void reflect(TypeBuilder<Image>& t) {
        t.field("sprite", &Image::sprite)
            .field("color", &Image::color)
            .field("fill_method", &Image::fill_method)
            .field("fill_amount", &Image::fill_amount_)
            .field("aspect", &Image::aspect)
            .field("blocks_presses", &Image::blocks_presses)
            .field("modal", &Image::modal)
            .field("backdrop", &Image::backdrop)
            .op("set_fill_amount", &Image::set_fill_amount);
    }

  private:
    float fill_amount_ = 1.0f;
};

class Button : public Behaviour {
  public:
    bool interactable = true;
    EventHook on_click;
    // Optional: what shows the button is locked (a padlock over a level card). A press while it
    // is shown still runs the click hook, so the game decides what the press does, and is also
    // refused: the player sees why nothing opened.
    Ref<GameObject> lock;
    // Runs when a press is refused: a note that says why (the scene wires it).
    EventHook on_locked;
    // What a press does, when the button is enabled and active: the click hook when it is
    // interactable (refused too while its lock shows); refused when it is not.
    void press();
    // A press that cannot do what the player meant: the button shakes for a moment and runs
    // on_locked.
    void refuse();
    bool locked() const;
    // Real seconds since start at the last refused press; the interface shakes the button for
    // `shake_seconds` after it. Negative when it never was.
    double refused_at() const { return refused_at_; }
    static constexpr double shake_seconds = 0.4;
    static void reflect(TypeBuilder<Button>& t) {
        t.field("interactable", &Button::interactable)
            .field("on_click", &Button::on_click)
            .field("lock", &Button::lock)
            .field("on_locked", &Button::on_locked)
            .op("press", &Button::press)
            .op("refuse", &Button::refuse);
    }

  private:
    double refused_at_ = -1e9;
};

enum class RenderMode { overlay, camera };
PT_ENUM_NAMES(RenderMode, "overlay", "camera")

// How a canvas's units map to the window's pixels: one to one, or scaled with the window's size.
enum class CanvasScale { constant_pixel_size, scale_with_screen_size };
PT_ENUM_NAMES(CanvasScale, "constant_pixel_size", "scale_with_screen_size")

// How a canvas that scales with the window follows its shape: `match_width_or_height` makes it
// `reference_resolution` units wide (match 0), high (match 1), or in between; `shorter_side`
// makes the window's shorter side as many units as the reference's shorter side, whichever way
// the screen is held (720 units: the height of a wide screen, the width of a tall one), so that
// a layout made to fit 720 x 720 units at the middle, with its controls anchored to the edges,
// fits every shape.
enum class ScreenMatchMode { match_width_or_height, shorter_side };
PT_ENUM_NAMES(ScreenMatchMode, "match_width_or_height", "shorter_side")

// The root of an interface: its children are laid out in the window's safe area. An overlay
// canvas draws over the scene; a camera canvas draws behind the overlays, and only while its
// camera is the one drawn (with no camera it draws as an overlay). Canvases draw in scene
// order, their elements in the order of the tree; a canvas with a higher sort order draws
// over those with a lower one (the ad video's panel, kept with the persistent objects that
// come first in scene order, draws over every scene's interface).
class Canvas : public Behaviour {
  public:
    RenderMode render_mode = RenderMode::overlay;
    Ref<GameObject> camera;  // the camera that draws it in camera mode
    CanvasScale scale_mode = CanvasScale::scale_with_screen_size;
    ScreenMatchMode screen_match_mode = ScreenMatchMode::match_width_or_height;
    Vec2 reference_resolution{1280, 720};
    float match_width_or_height = 0.5f;
    int sort_order = 0;
    void on_enable() override;
    void on_disable() override;
    static void reflect(TypeBuilder<Canvas>& t) {
        t.field("render_mode", &Canvas::render_mode)
            .field("camera", &Canvas::camera)
            .field("scale_mode", &Canvas::scale_mode)
            .field("screen_match_mode", &Canvas::screen_match_mode)
            .field("reference_resolution", &Canvas::reference_resolution)
            .field("match_width_or_height", &Canvas::match_width_or_height)
            .field("sort_order", &Canvas::sort_order);
    }
};

// Opacity and clicks for a whole subtree: alphas multiply down the tree; a group that is not
// interactable makes the buttons under it ignore clicks, and one that does not block raycasts
// (or is fully transparent) lets clicks through to what lies below.
//
// A group with `fade_in` seconds fades its subtree in over that much real time each time it is
// shown (a panel or screen that opens). Only what is drawn fades: its buttons take presses from
// the first frame, so a fade never delays what a press does.
class CanvasGroup : public Behaviour {
  public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocks_raycasts = true;
    // An operation, so that a button's click hook can fold a panel away (0) and back (1).
    void set_alpha(float value) { alpha = value; }
    float fade_in = 0;
    // Real seconds since start when the group was last shown.
    double shown_at() const { return shown_at_; }
    void on_enable() override;
    static void reflect(TypeBuilder<CanvasGroup>& t) {
        t.field("alpha", &CanvasGroup::alpha)
            .field("interactable", &CanvasGroup::interactable)
            .field("blocks_raycasts", &CanvasGroup::blocks_raycasts)
            .field("fade_in", &CanvasGroup::fade_in)
            .op("set_alpha", &CanvasGroup::set_alpha);
    }

  private:
    double shown_at_ = -1e9;
};

// The rectangle of an interface element inside its parent. Local scale and rotation are the
// object's transform.
class RectTransform : public Component {
  public:
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 anchored_position{0, 0};
    Vec2 size_delta{100, 100};
    Vec2 pivot{0.5f, 0.5f};
    static void reflect(TypeBuilder<RectTransform>& t) {
        t.field("anchor_min", &RectTransform::anchor_min)
            .field("anchor_max", &RectTransform::anchor_max)
            .field("anchored_position", &RectTransform::anchored_position)
            .field("size_delta", &RectTransform::size_delta)
            .field("pivot", &RectTransform::pivot);
    }
};

}  // namespace pt
