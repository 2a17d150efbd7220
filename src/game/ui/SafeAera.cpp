#include "game/ui/SafeAera.h"

#include "platform/fault.h"

void SafeAera::reflect(pt::TypeBuilder<SafeAera>& t) {
    t.field("rectTransform", &SafeAera::rectTransform)
        .field("minAnchor", &SafeAera::minAnchor)
        .field("maxAnchor", &SafeAera::maxAnchor)
        .op("_SafeAera", &SafeAera::_SafeAera);
}

void SafeAera::update() {
    // Without a rectangle there is nothing to fit: said once, not every frame.
    if (!get_component<pt::RectTransform>()) set_enabled(false);
    _SafeAera();
}

void SafeAera::_SafeAera() {
    rectTransform = get_component<pt::RectTransform>();
    if (!rectTransform) pt::scene_fault("needs a RectTransform on its own object");
    safeArea = pt::screen::safe_area();
    // The screen is at least a pixel each way: the resolution refuses anything smaller.
    const float width = static_cast<float>(pt::screen::width());
    const float height = static_cast<float>(pt::screen::height());
    minAnchor = {safeArea.x / width, safeArea.y / height};
    maxAnchor = {(safeArea.x + safeArea.width) / width, (safeArea.y + safeArea.height) / height};
    rectTransform->anchor_min = minAnchor;
    rectTransform->anchor_max = maxAnchor;
}
