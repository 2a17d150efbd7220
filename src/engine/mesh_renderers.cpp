#include "platform/mesh_renderers.h"

namespace pt {

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
    t.inherit<Renderer>();
}

void SkinnedMeshRenderer::reflect(TypeBuilder<SkinnedMeshRenderer>& t) {
    t.inherit<Renderer>();
}

}  // namespace pt
