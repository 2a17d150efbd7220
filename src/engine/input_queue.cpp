/*
 * Hands a frame's queued input to the game in a fixed order: keys, joysticks, scroll drags, the
 * view, buttons, low-memory warnings. The tap hears of a delivery just before it takes effect. The
 * free functions at the end read what the last delivery left, and answer false or zero without an
 * engine.
 */
#include "engine/input_queue.h"

#include "engine/device_backend.h"
#include "engine/engine.h"
#include "platform/joystick.h"
#include "platform/scroll_rect.h"
#include "platform/ui.h"

namespace pt::engine {

void InputQueue::tell(DeliveredInput::Kind kind, Id target, Vec2 value, input::Key key) {
    if (!tap_) return;
    DeliveredInput d;
    d.kind = kind;
    d.key = key;
    d.target = target;
    d.value = value;
    tap_(d);
}

void InputQueue::deliver() {
    // A key is down for one step: unless it is queued again, the next delivery clears it.
    down_.fill(false);
    for (input::Key k : queued_keys_) {
        down_[static_cast<std::size_t>(k)] = true;
        tell(DeliveredInput::Kind::key, {}, Vec2(0), k);
    }
    queued_keys_.clear();
    for (const Stick& s : queued_sticks_) {
        if (Joystick* j = s.joystick.get()) {
            if (s.held) {
                tell(DeliveredInput::Kind::joystick, j->id(), s.value);
                j->set_input(s.value);
            } else {
                tell(DeliveredInput::Kind::joystick_release, j->id());
                j->release();
            }
        }
    }
    queued_sticks_.clear();
    // A scroll rect that is hidden or disabled by now takes no drag.
    for (const Drag& d : queued_drags_) {
        ScrollRect* s = d.scroll.get();
        if (!s || !s->is_active_and_enabled()) continue;
        tell(DeliveredInput::Kind::scroll, s->id(), d.delta);
        current_world().guarded(s, "scroll drag", [&] { s->drag_by(d.delta); });
    }
    queued_drags_.clear();
    // Drags count once, a held turn every frame: moved 3 and held 1 give 4 now and 1 next frame.
    look_ = look_moved_ + look_held_;
    look_moved_ = Vec2(0);
    delivering_.clear();
    // Swapped out first, so a press queued by a click hook waits for the next step and cannot grow
    // the vector this loop walks.
    delivering_.swap(queued_buttons_);
    for (const Press& p : delivering_) {
        Button* button = p.button.get();
        if (!button) continue;
        if (!p.refused) {
            tell(DeliveredInput::Kind::button, button->id());
            button->press();
        } else if (button->is_active_and_enabled()) {
            tell(DeliveredInput::Kind::refused_button, button->id());
            button->refuse();
        }
    }
    delivering_.clear();
    for (; low_memory_warnings_ > 0; --low_memory_warnings_) {
        tell(DeliveredInput::Kind::low_memory, {});
        notify_low_memory();
    }
}

}  // namespace pt::engine

namespace pt::input {

bool key_down(Key key) {
    engine::Engine* e = engine::engine_for("input::key_down");
    return e && e->input().key_down(key);
}

Vec2 look() {
    engine::Engine* e = engine::engine_for("input::look");
    return e ? e->input().look() : Vec2(0);
}

}  // namespace pt::input
