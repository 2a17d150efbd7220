// A strip or list the player drags to bring the rest of it into view.
//
// The element that carries it is the viewport: a press that starts over it (on a button inside
// it too) and then moves further than a small threshold becomes a drag, and `content` follows
// the pointer along the axes that scroll, its anchored position kept between `min_position` and
// `max_position`. A press that does not move that far is an ordinary tap. The window maps
// touch and mouse drags onto it; the scenario runner and the autopilot drag it through the same
// input queue.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

namespace pt {

class ScrollRect : public Behaviour {
  public:
    // The moved element; it must have a RectTransform.
    Ref<GameObject> content;
    bool horizontal = true;
    bool vertical = false;
    // The range of the content's anchored position, per axis, in canvas units.
    Vec2 min_position{0, 0};
    Vec2 max_position{0, 0};

    // Moves the content by `delta` canvas units along the axes that scroll, clamped to the
    // range. Its transform's local position moves by the same amount, so code that places the
    // content by either finds it where the drag left it.
    void drag_by(Vec2 delta);

    void on_enable() override;
    void on_disable() override;
    static void reflect(TypeBuilder<ScrollRect>& t) {
        t.field("content", &ScrollRect::content)
            .field("horizontal", &ScrollRect::horizontal)
            .field("vertical", &ScrollRect::vertical)
            .field("min_position", &ScrollRect::min_position)
            .field("max_position", &ScrollRect::max_position);
    }
};

}  // namespace pt
