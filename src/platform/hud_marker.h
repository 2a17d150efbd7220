// A place the navigation-marker HUD points the player to: while its object is active and the
// HUD (MarkerHud) is shown, a marker is drawn where the object appears through the HUD's player
// camera, held at the window's edge when the object is off screen, with the distance from the
// HUD's player in metres beneath it.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

namespace pt {

class HudMarker : public Behaviour {
  public:
    Color color{1, 0.8f, 0.2f, 1};
    bool show_distance = true;
    void on_enable() override;
    void on_disable() override;
    static void reflect(TypeBuilder<HudMarker>& t) {
        t.field("color", &HudMarker::color).field("show_distance", &HudMarker::show_distance);
    }
};

}  // namespace pt
