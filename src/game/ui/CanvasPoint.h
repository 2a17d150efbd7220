// A point of an interface, named so that it holds at every screen shape: a part of its canvas's
// size plus an offset in canvas units, from the canvas's lower left corner (y up). A canvas is as
// large as the screen's safe area makes it, so a point on a panel in the middle and one on a
// counter anchored in a corner are apart by a different number of units on a phone held upright
// than on a wide one; kept as fraction and offset, the way between them is right on both.
//
// Of() follows the rectangles down from the canvas as the window lays them out (anchors, size,
// pivot, anchored position, each element's scale); Place() puts an element's pivot on a point.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

struct CanvasPoint {
    pt::Vec2 fraction{0.5f, 0.5f};  // of the canvas's width and height
    pt::Vec2 offset{0, 0};          // canvas units

    // The canvas's middle.
    static CanvasPoint Middle() { return {}; }
    // Where `element`'s pivot is drawn, in `out`. Returns the object that carries its canvas
    // (the outermost one above it with a Canvas), or nullptr when it lies on none.
    static const pt::GameObject* Of(const pt::GameObject& element, CanvasPoint& out);
    // Sets `element`'s anchors (both to one point) and anchored position so that its pivot is
    // drawn at `at` on its canvas. False, changing nothing, when it has no rectangle, lies on no
    // canvas, or its parent does not grow with the canvas on both axes (a fixed-size panel):
    // then no anchor serves every screen shape.
    static bool Place(pt::GameObject& element, const CanvasPoint& at);

    // The point moved by `units` canvas units.
    CanvasPoint Moved(pt::Vec2 units) const { return {fraction, offset + units}; }
    // The point a part t of the way from a to b.
    static CanvasPoint Lerp(const CanvasPoint& a, const CanvasPoint& b, float t) {
        return {a.fraction + (b.fraction - a.fraction) * t, a.offset + (b.offset - a.offset) * t};
    }
};
