// The sun's shadow map: the shadow casters of MeshBatches drawn from the sun into a depth
// texture, which the mesh pass then compares against with hardware filtering (and four looks
// round each point), so shadow edges are soft. The texture is made again when the map's size
// changes; with shadows off it stays a single texel that lights everything.
#pragma once

#include <string>

#include "engine/window/gl_api.h"
#include "engine/window/gl_mesh_batches.h"
#include "engine/window/scene_view.h"

namespace pt::engine {

class ShadowPass {
  public:
    ShadowPass() = default;
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;
    ~ShadowPass();

    bool init(std::string& error);
    // Draws this frame's map (nothing while the scene has no shadows); counts its calls. Leaves
    // the framebuffer unbound: the caller binds its own target again.
    void draw(const SceneView& scene, const MeshBatches& batches, int& draws);
    GLuint map() const { return depth_; }

  private:
    struct Program {
        GLuint id = 0;
        GLint view_projection, bones;
    };
    static bool build(Program& p, const char* defines, std::string& error);
    void make_map(int size);

    Program still_, skinned_;
    GLuint fbo_ = 0, depth_ = 0;
    int size_ = 0;
};

}  // namespace pt::engine
