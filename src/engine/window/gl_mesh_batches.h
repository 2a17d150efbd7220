// Which meshes a frame draws, and in what runs. Every renderer of the scene view is culled by
// its bounding sphere against the camera's view volume and, while the sun casts shadows,
// against the box its shadow map covers; then sorted once (opaque before transparent, still
// before skinned, then by mesh and texture), so that each pass draws a run of one mesh with one
// instanced call. Both passes read one instance buffer, the camera's instances first and the
// shadow casters' after them. A skinned instance is a run of its own, drawn with its bones'
// matrices, which are worked out once for both passes. Every buffer grows to the largest frame
// seen and is reused, so a steady frame allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/window/gl_api.h"
#include "engine/window/gl_assets.h"
#include "engine/window/scene_view.h"

namespace pt::engine {

class MeshBatches {
  public:
    struct Batch {
        const GpuMesh* mesh;
        GLuint texture;
        bool transparent;
        std::uint32_t first, count;  // instances in the buffer
        std::int32_t bones;          // a skinned run's first matrix in bones(); -1 for a still one
    };

    MeshBatches() = default;
    MeshBatches(const MeshBatches&) = delete;
    MeshBatches& operator=(const MeshBatches&) = delete;
    ~MeshBatches();

    void init();
    // Culls, sorts and uploads the frame's instances.
    void prepare(const SceneView& scene, GpuAssets& assets);

    const std::vector<Batch>& camera() const { return camera_; }
    const std::vector<Batch>& shadow() const { return shadow_; }
    // A skinned run's matrices: bone_count(batch) of them from bones() + batch.bones.
    const float* bones() const { return bones_.empty() ? nullptr : &bones_[0][0][0]; }
    static GLsizei bone_count(const Batch& b) {
        return b.mesh->skeleton ? static_cast<GLsizei>(b.mesh->skeleton->bones.size()) : 0;
    }
    // Points the instance attributes (3-8) of the bound vertex array at a run's instances.
    void bind_instances(const Batch& b) const;

  private:
    struct Instance {
        float model[16];
        float color[4];
        float emission[4];  // alpha: the rim light it takes
    };
    struct Sorted {
        const GpuMesh* mesh;
        GLuint texture;
        bool transparent;
        bool skinned;
        bool seen;            // by the camera
        bool casts;           // a shadow the map covers
        std::uint32_t index;  // into the scene view's meshes
        std::int32_t bones;
    };

    void cull(const SceneView& scene, GpuAssets& assets);
    void pose_bones(const SceneView& scene);
    void fill(const SceneView& scene);

    GLuint buffer_ = 0;
    std::size_t capacity_ = 0;
    std::vector<Sorted> sorted_;
    std::vector<Instance> instances_;
    std::vector<Mat4> bones_;
    std::vector<Batch> camera_, shadow_;
};

}  // namespace pt::engine
