// Keeps an interface rectangle on the part of the screen clear of notches and rounded corners:
// every frame its anchors are set to the device's safe area, as fractions of the screen. The
// rectangle is meant to have no offsets from its anchors, so that it fills the safe area
// exactly, and it follows a turn of the device within a frame. On a screen without cut-outs
// its anchors are (0, 0) and (1, 1).
#pragma once

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"

class SafeAera : public pt::Behaviour {
  public:
    // Its own rectangle, taken every frame.
    pt::Ref<pt::RectTransform> rectTransform;
    // The safe area in pixels, from the bottom left.
    pt::screen::PixelRect safeArea;
    pt::Vec2 minAnchor{0, 0};
    pt::Vec2 maxAnchor{1, 1};

    void update() override;
    void _SafeAera();

    static void reflect(pt::TypeBuilder<SafeAera>& t);
};
