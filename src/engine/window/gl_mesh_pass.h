// The scene's mesh renderers: culled against the view volume by their bounding spheres, then
// opaque before transparent and, within each, batched into one instanced call per mesh and
// texture. The instance buffer grows to the largest frame seen and is reused, so a steady
// frame allocates nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/window/gl_api.h"
#include "engine/window/gl_assets.h"
#include "engine/window/scene_view.h"

namespace pt::engine {

class MeshPass {
  public:
    MeshPass() = default;
    MeshPass(const MeshPass&) = delete;
    MeshPass& operator=(const MeshPass&) = delete;
    ~MeshPass();

    // False, saying why, when its program does not build.
    bool init(std::string& error);
    // Draws what is in view; counts its batches and meshes.
    void draw(const SceneView& scene, GpuAssets& assets, int& batches, int& meshes);

  private:
    struct Instance {
        float model[16];
        float color[4];
        float emission[4];
    };
    struct Sorted {
        const GpuMesh* mesh;
        GLuint texture;
        bool transparent;
        std::uint32_t index;  // into the scene view's meshes
    };

    void gather(const SceneView& scene, const Mat4& view_projection, GpuAssets& assets);
    void upload_instances(const SceneView& scene);
    void set_uniforms(const SceneView& scene, const Mat4& view_projection);

    GLuint program_ = 0;
    struct {
        GLint view_projection, eye, light_direction, light_color, ambient, fog_color, fog, texture;
    } u_{};
    GLuint instance_vbo_ = 0;
    std::size_t instance_capacity_ = 0;
    std::vector<Sorted> sorted_;
    std::vector<Instance> instances_;
};

}  // namespace pt::engine
