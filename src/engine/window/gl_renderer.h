// Draws a frame's scene view and interface with OpenGL (3.3 core, or ES 3.0 in the browser)
// into a framebuffer of its own, which the window then shows (and a screenshot reads): the
// sun's shadow map, the sky, the meshes, the particles, then the interface. Each pass is a
// class of its own (gl_shadow_pass, gl_sky, gl_mesh_pass, gl_ui_batch) over the assets kept on
// the GPU (gl_assets), the frame's culled and sorted meshes (gl_mesh_batches) and the frame's
// target (gl_target); this one runs them in order.
#pragma once

#include <string>

#include "engine/window/gl_api.h"
#include "engine/window/gl_assets.h"
#include "engine/window/gl_mesh_batches.h"
#include "engine/window/gl_mesh_pass.h"
#include "engine/window/gl_shadow_pass.h"
#include "engine/window/gl_sky.h"
#include "engine/window/gl_target.h"
#include "engine/window/gl_ui_batch.h"
#include "engine/window/png_io.h"
#include "engine/window/scene_view.h"
#include "engine/window/ui_layout.h"

namespace pt::engine {

class GlRenderer {
  public:
    GlRenderer() = default;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Needs a current GL context. `content_root` is where sprites, textures and meshes are read
    // from (its assets/ folder). False, saying why, when GL cannot be used.
    bool init(gl::Loader loader, const std::string& content_root, std::string& error);

    // Draws into the renderer's framebuffer, `width` x `height` pixels.
    void draw(const SceneView& scene, const UiFrame& ui, int width, int height);
    // Shows the last frame in the window's framebuffer, scaled to its size.
    void present(int width, int height) { target_.present(width, height); }
    // The last frame drawn, rows from the top.
    void read_pixels(Image8& out) { target_.read_pixels(out); }

    struct Stats {
        int mesh_batches = 0;
        int meshes_drawn = 0;
        int shadow_draws = 0;
        int ui_draws = 0;
    };
    const Stats& stats() const { return stats_; }

  private:
    // Members end in reverse order, the target and the passes before the assets they draw.
    GpuAssets assets_;
    MeshBatches batches_;
    ShadowPass shadow_;
    SkyPass sky_;
    MeshPass meshes_;
    UiBatch ui_;
    RenderTarget target_;
    Stats stats_;
};

}  // namespace pt::engine
