#include "platform/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/draw_registry.h"
#include "platform/fault.h"
#include "platform/ui.h"

namespace pt {
namespace {

// Within the range whichever way round the scene wrote its ends. Content that code has placed
// outside it (the level strip's opening scroll to a card beyond the range) comes back toward it
// with the drag rather than jumping in, and is not dragged further out.
float clamped(float v, float from, float a, float b) {
    const float lo = std::min({a, b, from}), hi = std::max({a, b, from});
    return std::max(lo, std::min(hi, v));
}

}  // namespace

void ScrollRect::drag_by(Vec2 delta) {
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) return;
    GameObject& moved = require(content);
    auto* rect = moved.get_component<RectTransform>();
    if (!rect)
        scene_fault("the content \"" + moved.path() +
                    "\" has no RectTransform for the drag to move");
    const Vec2 from = rect->anchored_position;
    Vec2 to = from;
    if (horizontal) to.x = clamped(from.x + delta.x, from.x, min_position.x, max_position.x);
    if (vertical) to.y = clamped(from.y + delta.y, from.y, min_position.y, max_position.y);
    if (to == from) return;
    rect->anchored_position = to;
    const Vec3 local = moved.transform().local_position();
    moved.transform().set_local_position(local + Vec3(to - from, 0));
}

void ScrollRect::on_enable() {
    engine::draw_registry().scroll_rects.add(*this);
}
void ScrollRect::on_disable() {
    engine::draw_registry().scroll_rects.remove(*this);
}

}  // namespace pt
