// The two kinds of renderer a scene object draws its body with: a plain mesh and a skinned
// (animated) mesh. Both are Renderers, so the game finds either with get_component<Renderer>()
// and switches a body off by disabling it; headless runs keep the flag and the material only.
// A skinned renderer is drawn in its mesh's rest pose.
#pragma once

#include "platform/render.h"

namespace pt {

// A mesh read from content/assets/meshes/NAME.obj the first time it is drawn.
class Mesh : public Asset {
  public:
    using Asset::Asset;
};

class MeshRenderer : public Renderer {
  public:
    static void reflect(TypeBuilder<MeshRenderer>& t);
};

class SkinnedMeshRenderer : public Renderer {
  public:
    static void reflect(TypeBuilder<SkinnedMeshRenderer>& t);
};

}  // namespace pt
