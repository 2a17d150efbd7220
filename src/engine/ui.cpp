#include "platform/ui.h"

#include <algorithm>

namespace pt {

void Image::set_fill_amount(float amount) {
    fill_amount_ = std::clamp(amount, 0.0f, 1.0f);
}

void Button::press() {
    if (interactable && is_active_and_enabled()) on_click.invoke();
}

}  // namespace pt
