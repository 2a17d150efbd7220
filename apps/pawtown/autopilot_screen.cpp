/*
 * Finds buttons and joysticks in a laid-out picture of the interface and queues input for them on
 * the engine. look() fills ui_, and the searches, the press and steer checks, drag_toward and
 * press_key all read that one layout, so they answer for the moment of the last look(). press()
 * also depends on next_frame(), whose count measures the gap between presses.
 */
#include "autopilot_screen.h"

#include "engine/engine.h"
#include "engine/window/controls.h"
#include "engine/window/scene_view.h"
#include "platform/event_hook.h"
#include "platform/joystick.h"
#include "platform/ui.h"

namespace pt::autopilot {
namespace {

Vec2 centre(const engine::Rect& r) {
    return Vec2(r.x + r.w * 0.5f, r.y + r.h * 0.5f);
}

// The farthest one drag moves the content, in window pixels: about a finger's swipe.
constexpr float swipe_px = 600;

bool under(const GameObject& object, const GameObject& root) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (&t->game_object() == &root) return true;
    return false;
}

}  // namespace

bool hook_calls(const Button& button, std::string_view component, std::string_view operation,
                const GameObject* target) {
    // Calls without a resolved type or operation are skipped, and one matching call among several
    // is enough.
    for (const BoundCall& call : button.on_click.calls()) {
        if (!call.type || !call.op || call.type->name != component || call.op->name != operation)
            continue;
        if (!target || call.target.get() == target) return true;
    }
    return false;
}

void Screen::look() {
    engine::layout_as_drawn(engine_.world(), engine_.screen(), ui_);
}

const engine::UiTarget* Screen::target_of(Id object) const {
    for (const engine::UiTarget& t : ui_.targets)
        if (t.object == object) return &t;
    return nullptr;
}

bool Screen::can_press(const Button& button) const {
    return ui_.can_press(Ref<Button>(const_cast<Button&>(button)));
}

bool Screen::drag_toward(const Button& button) {
    const engine::UiTarget* own = target_of(button.game_object().id());
    if (!own || own->scroll.id().empty()) return false;
    const engine::UiScroll* s = ui_.find_scroll(own->scroll);
    if (!s) return false;
    // The offset that would bring the button to the viewport's centre. With 900 pixels to go
    // upward, (0, -900) is cut to (0, -600); at a scale of 2 the drag queued is (0, 300). A longer
    // way takes further calls, each after a new look().
    Vec2 px = centre(s->viewport) - centre(own->rect);
    if (glm::length(px) > swipe_px) px *= swipe_px / glm::length(px);
    // A scale of zero or less would spoil the division below, so it counts as 1.
    const float k = s->scale > 0 ? s->scale : 1;
    // Window y grows downward, the canvas's upward.
    engine_.input().drag_scroll(s->scroll, Vec2(px.x, -px.y) / k);
    return true;
}

bool Screen::can_steer(const Joystick& joystick) const {
    return ui_.can_steer(Ref<Joystick>(const_cast<Joystick&>(joystick)));
}

Button* Screen::button_under(const GameObject& root) const {
    for (const engine::UiTarget& t : ui_.targets) {
        Button* b = t.button.get();
        // A target can carry a button that belongs to another object; only the target on the
        // button's own object is considered.
        if (b && t.object == b->game_object().id() && under(b->game_object(), root) &&
            can_press(*b))
            return b;
    }
    return nullptr;
}

Button* Screen::button_calling(std::string_view component, std::string_view operation,
                               const GameObject* target, Button* after) const {
    // With A, B and C all matching, after = B gives C, and after = C runs off the end and falls
    // back to first, which is A. A null after, or one not in the layout, gives the first match.
    Button* first = nullptr;
    bool past_after = false;
    for (const engine::UiTarget& t : ui_.targets) {
        Button* b = t.button.get();
        if (!b || t.object != b->game_object().id()) continue;
        if (b == after) {
            past_after = true;
            continue;
        }
        if (!hook_calls(*b, component, operation, target) || !can_press(*b)) continue;
        if (past_after) return b;
        if (!first) first = b;
    }
    // The button pressed last is given again only when no other matches.
    if (!first && after && hook_calls(*after, component, operation, target) && can_press(*after))
        return after;
    return first;
}

bool Screen::press(Button& button) {
    // A button pressed at frame 100 is refused through frame 119 and taken at 120. Only the latest
    // button is remembered, so pressing another in between lifts the wait. Callers that record a
    // press must check the result, as a refused one queues nothing.
    if (last_pressed_.id() == button.id() && frame_ - last_press_frame_ < press_gap) return false;
    engine_.input().press_button(Ref<Button>(button));
    last_pressed_ = button;
    last_press_frame_ = frame_;
    return true;
}

void Screen::press_key(input::Key key) {
    // As the window's keyboard: the back key goes to the topmost button that takes it first.
    engine::Controls controls(engine_.input());
    switch (key) {
        case input::Key::escape:
            controls.key(engine::ControlKey::escape, true, ui_);
            break;
        case input::Key::space:
            controls.key(engine::ControlKey::space, true, ui_);
            break;
        case input::Key::enter:
            controls.key(engine::ControlKey::enter, true, ui_);
            break;
    }
}

void Screen::steer(Joystick& joystick, Vec2 value) {
    engine_.input().set_joystick(Ref<Joystick>(joystick), value);
}

void Screen::release(Joystick& joystick) {
    // Callers may release on every frame; nothing is queued unless the stick is held.
    if (joystick.held()) engine_.input().release_joystick(Ref<Joystick>(joystick));
}

}  // namespace pt::autopilot
