/*
 * Keeps the running engine's draw lists in step with component state: the enable hooks here enter
 * a component in the list for its type, and the disable hooks take it out.
 */
#include "engine/draw_registry.h"

#include "platform/controls.h"
#include "platform/hud_marker.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace pt {
namespace engine {

// Looked up afresh on each call, so it follows a change of engine; with none running,
// Engine::current() throws NoEngine.
DrawRegistry& draw_registry() {
    return Engine::current().draw();
}

}  // namespace engine

// add does not check for duplicates, so a second enable without a disable between would list the
// component twice.
void Renderer::on_enable() {
    engine::draw_registry().renderers.add(*this);
}
void Renderer::on_disable() {
    engine::draw_registry().renderers.remove(*this);
}
void Camera::on_enable() {
    engine::draw_registry().cameras.add(*this);
}
void Camera::on_disable() {
    engine::draw_registry().cameras.remove(*this);
}
void Light::on_enable() {
    engine::draw_registry().lights.add(*this);
}
void Light::on_disable() {
    engine::draw_registry().lights.remove(*this);
}
void RenderSettings::on_enable() {
    engine::draw_registry().settings.add(*this);
}
void RenderSettings::on_disable() {
    engine::draw_registry().settings.remove(*this);
}
void Canvas::on_enable() {
    engine::draw_registry().canvases.add(*this);
}
void Canvas::on_disable() {
    engine::draw_registry().canvases.remove(*this);
}
void HudMarker::on_enable() {
    engine::draw_registry().markers.add(*this);
}
void HudMarker::on_disable() {
    engine::draw_registry().markers.remove(*this);
}
void FocusPause::on_enable() {
    engine::draw_registry().focus_pauses.add(*this);
}
// Removal goes by id and does nothing if the component is not listed.
void FocusPause::on_disable() {
    engine::draw_registry().focus_pauses.remove(*this);
}

}  // namespace pt
