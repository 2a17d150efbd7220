// Key presses, button presses and joystick drags queued by the window or the scenario runner,
// delivered at the frame's input step.
#pragma once

#include <array>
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
    // Step 4: this frame's keys go down, joysticks take their drags in order, scroll rects
    // theirs, then queued button presses run their click hooks (refused ones shake).
    void deliver();
    bool key_down(input::Key key) const { return down_[static_cast<std::size_t>(key)]; }

  private:
    struct Stick {
        Ref<Joystick> joystick;
        Vec2 value;
        bool held;
    };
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
    std::array<bool, 3> down_{};
};

}  // namespace pt::engine
