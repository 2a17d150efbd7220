#include "platform/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/draw_registry.h"
#include "platform/fault.h"
#include "platform/ui.h"

namespace pt {
namespace {

// Within the range whichever way round the scene wrote its ends.
float clamped(float v, float a, float b) {
    return std::max(std::min(a, b), std::min(std::max(a, b), v));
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
    if (horizontal) to.x = clamped(from.x + delta.x, min_position.x, max_position.x);
    if (vertical) to.y = clamped(from.y + delta.y, min_position.y, max_position.y);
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

PT_COMPONENT(ScrollRect)

}  // namespace pt
