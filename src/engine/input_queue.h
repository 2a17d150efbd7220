// Key presses, button presses, joystick drags and the turning of the view queued by the window
// or the scenario runner, delivered at the frame's input step, with the system's low-memory
// warnings.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "platform/handle.h"
#include "platform/input.h"
#include "platform/math.h"

namespace pt {
class Button;
class Joystick;
class ScrollRect;
}  // namespace pt

namespace pt::engine {

// One thing an input step gave the game, as it is given: what a recording keeps. Only what
// took effect is told (a press of a button already gone is not).
struct DeliveredInput {
    enum class Kind { key, button, refused_button, joystick, joystick_release, scroll, low_memory };
    Kind kind = Kind::key;
    input::Key key = input::Key::escape;  // a key
    Id target;         // the Button, Joystick or ScrollRect, alive while the tap is called
    Vec2 value{0, 0};  // a joystick's value, a scroll's drag
};

class InputQueue {
  public:
    void press_key(input::Key key) { queued_keys_.push_back(key); }
    void press_button(Ref<Button> button) { queued_buttons_.push_back({button, false}); }
    // A press on a button that cannot be pressed now: it is refused (Button::refuse).
    void refuse_button(Ref<Button> button) { queued_buttons_.push_back({button, true}); }
    // A drag of an on-screen joystick to this value (set_input), or letting it go (release).
    void set_joystick(Ref<Joystick> joystick, Vec2 value) {
        queued_sticks_.push_back({joystick, value, true});
    }
    void release_joystick(Ref<Joystick> joystick) {
        queued_sticks_.push_back({joystick, Vec2(0), false});
    }
    // A drag of a scroll rect's content by this many canvas units (clamped by the scroll rect).
    void drag_scroll(Ref<ScrollRect> scroll, Vec2 delta) {
        queued_drags_.push_back({scroll, delta});
    }
    // The view turned by a drag since the last frame (input::look's units): added up until
    // the frame's input step takes it.
    void add_look(Vec2 delta) { look_moved_ += delta; }
    // The view turned by what is held (a stick, keys) every frame until it changes.
    void hold_look(Vec2 value) { look_held_ = value; }
    // The system is short of memory (a phone's warning, SIGUSR1 on the desktop): the game hears
    // it at the input step, after the rest of the frame's input.
    void warn_low_memory() { ++low_memory_warnings_; }
    // Step 4: this frame's keys go down, joysticks take their drags in order, scroll rects
    // theirs, the view its turn, then queued button presses run their click hooks (refused
    // ones shake), then the low-memory warnings are raised.
    void deliver();
    bool key_down(input::Key key) const { return down_[static_cast<std::size_t>(key)]; }
    Vec2 look() const { return look_; }

    // Sees each input as the input step delivers it (a button before its click hook runs);
    // an empty function: nothing does.
    void set_tap(std::function<void(const DeliveredInput&)> tap) { tap_ = std::move(tap); }

  private:
    struct Stick {
        Ref<Joystick> joystick;
        Vec2 value;
        bool held;
    };
    void tell(DeliveredInput::Kind kind, Id target, Vec2 value = Vec2(0),
              input::Key key = input::Key::escape);

    struct Press {
        Ref<Button> button;
        bool refused;
    };
    std::vector<input::Key> queued_keys_;
    std::vector<Press> queued_buttons_;
    std::vector<Press> delivering_;
    std::vector<Stick> queued_sticks_;
    struct Drag {
        Ref<ScrollRect> scroll;
        Vec2 delta;
    };
    std::vector<Drag> queued_drags_;
    int low_memory_warnings_ = 0;
    std::array<bool, 3> down_{};
    Vec2 look_moved_{0, 0};
    Vec2 look_held_{0, 0};
    Vec2 look_{0, 0};
    std::function<void(const DeliveredInput&)> tap_;
};

}  // namespace pt::engine
