// User interface elements as state: texts, images, buttons, canvases, groups, rectangles.
// Drawing them is the window's business; the game only sets and reads their state.
#pragma once

#include <string>

#include "platform/assets.h"
#include "platform/event_hook.h"
#include "platform/math.h"
#include "platform/object.h"

namespace pt {

class Text : public Behaviour {
  public:
    std::string text;
    Color color = Color::white();
    // An operation, so that a button's click hook can change a text.
    void set_text(const std::string& value) { text = value; }
    static void reflect(TypeBuilder<Text>& t) {
        t.field("text", &Text::text).field("color", &Text::color).op("set_text", &Text::set_text);
    }
};

class Image : public Behaviour {
  public:
    const Sprite* sprite = nullptr;
    Color color = Color::white();
    float fill_amount() const { return fill_amount_; }
    // Clamped to 0..1.
    void set_fill_amount(float amount);
    static void reflect(TypeBuilder<Image>& t) {
        t.field("sprite", &Image::sprite)
            .field("color", &Image::color)
            .field("fill_amount", &Image::fill_amount_)
            .op("set_fill_amount", &Image::set_fill_amount);
    }

  private:
    float fill_amount_ = 1.0f;
};

class Button : public Behaviour {
  public:
    bool interactable = true;
    EventHook on_click;
    // What a press does: the click hook, when the button is interactable, enabled and active.
    void press();
    static void reflect(TypeBuilder<Button>& t) {
        t.field("interactable", &Button::interactable)
            .field("on_click", &Button::on_click)
            .op("press", &Button::press);
    }
};

enum class RenderMode { overlay, camera };
PT_ENUM_NAMES(RenderMode, "overlay", "camera")

class Canvas : public Behaviour {
  public:
    RenderMode render_mode = RenderMode::overlay;
    Ref<GameObject> camera;  // the camera that draws it in camera mode
    static void reflect(TypeBuilder<Canvas>& t) {
        t.field("render_mode", &Canvas::render_mode).field("camera", &Canvas::camera);
    }
};

class CanvasGroup : public Behaviour {
  public:
    float alpha = 1.0f;
    bool interactable = true;
    static void reflect(TypeBuilder<CanvasGroup>& t) {
        t.field("alpha", &CanvasGroup::alpha).field("interactable", &CanvasGroup::interactable);
    }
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
