/*
 * Runs a frame's passes in a fixed order over shared assets and one set of sorted batches. The
 * batches are prepared before the shadow and mesh passes read them, and the shadow map is drawn
 * before the meshes sample it. Without a camera only the sky and the interface are drawn.
 */
#include "engine/window/gl_renderer.h"

namespace pt::engine {

using namespace gl;

bool GlRenderer::init(gl::Loader loader, const std::string& content_root, std::string& error) {
    if (!gl::load(loader, error)) return false;
    if (!meshes_.init(error) || !shadow_.init(error) || !sky_.init(error) || !ui_.init(error))
        return false;
    batches_.init();
    assets_.init(content_root);
    return true;
}

void GlRenderer::draw(const SceneView& scene, const UiFrame& ui, int width, int height) {
    if (width <= 0 || height <= 0) return;
    stats_ = {};
    assets_.forget_if_reloaded();
    if (scene.camera) {
        batches_.prepare(scene, assets_);
        shadow_.draw(scene, batches_, stats_.shadow_draws);
    }
    // Bound after the shadow pass, which leaves framebuffer 0 bound.
    target_.bind(width, height);
    // Clear() skips depth while the mask is off, and the sky pass leaves it off.
    DepthMask(GL_TRUE);
    ClearColor(0, 0, 0, 1);
    Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ActiveTexture(GL_TEXTURE0);

    sky_.draw(scene, static_cast<float>(width) / static_cast<float>(height), assets_);
    if (scene.camera) {
        meshes_.draw(scene, batches_, shadow_.map(), stats_.mesh_batches, stats_.meshes_drawn);
        ui_.draw_particles(scene, assets_, stats_.ui_draws);
    }
    ui_.draw_interface(ui, width, height, assets_, stats_.ui_draws);
}

}  // namespace pt::engine
