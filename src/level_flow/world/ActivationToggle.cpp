/*
 * Shows Guns while this object is enabled and hides it on disable, setting the canvas to overlay
 * both times.
 */
#include "level_flow/world/ActivationToggle.h"

void ActivationToggle::on_enable() {
    pt::Canvas& shown = pt::require(canvas);
    shown.render_mode = pt::RenderMode::overlay;
    pt::Camera* selection = SelectionCamera.get();
    // Without a selection camera the link is cleared, so no earlier camera stays attached.
    shown.camera = selection ? &selection->game_object() : nullptr;
    Guns->set_active(true);
}

void ActivationToggle::on_disable() {
    canvas->render_mode = pt::RenderMode::overlay;
    Guns->set_active(false);
}

void ActivationToggle::reflect(pt::TypeBuilder<ActivationToggle>& t) {
    t.field("Guns", &ActivationToggle::Guns)
        .field("canvas", &ActivationToggle::canvas)
        .field("SelectionCamera", &ActivationToggle::SelectionCamera);
}
