#include "engine/window/controls.h"

#include <cmath>

#include "engine/draw_registry.h"
#include "platform/controls.h"
#include "platform/joystick.h"
#include "platform/ui.h"

namespace pt::engine {
namespace {

constexpr float kDeadZone = 0.2f;

bool empty(const auto& ref) {
    return ref.id().empty();
}

}  // namespace

void Controls::press(const Ref<Button>& button) {
    queue_.press_button(button);
}

Controls::Pointer* Controls::pointer(PointerId id) {
    for (Pointer& p : pointers_)
        if (p.down && p.id == id) return &p;
    return nullptr;
}

bool Controls::any_dragging() const {
    for (const Pointer& p : pointers_)
        if (p.down && !empty(p.dragging)) return true;
    return false;
}

void Controls::drag_to(Pointer& p, Vec2 at, const UiFrame& ui) {
    Rect pad;
    if (!ui.joystick_rect(p.dragging, pad)) return;
    const float radius = std::max(1.0f, std::min(pad.w, pad.h) / 2);
    const Vec2 centre(pad.x + pad.w / 2, pad.y + pad.h / 2);
    // Screen y grows downward; the joystick's grows upward.
    const Vec2 offset((at.x - centre.x) / radius, (centre.y - at.y) / radius);
    queue_.set_joystick(p.dragging, offset);
}

void Controls::scroll_to(Pointer& p, Vec2 at, const UiFrame& ui) {
    if (!p.scrolling) {
        if (glm::length(at - p.scroll_from) <= drag_threshold) return;
        // From here on it is a drag: the button it started on is let go unpressed.
        p.scrolling = true;
        if (pressed_ == p.pressed) pressed_.reset();
        p.pressed.reset();
        hovered_.reset();
    }
    // A viewport no longer drawn takes no more of the drag, but the press stays a drag.
    const UiScroll* s = ui.find_scroll(p.scroll);
    if (!s) return;
    const float k = s->scale > 0 ? s->scale : 1;
    // Screen y grows downward; the canvas's grows upward.
    queue_.drag_scroll(p.scroll, Vec2(at.x - p.scroll_from.x, p.scroll_from.y - at.y) / k);
    p.scroll_from = at;
}

void Controls::pointer_down(Vec2 at, const UiFrame& ui, PointerId id) {
    Pointer* p = pointer(id);
    if (!p)
        for (Pointer& free : pointers_)
            if (!free.down) {
                p = &free;
                break;
            }
    if (!p) return;  // every finger is taken
    *p = Pointer{};
    p->id = id;
    p->down = true;
    const UiTarget* t = ui.hit(at);
    if (!t) {
        // Nothing of the interface here: the free screen, where a drag turns the view.
        p->looking = true;
        p->look_from = at;
        return;
    }
    if (!empty(t->joystick)) {
        p->dragging = t->joystick;
        drag_to(*p, at, ui);
        return;
    }
    if (const UiScroll* s = ui.scroll_at(at)) {
        p->scroll = s->scroll;
        p->scroll_from = at;
    }
    if (empty(t->button)) return;
    // A button that cannot be pressed is still the one the finger is on: letting go over it
    // refuses the press, so the player sees it is locked.
    p->pressed = t->button;
    p->refused = !t->interactable;
    if (!p->refused) pressed_ = p->pressed;
}

void Controls::look_to(Pointer& p, Vec2 at) {
    // Screen y grows downward; the view's turn upward.
    const Vec2 moved(at.x - p.look_from.x, p.look_from.y - at.y);
    if (moved != Vec2(0)) queue_.add_look(moved * (input::drag_units / view_height_));
    p.look_from = at;
}

void Controls::pointer_move(Vec2 at, const UiFrame& ui, PointerId id) {
    Pointer* p = pointer(id);
    if (p && p->looking) {
        look_to(*p, at);
        return;
    }
    if (p && !empty(p->dragging)) {
        drag_to(*p, at, ui);
        return;
    }
    if (p && !empty(p->scroll)) {
        scroll_to(*p, at, ui);
        if (p->scrolling) return;
    }
    if (id != mouse_pointer) return;  // only the mouse hovers
    const UiTarget* t = ui.hit(at);
    hovered_ = t && t->interactable ? t->button : Ref<Button>{};
}

void Controls::pointer_up(Vec2 at, const UiFrame& ui, PointerId id) {
    Pointer* p = pointer(id);
    if (!p) return;
    p->down = false;
    if (p->looking) {
        look_to(*p, at);
        return;
    }
    if (!empty(p->dragging)) {
        queue_.release_joystick(p->dragging);
        return;
    }
    if (!empty(p->scroll)) {
        scroll_to(*p, at, ui);
        if (p->scrolling) return;
    }
    const UiTarget* t = ui.hit(at);
    if (t && !empty(p->pressed) && t->button == p->pressed) {
        if (p->refused)
            queue_.refuse_button(p->pressed);
        else if (t->interactable)
            press(p->pressed);
    }
    if (pressed_ == p->pressed) pressed_.reset();
}

void Controls::press_focused(const UiFrame& ui) {
    if (ui.can_press(focused_)) press(focused_);
}

bool Controls::press_shortcut(input::Key key, const UiFrame& ui) {
    // The topmost button that carries the key and that a tap could reach: a key is one press,
    // and a panel on top keeps the buttons beneath it from its keys as from a finger.
    for (std::size_t i = ui.targets.size(); i-- > 0;) {
        const UiTarget& t = ui.targets[i];
        if (!t.has_shortcut || t.shortcut != key || !ui.can_press(t.button)) continue;
        press(t.button);
        return true;
    }
    return false;
}

void Controls::move_focus(int step, const UiFrame& ui) {
    // The buttons a tap could reach, in drawing order, each once.
    Ref<Button> order[256];
    int count = 0, current = -1;
    for (const UiTarget& t : ui.targets) {
        if (!t.interactable || empty(t.button) || !ui.can_press(t.button)) continue;
        bool seen = false;
        for (int i = 0; i < count; ++i) seen = seen || order[i] == t.button;
        if (seen || count == 256) continue;
        if (t.button == focused_) current = count;
        order[count++] = t.button;
    }
    if (count == 0) {
        focused_.reset();
        return;
    }
    const int next =
        current < 0 ? (step > 0 ? 0 : count - 1) : ((current + step) % count + count) % count;
    focused_ = order[next];
}

void Controls::key(ControlKey key, bool down, const UiFrame& ui) {
    switch (key) {
        case ControlKey::up:
            keys_[0] = down;
            return;
        case ControlKey::down:
            keys_[1] = down;
            return;
        case ControlKey::left:
            keys_[2] = down;
            return;
        case ControlKey::right:
            keys_[3] = down;
            return;
        default:
            break;
    }
    if (!down) return;
    switch (key) {
        case ControlKey::space:
            queue_.press_key(input::Key::space);
            press_shortcut(input::Key::space, ui);
            break;
        case ControlKey::enter:
            queue_.press_key(input::Key::enter);
            press_focused(ui);
            press_shortcut(input::Key::enter, ui);
            break;
        case ControlKey::escape:
            // The back key goes to the topmost shown button that takes it (a popup's close,
            // a screen's back button); only when none does, the scene hears it.
            if (!press_shortcut(input::Key::escape, ui)) queue_.press_key(input::Key::escape);
            break;
        case ControlKey::tab:
            move_focus(1, ui);
            break;
        case ControlKey::shift_tab:
            move_focus(-1, ui);
            break;
        default:
            break;
    }
}

void Controls::look_key(ControlKey key, bool down) {
    switch (key) {
        case ControlKey::up:
            look_keys_[0] = down;
            break;
        case ControlKey::down:
            look_keys_[1] = down;
            break;
        case ControlKey::left:
            look_keys_[2] = down;
            break;
        case ControlKey::right:
            look_keys_[3] = down;
            break;
        default:
            break;
    }
}

void Controls::pad_stick(Vec2 value) {
    // A stick at rest rarely reads exactly zero; values at or beyond the dead zone pass unscaled.
    stick_ = glm::length(value) < kDeadZone ? Vec2(0) : value;
}

void Controls::pad_look(Vec2 value) {
    look_stick_ = glm::length(value) < kDeadZone ? Vec2(0) : value;
}

void Controls::pad_button(PadButton button, bool down, const UiFrame& ui) {
    if (!down) return;
    switch (button) {
        case PadButton::a:
            if (ui.can_press(focused_))
                press(focused_);
            else
                key(ControlKey::space, true, ui);
            break;
        case PadButton::back:
            key(ControlKey::escape, true, ui);
            break;
        case PadButton::start:
            key(ControlKey::enter, true, ui);
            break;
        case PadButton::dpad_up:
        case PadButton::dpad_left:
            move_focus(-1, ui);
            break;
        case PadButton::dpad_down:
        case PadButton::dpad_right:
            move_focus(1, ui);
            break;
    }
}

void Controls::before_frame(const UiFrame& ui) {
    Vec2 look = look_stick_;
    const Vec2 keys(static_cast<float>(look_keys_[3]) - static_cast<float>(look_keys_[2]),
                    static_cast<float>(look_keys_[0]) - static_cast<float>(look_keys_[1]));
    if (keys != Vec2(0)) look = glm::normalize(keys) * look_key_rate;
    if (look != look_sent_) {
        queue_.hold_look(look);
        look_sent_ = look;
    }

    Vec2 steer(static_cast<float>(keys_[3]) - static_cast<float>(keys_[2]),
               static_cast<float>(keys_[0]) - static_cast<float>(keys_[1]));
    if (steer != Vec2(0))
        steer = glm::normalize(steer);
    else
        steer = stick_;
    // A finger on the pad wins over keys and stick.
    if (any_dragging() || steer == steer_sent_) return;
    if (steer == Vec2(0)) {
        if (!empty(steered_)) queue_.release_joystick(steered_);
        steered_.reset();
    } else {
        if (empty(steered_)) steered_ = ui.first_joystick;
        if (empty(steered_)) return;  // nothing to steer: keep the change for when there is
        queue_.set_joystick(steered_, steer);
    }
    steer_sent_ = steer;
}

bool Controls::focus_lost(const World& world) {
    for (Pointer& p : pointers_) {
        if (p.down && !empty(p.dragging)) queue_.release_joystick(p.dragging);
        p = Pointer{};
    }
    pressed_.reset();
    hovered_.reset();
    for (bool& k : keys_) k = false;
    for (bool& k : look_keys_) k = false;
    stick_ = Vec2(0);
    look_stick_ = Vec2(0);
    if (look_sent_ != Vec2(0)) queue_.hold_look(Vec2(0));
    look_sent_ = Vec2(0);
    const FocusPause* chosen = nullptr;
    draw_registry().focus_pauses.for_each(world, [&](FocusPause& f) {
        if (f.is_active_and_enabled() && !chosen) chosen = &f;
    });
    if (!chosen) return false;
    const Button* b = chosen->pause_button.get();
    if (!b || !b->interactable || !b->is_active_and_enabled()) return false;
    press(chosen->pause_button);
    return true;
}

}  // namespace pt::engine
