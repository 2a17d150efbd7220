// The sky, drawn first behind everything: a gradient from the horizon (the fog colour) to the
// zenith (tinted by the sky material) with drifting clouds, or the sky material's panorama
// texture, and the sun. Without a camera it shows the sky looking north.
#pragma once

#include <string>

#include "engine/window/gl_api.h"
#include "engine/window/gl_assets.h"
#include "engine/window/scene_view.h"

namespace pt::engine {

class SkyPass {
  public:
    SkyPass() = default;
    SkyPass(const SkyPass&) = delete;
    SkyPass& operator=(const SkyPass&) = delete;
    ~SkyPass();

    // False, saying why, when its program does not build.
    bool init(std::string& error);
    void draw(const SceneView& scene, float aspect, GpuAssets& assets);

  private:
    GLuint program_ = 0, vao_ = 0;
    struct {
        GLint inverse, zenith, horizon, sun_direction, rotation, panorama, texture;
    } u_{};
};

}  // namespace pt::engine
