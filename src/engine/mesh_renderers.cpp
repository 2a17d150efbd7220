/*
 * Reads a mesh's skeleton from its asset file when first asked and keeps it for later calls; both
 * renderers reflect just what they inherit.
 */
#include "platform/mesh_renderers.h"

#include "engine/engine.h"
#include "engine/mesh_gltf.h"
#include "platform/log.h"

namespace pt {

const Skeleton* Mesh::skeleton() const {
    if (read_) return skeleton_.get();
    engine::Engine* e = engine::engine_for("Mesh::skeleton");
    if (!e) return nullptr;
    // Set before the read, so a file that fails is logged once and not tried again; with no engine
    // it stays unset and a later call retries.
    read_ = true;
    engine::MeshData data;
    std::string error;
    if (engine::read_mesh(e->options().content_root, name(), data, error))
        skeleton_ = data.skeleton;
    else
        log::error(error + " (mesh \"" + name() + "\"); it has no bones to pose");
    return skeleton_.get();
}

void MeshRenderer::reflect(TypeBuilder<MeshRenderer>& t) {
    t.inherit<Renderer>();
}

void SkinnedMeshRenderer::reflect(TypeBuilder<SkinnedMeshRenderer>& t) {
    t.inherit<Renderer>();
}

}  // namespace pt
