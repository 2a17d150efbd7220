// The autopilot's eyes and hands on the interface: what a player sees of the frame just run
// (the interface laid out as the window draws it, on the headless 1280 x 720 display), and
// the same input the window gives the game: button presses and joystick drags queued on the
// engine's input queue, keys, all taking effect at the next frame's input step.
//
// A button can be pressed when a tap at its centre lands on it: drawn (active, not scaled
// away, not transparent) inside the window, interactable and not covered by anything drawn
// above it that takes presses, a modal panel's shade among them (UiFrame::can_press, the rule
// the window's keys and the scenario runner's taps follow too). The joystick likewise, by its
// pad's centre. The back key goes through the window's controls: the topmost button that
// takes it first. A button on a scroll rect's content
// that lies off screen is brought into view by dragging the scroll rect, as a finger would.
#pragma once

#include <string_view>

#include "engine/window/ui_layout.h"
#include "platform/handle.h"
#include "platform/input.h"
#include "platform/math.h"

namespace pt {
class Button;
class GameObject;
class Joystick;
namespace engine {
class Engine;
}
}  // namespace pt

namespace pt::autopilot {

class Screen {
  public:
    explicit Screen(engine::Engine& engine) : engine_(engine) {}

    // Lays the interface out as it stands now. Call once a frame, before looking.
    void look();

    bool can_press(const Button& button) const;
    bool can_steer(const Joystick& joystick) const;
    // The first button under `root` (itself included, in tree order) that can be pressed.
    Button* button_under(const GameObject& root) const;
    // A button that can be pressed and whose click hook calls `operation` of a `component` on
    // `target` (on any object when target is null); with several, the first in drawing order
    // after `after` (so that repeated calls go round them).
    Button* button_calling(std::string_view component, std::string_view operation,
                           const GameObject* target = nullptr, Button* after = nullptr) const;

    // Input for the next frame. A button is pressed at most once in `press_gap` frames, so a
    // panel that takes a moment to close is not pressed twice.
    bool press(Button& button);
    void press_key(input::Key key);
    void steer(Joystick& joystick, Vec2 value);
    // Drags the scroll rect that holds the button so that the button moves toward the
    // viewport's centre, by at most a finger's swipe. False when no drawn scroll rect holds it.
    bool drag_toward(const Button& button);
    void release(Joystick& joystick);
    // Counts frames for the press gap; call once a frame.
    void next_frame() { ++frame_; }

  private:
    static constexpr long long press_gap = 20;

    const engine::UiTarget* target_of(Id object) const;

    engine::Engine& engine_;
    engine::UiFrame ui_;
    long long frame_ = 0;
    Ref<Button> last_pressed_;
    long long last_press_frame_ = -press_gap;
};

// Whether a click hook calls `operation` of a `component` on `target` (any object when null).
bool hook_calls(const Button& button, std::string_view component, std::string_view operation,
                const GameObject* target = nullptr);

}  // namespace pt::autopilot
