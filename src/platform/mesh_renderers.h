// The two kinds of renderer a scene object draws its body with: a plain mesh and a skinned
// (animated) mesh. Both are Renderers, so the game finds either with get_component<Renderer>()
// and switches a body off by disabling it; headless runs keep the flag and the material only.
// A skinned renderer draws its mesh in the pose an animation gives it (AnimalPose), or in the
// mesh's rest pose without one.
#pragma once

#include <memory>
#include <vector>

#include "platform/render.h"
#include "platform/skeleton.h"

namespace pt {

// A mesh read from content/assets/meshes/NAME.gltf (a mesh with a skeleton) or NAME.obj the
// first time it is drawn.
class Mesh : public Asset {
  public:
    using Asset::Asset;
    // Its bones, read from its file the first time they are asked for, with the running
    // engine's content folder; nullptr for a mesh without bones, or whose file cannot be read
    // (said once, naming the file).
    const Skeleton* skeleton() const;

  private:
    mutable std::shared_ptr<const Skeleton> skeleton_;
    mutable bool read_ = false;
};

class MeshRenderer : public Renderer {
  public:
    static void reflect(TypeBuilder<MeshRenderer>& t);
};

class SkinnedMeshRenderer : public Renderer {
  public:
    // The mesh's bones; nullptr without a mesh that has them.
    const Skeleton* skeleton() const { return mesh ? mesh->skeleton() : nullptr; }
    // The pose drawn: each bone's placement in the mesh's space, one per bone of the skeleton.
    // Any other length (empty, to begin with) draws the rest pose.
    std::vector<Mat4> pose;
    const std::vector<Mat4>* skin_pose() const override { return &pose; }
    static void reflect(TypeBuilder<SkinnedMeshRenderer>& t);
};

}  // namespace pt
