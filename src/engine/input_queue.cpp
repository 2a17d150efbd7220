#include "engine/input_queue.h"

#include "engine/engine.h"
#include "platform/joystick.h"
#include "platform/scroll_rect.h"
#include "platform/ui.h"

namespace pt::engine {

void InputQueue::deliver() {
    down_.fill(false);
    for (input::Key k : queued_keys_) down_[static_cast<std::size_t>(k)] = true;
    queued_keys_.clear();
    for (const Stick& s : queued_sticks_) {
        if (Joystick* j = s.joystick.get()) {
            if (s.held)
                j->set_input(s.value);
            else
                j->release();
        }
    }
    queued_sticks_.clear();
    // A scroll rect that is hidden or disabled by now takes no drag.
    for (const Drag& d : queued_drags_) {
        ScrollRect* s = d.scroll.get();
        if (!s || !s->is_active_and_enabled()) continue;
        current_world().guarded(s, "scroll drag", [&] { s->drag_by(d.delta); });
    }
    queued_drags_.clear();
    delivering_.clear();
    delivering_.swap(queued_buttons_);
    for (const Press& p : delivering_) {
        Button* button = p.button.get();
        if (!button) continue;
        if (!p.refused)
            button->press();
        else if (button->is_active_and_enabled())
            button->refuse();
    }
    delivering_.clear();
}

}  // namespace pt::engine

namespace pt::input {

bool key_down(Key key) {
    engine::Engine* e = engine::engine_for("input::key_down");
    return e && e->input().key_down(key);
}

}  // namespace pt::input
