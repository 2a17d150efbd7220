/*
 * Renders depth from the sun into a texture that MeshPass later samples through map(). init()
 * builds the two caster programs and a one-texel map, so there is a texture to bind from the
 * start. draw() resizes the map when the scene asks for another size, then draws the shadow runs
 * with the bone matrices and instance buffer the camera pass also uses. The batches must be
 * prepared first.
 */
#include "engine/window/gl_shadow_pass.h"

#include <glm/gtc/type_ptr.hpp>

#include "engine/window/gl_shaders.h"

namespace pt::engine {
namespace {
using namespace gl;
}  // namespace

// The still program is made first, so without it there is nothing to free. If only the skinned one
// failed, the framebuffer and texture are still 0, which GL ignores when deleting.
ShadowPass::~ShadowPass() {
    if (!still_.id) return;
    DeleteProgram(still_.id);
    if (skinned_.id) DeleteProgram(skinned_.id);
    DeleteFramebuffers(1, &fbo_);
    DeleteTextures(1, &depth_);
}

bool ShadowPass::build(Program& p, const char* defines, std::string& error) {
    p.id = make_program(shaders::mesh_vertex, shaders::mesh_fragment, error, defines);
    if (!p.id) return false;
    p.view_projection = GetUniformLocation(p.id, "u_view_projection");
    p.bones = GetUniformLocation(p.id, "u_bones");
    return true;
}

bool ShadowPass::init(std::string& error) {
    if (!build(still_, "#define SHADOW_CASTER\n", error) ||
        !build(skinned_, "#define SHADOW_CASTER\n#define SKINNED\n", error))
        return false;
    // The framebuffer name has to exist before make_map(), which attaches the texture to it.
    GenFramebuffers(1, &fbo_);
    make_map(1);
    return true;
}

// Replaces the texture, so a name taken from map() earlier is stale afterwards. Larger maps start
// with undefined contents, which draw() clears before use.
void ShadowPass::make_map(int size) {
    if (depth_) DeleteTextures(1, &depth_);
    GenTextures(1, &depth_);
    BindTexture(GL_TEXTURE_2D, depth_);
    // A one-texel map holds the farthest depth: everything compares as lit.
    const GLuint far_depth = 0xFFFFFFFFu;
    TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, size == 1 ? &far_depth : nullptr);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Comparison mode is what lets the shader read this through a sampler2DShadow. With linear
    // filtering, a lookup can blend several comparison results into a value between 0 and 1.
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
    const GLenum none = GL_NONE;
    // With no colour attachment, drawing and reading colour must be off, or desktop GL may call
    // the framebuffer incomplete.
    DrawBuffers(1, &none);  // depth only
    ReadBuffer(GL_NONE);
    BindFramebuffer(GL_FRAMEBUFFER, 0);
    size_ = size;
}

void ShadowPass::draw(const SceneView& scene, const MeshBatches& batches, int& draws) {
    // An older map may remain here, but MeshPass turns shadows off in the shader for the same
    // size, so it has no effect.
    if (scene.shadow_size <= 0) return;
    if (scene.shadow_size != size_) make_map(scene.shadow_size);
    BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    Viewport(0, 0, size_, size_);
    Enable(GL_DEPTH_TEST);
    DepthFunc(GL_LESS);
    // Set before the clear, which would otherwise leave the depth untouched when the mask is off.
    DepthMask(GL_TRUE);
    Disable(GL_BLEND);
    Clear(GL_DEPTH_BUFFER_BIT);
    // Pushed back a little, so a surface does not shadow itself in stripes.
    Enable(GL_POLYGON_OFFSET_FILL);
    PolygonOffset(1.5f, 2.0f);
    const Program* in_use = nullptr;
    for (const MeshBatches::Batch& b : batches.shadow()) {
        const Program& p = b.bones >= 0 ? skinned_ : still_;
        if (&p != in_use) {
            UseProgram(p.id);
            UniformMatrix4fv(p.view_projection, 1, GL_FALSE,
                             glm::value_ptr(scene.light_view_projection));
            in_use = &p;
        }
        if (b.bones >= 0)
            UniformMatrix4fv(p.bones, MeshBatches::bone_count(b), GL_FALSE,
                             batches.bones() + static_cast<std::size_t>(b.bones) * 16);
        BindVertexArray(b.mesh->vao);
        batches.bind_instances(b);
        DrawElementsInstanced(GL_TRIANGLES, b.mesh->count, GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(b.count));
        ++draws;
    }
    // The offset is global state and would shift the depth of the meshes drawn next.
    Disable(GL_POLYGON_OFFSET_FILL);
    BindVertexArray(0);
    BindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace pt::engine
