// Input delivered at the frame's input step: keys, the back key (Escape) and button presses.
#pragma once

namespace pt::input {

enum class Key { escape, space, enter };

// True during the frame in which the key went down.
bool key_down(Key key);
// The device back key: Escape.
inline bool back_key_down() {
    return key_down(Key::escape);
}

}  // namespace pt::input
