// Input delivered at the frame's input step: keys, the back key (Escape), button presses and
// the player's turning of the view.
#pragma once

#include "platform/math.h"

namespace pt::input {

enum class Key { escape, space, enter };

// True during the frame in which the key went down.
bool key_down(Key key);
// The device back key: Escape.
inline bool back_key_down() {
    return key_down(Key::escape);
}

// How the player turned the view this frame: x to the right, y upward. A drag on the free part
// of the screen (a press that landed on no element of the interface), the gamepad's right
// stick and the arrow keys with Shift all come here, so a camera reads one value whatever the
// device. The unit is a full push of a stick held for one frame; a drag gives `drag_units`
// for a move the screen's height long, spread over the frames it took. (0, 0) while nobody
// turns the view.
Vec2 look();
inline constexpr float drag_units = 32.0f;
// Whether the player turned the view this frame.
inline bool looking() {
    const Vec2 v = look();
    return v.x != 0 || v.y != 0;
}

}  // namespace pt::input
