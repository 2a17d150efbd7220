// The scene's meshes as the camera sees them, in the runs MeshBatches made: opaque before
// transparent, each still run one instanced call, each skinned mesh a call with its bones. Lit
// by the sun (through the shadow map ShadowPass drew), a hemisphere ambient, a rim light for
// characters, and fog.
#pragma once

#include <string>

#include "engine/window/gl_api.h"
#include "engine/window/gl_mesh_batches.h"
#include "engine/window/scene_view.h"

namespace pt::engine {

class MeshPass {
  public:
    MeshPass() = default;
    MeshPass(const MeshPass&) = delete;
    MeshPass& operator=(const MeshPass&) = delete;
    ~MeshPass();

    // False, saying why, when its programs do not build.
    bool init(std::string& error);
    // Draws the camera's runs; `shadow_map` is the depth texture of this frame's shadows (or a
    // placeholder while there are none). Counts its batches and meshes.
    void draw(const SceneView& scene, const MeshBatches& batches, GLuint shadow_map,
              int& batches_drawn, int& meshes);

  private:
    struct Program {
        GLuint id = 0;
        GLint view_projection, light_view_projection, eye, light_direction, light_color,
            sky_ambient, ground_ambient, rim, fog_color, fog, texture, shadow, shadow_params, bones;
    };
    static bool build(Program& p, const char* defines, std::string& error);
    void set_uniforms(const Program& p, const SceneView& scene, const Mat4& view_projection);

    Program still_, skinned_;
};

}  // namespace pt::engine
