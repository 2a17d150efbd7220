// Key presses and button presses queued by the window or the scenario runner, delivered at
// the frame's input step.
#pragma once

#include <array>
#include <vector>

#include "platform/handle.h"
#include "platform/input.h"

namespace pt {
class Button;
}

namespace pt::engine {

class InputQueue {
  public:
    void press_key(input::Key key) { queued_keys_.push_back(key); }
    void press_button(Ref<Button> button) { queued_buttons_.push_back(button); }
    // Step 4: this frame's keys go down, queued button presses run their click hooks.
    void deliver();
    bool key_down(input::Key key) const { return down_[static_cast<std::size_t>(key)]; }

  private:
    std::vector<input::Key> queued_keys_;
    std::vector<Ref<Button>> queued_buttons_;
    std::vector<Ref<Button>> delivering_;
    std::array<bool, 3> down_{};
};

}  // namespace pt::engine
