// Maps the pointer (mouse or touch), the keyboard and a gamepad onto the scene's on-screen
// controls, the same ones a finger uses: buttons are pressed, joysticks dragged, keys queued,
// all through the engine's input queue so they take effect at the frame's input step. It
// reads what the player saw: the interface of the last frame drawn. No SDL here; the window
// translates its events into these calls.
#pragma once

#include "engine/input_queue.h"
#include "engine/window/ui_layout.h"

namespace pt::engine {

class World;

enum class ControlKey { up, down, left, right, space, enter, escape, tab, shift_tab };
enum class PadButton { a, back, start, dpad_up, dpad_down, dpad_left, dpad_right };

class Controls {
  public:
    explicit Controls(InputQueue& queue) : queue_(queue) {}

    // A button is pressed by a click that goes down and comes up on it (a touch is a click);
    // a joystick follows a drag that starts inside its pad, until the pointer comes up. A press
    // that starts over a scroll rect's viewport (on a button inside it too) and moves further
    // than `drag_threshold` pixels drags its content instead, and presses nothing.
    void pointer_down(Vec2 at, const UiFrame& ui);
    void pointer_move(Vec2 at, const UiFrame& ui);
    void pointer_up(Vec2 at, const UiFrame& ui);

    // WASD and the arrows steer the first joystick drawn; Space presses buttons whose
    // KeyShortcut says so; Enter presses the focused button; Tab and Shift-Tab move the focus;
    // Escape is the back key. Space, Enter and Escape are also queued as keys.
    void key(ControlKey key, bool down, const UiFrame& ui);

    // The left stick steers like WASD (a small dead zone aside); A presses the focused button,
    // or acts as Space when none is focused; Back is the back key; Start is Enter; the D-pad
    // moves the focus.
    void pad_stick(Vec2 value);
    void pad_button(PadButton button, bool down, const UiFrame& ui);

    // Before each frame: queues the steering of keys and stick when it changed.
    void before_frame(const UiFrame& ui);

    // The window lost focus: whatever was held is let go, and the scene's pause button (a live
    // FocusPause) is pressed. Returns whether a pause was pressed.
    bool focus_lost(const World& world);

    UiInputState state() const { return {hovered_, pressed_, focused_}; }

    static constexpr float drag_threshold = 12;

  private:
    void press(const Ref<Button>& button);
    void press_focused(const UiFrame& ui);
    void press_shortcuts(input::Key key, const UiFrame& ui);
    void move_focus(int step, const UiFrame& ui);
    void drag_to(Vec2 at, const UiFrame& ui);
    void scroll_to(Vec2 at, const UiFrame& ui);

    InputQueue& queue_;
    Ref<Button> hovered_, pressed_, focused_;
    Ref<Joystick> dragging_;  // a joystick following the pointer
    Ref<Joystick> steered_;   // the joystick the keys or stick last set
    Ref<ScrollRect> scroll_;  // the viewport the pointer went down on
    bool scrolling_ = false;  // it moved far enough to drag
    Vec2 scroll_from_{0, 0};  // where it went down, then where the content was last moved to
    Vec2 steer_sent_{0, 0};
    bool keys_[4] = {};  // up, down, left, right
    Vec2 stick_{0, 0};
};

}  // namespace pt::engine
