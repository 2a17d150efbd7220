// How keys, gamepads and the window reach a scene's on-screen controls, as scene data.
//
// A click or touch presses the button under the pointer; these components add the rest:
// a key that presses a button (Space for the jump button), and the button that pauses the game
// when the window loses focus or is minimised.
#pragma once

#include "platform/input.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace pt {
namespace input {
PT_ENUM_NAMES(Key, "escape", "space", "enter")
}

// Presses the Button on its object when the key goes down (the gamepad's A button stands for
// Space), as a click would: only while the button is shown and interactable.
class KeyShortcut : public Behaviour {
  public:
    input::Key key = input::Key::space;
    static void reflect(TypeBuilder<KeyShortcut>& t) { t.field("key", &KeyShortcut::key); }
};

// Names the scene's pause button: when the window loses focus or is minimised the game presses
// it (when it is shown and interactable), so the player comes back to the pause screen.
class FocusPause : public Behaviour {
  public:
    Ref<Button> pause_button;
    void on_enable() override;
    void on_disable() override;
    static void reflect(TypeBuilder<FocusPause>& t) {
        t.field("pause_button", &FocusPause::pause_button);
    }
};

}  // namespace pt
