/*
 * Limits image fill to 0 to 1, turns button presses into click or refusal callbacks, and records
 * the real time of refusals and of canvas groups being enabled.
 */
#include "platform/ui.h"

#include <algorithm>

#include "platform/time.h"

namespace pt {

void Image::set_fill_amount(float amount) {
    fill_amount_ = std::clamp(amount, 0.0f, 1.0f);
}

bool Button::locked() const {
    const GameObject* shown = lock.get();
    // With no lock object, or one not active in the hierarchy, the button counts as unlocked.
    return shown && shown->active_in_hierarchy();
}

void Button::press() {
    if (!is_active_and_enabled()) return;
    if (!interactable) {
        refuse();
        return;
    }
    if (locked()) refuse();
    on_click.invoke();
}

void Button::refuse() {
    refused_at_ = time::real_since_start();
    on_locked.invoke();
}

void CanvasGroup::on_enable() {
    shown_at_ = time::real_since_start();
}

}  // namespace pt
