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

// Which pointer: the mouse, or a finger by the id the touch screen gives it.
using PointerId = long long;
inline constexpr PointerId mouse_pointer = -1;

class Controls {
  public:
    explicit Controls(InputQueue& queue) : queue_(queue) {}

    // A button is pressed by a click that goes down and comes up on it (a touch is a click);
    // a joystick follows a drag that starts inside its pad, until the pointer comes up. A press
    // that starts over a scroll rect's viewport (on a button inside it too) and moves further
    // than `drag_threshold` pixels drags its content instead, and presses nothing. A press on
    // the free part of the screen, where no element of the interface is, turns the view as it
    // moves (input::look). Each finger is a pointer of its own, so one holds the joystick
    // while another taps Jump or turns the view.
    void pointer_down(Vec2 at, const UiFrame& ui, PointerId pointer = mouse_pointer);
    void pointer_move(Vec2 at, const UiFrame& ui, PointerId pointer = mouse_pointer);
    void pointer_up(Vec2 at, const UiFrame& ui, PointerId pointer = mouse_pointer);

    // WASD and the arrows steer the first joystick drawn; a key presses the topmost button
    // whose KeyShortcut names it and that a tap could reach (UiFrame::can_press); Enter
    // presses the focused button; Tab and Shift-Tab move the focus among the buttons a tap
    // could reach; Escape is the back key. Space and Enter are also queued as keys; Escape is
    // queued only when no button took it, so one back press goes back one step.
    void key(ControlKey key, bool down, const UiFrame& ui);

    // The arrow keys with Shift turn the view instead of steering (looked at when the key goes
    // down); a key coming up is let go either way.
    void look_key(ControlKey key, bool down);

    // The left stick steers like WASD (a small dead zone aside); A presses the focused button,
    // or acts as Space when none is focused; Back is the back key; Start is Enter; the D-pad
    // moves the focus. The right stick turns the view.
    void pad_stick(Vec2 value);
    void pad_look(Vec2 value);
    void pad_button(PadButton button, bool down, const UiFrame& ui);

    // Before each frame: queues the steering of keys and stick when it changed, and the turning
    // of the view they hold.
    void before_frame(const UiFrame& ui);
    // The height in pixels of the frame pointers move in: a drag that long turns the view by
    // input::drag_units.
    void set_view_height(float pixels) { view_height_ = pixels > 0 ? pixels : 1; }

    // The window lost focus: whatever was held is let go, and the scene's pause button (a live
    // FocusPause) is pressed. Returns whether a pause was pressed.
    bool focus_lost(const World& world);

    UiInputState state() const { return {hovered_, pressed_, focused_}; }

    static constexpr float drag_threshold = 12;
    // How fast held keys turn the view, in input::look's units per frame (a full stick is 1).
    static constexpr float look_key_rate = 0.5f;
    // Fingers followed at once; one more going down is not taken until one comes up.
    static constexpr int max_pointers = 10;

  private:
    // What one pointer is doing, from its press until it comes up.
    struct Pointer {
        PointerId id = mouse_pointer;
        bool down = false;
        Ref<Joystick> dragging;  // a joystick following the pointer
        Ref<ScrollRect> scroll;  // the viewport the pointer went down on
        bool scrolling = false;  // it moved far enough to drag
        Vec2 scroll_from{0, 0};  // where it went down, then where the content was last moved to
        Ref<Button> pressed;     // the button it went down on
        bool looking = false;    // it went down on the free screen: it turns the view
        Vec2 look_from{0, 0};    // where it was when the view last took its move
        bool refused = false;    // that button could not be pressed: letting go refuses it
    };
    Pointer* pointer(PointerId id);
    void drag_to(Pointer& p, Vec2 at, const UiFrame& ui);
    void scroll_to(Pointer& p, Vec2 at, const UiFrame& ui);
    void look_to(Pointer& p, Vec2 at);
    bool any_dragging() const;

    void press(const Ref<Button>& button);
    void press_focused(const UiFrame& ui);
    // Whether a button took the key.
    bool press_shortcut(input::Key key, const UiFrame& ui);
    void move_focus(int step, const UiFrame& ui);

    InputQueue& queue_;
    Ref<Button> hovered_, pressed_, focused_;  // pressed_: the latest held, drawn pressed
    Pointer pointers_[max_pointers];
    Ref<Joystick> steered_;  // the joystick the keys or stick last set
    Vec2 steer_sent_{0, 0};
    bool keys_[4] = {};       // up, down, left, right
    bool look_keys_[4] = {};  // the same with Shift
    Vec2 stick_{0, 0};
    Vec2 look_stick_{0, 0};
    Vec2 look_sent_{0, 0};
    float view_height_ = 720;
};

}  // namespace pt::engine
