/*
 * Draws the camera's runs with two programs built from one pair of sources, one for still meshes
 * and one for skinned. Each frame, draw() sets the depth and blend state, puts the shadow map on
 * texture unit 1, then walks the runs in the order MeshBatches sorted them. It switches program,
 * fills uniforms and turns on blending only where the runs change kind. init() has to succeed
 * before draw() is called.
 */
#include "engine/window/gl_mesh_pass.h"

#include <glm/gtc/type_ptr.hpp>

#include "engine/window/gl_shaders.h"

namespace pt::engine {
namespace {
using namespace gl;
}  // namespace

MeshPass::~MeshPass() {
    if (still_.id) DeleteProgram(still_.id);
    if (skinned_.id) DeleteProgram(skinned_.id);
}

// A uniform that a variant lacks, such as u_bones in the still program, gets location -1, which GL
// ignores when it is set.
bool MeshPass::build(Program& p, const char* defines, std::string& error) {
    p.id = make_program(shaders::mesh_vertex, shaders::mesh_fragment, error, defines);
    if (!p.id) return false;
    auto at = [&](const char* name) { return GetUniformLocation(p.id, name); };
    p.view_projection = at("u_view_projection");
    p.light_view_projection = at("u_light_view_projection");
    p.eye = at("u_eye");
    p.light_direction = at("u_light_direction");
    p.light_color = at("u_light_color");
    p.sky_ambient = at("u_sky_ambient");
    p.ground_ambient = at("u_ground_ambient");
    p.rim = at("u_rim");
    p.fog_color = at("u_fog_color");
    p.fog = at("u_fog");
    p.texture = at("u_texture");
    p.shadow = at("u_shadow");
    p.shadow_params = at("u_shadow_params");
    p.bones = at("u_bones");
    return true;
}

bool MeshPass::init(std::string& error) {
    return build(still_, "", error) && build(skinned_, "#define SKINNED\n", error);
}

// GL keeps uniform values per program, so all of them are set again whenever draw() switches
// between the two programs.
void MeshPass::set_uniforms(const Program& p, const SceneView& scene, const Mat4& view_projection) {
    UseProgram(p.id);
    UniformMatrix4fv(p.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
    UniformMatrix4fv(p.light_view_projection, 1, GL_FALSE,
                     glm::value_ptr(scene.light_view_projection));
    Uniform3f(p.eye, scene.eye.x, scene.eye.y, scene.eye.z);
    const Vec3 l = scene.light_direction;
    auto colour = [](GLint at, Color c) { Uniform3f(at, c.r, c.g, c.b); };
    Uniform3f(p.light_direction, l.x, l.y, l.z);
    colour(p.light_color, scene.light_color);
    colour(p.sky_ambient, scene.ambient);
    colour(p.ground_ambient, scene.ground_ambient);
    colour(p.rim, scene.rim);
    colour(p.fog_color, scene.fog_color);
    // Fog starts at 40% of the far clip: with a far clip of 100 it runs from 40 to 100. Two zeros
    // turn it off, as the shader needs the end beyond the start.
    if (scene.fog)
        Uniform2f(p.fog, scene.far_clip * 0.4f, scene.far_clip);
    else
        Uniform2f(p.fog, 0, 0);
    // Units 0 and 1 must match the ones draw() binds the mesh texture and the shadow map to.
    Uniform1i(p.texture, 0);
    Uniform1i(p.shadow, 1);
    // One texel in texture coordinates, 1/1024 for a map 1024 wide. The test keeps a size of zero
    // from dividing.
    const float texel = scene.shadow_size > 0 ? 1.0f / static_cast<float>(scene.shadow_size) : 0;
    Uniform3f(p.shadow_params, scene.shadow_size > 0 ? 1.0f : 0.0f, texel, 0.0015f);
}

void MeshPass::draw(const SceneView& scene, const MeshBatches& batches, GLuint shadow_map,
                    int& batches_drawn, int& meshes) {
    const std::vector<MeshBatches::Batch>& runs = batches.camera();
    if (runs.empty()) return;
    const Mat4 view_projection = scene.projection * scene.view;
    Enable(GL_DEPTH_TEST);
    DepthFunc(GL_LESS);
    DepthMask(GL_TRUE);
    Disable(GL_BLEND);
    ActiveTexture(GL_TEXTURE1);
    BindTexture(GL_TEXTURE_2D, shadow_map);
    ActiveTexture(GL_TEXTURE0);

    const Program* in_use = nullptr;
    bool blending = false;
    for (const MeshBatches::Batch& b : runs) {
        const Program& p = b.bones >= 0 ? skinned_ : still_;
        if (&p != in_use) {
            set_uniforms(p, scene, view_projection);
            in_use = &p;
        }
        // Transparent runs are still tested against depth but do not write it. Nothing switches
        // back inside the loop, so this relies on every opaque run coming first.
        if (b.transparent && !blending) {
            Enable(GL_BLEND);
            BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            DepthMask(GL_FALSE);
            blending = true;
        }
        // Batch.bones counts matrices of 16 floats, so a run whose first matrix is 3 starts at
        // float 48.
        if (b.bones >= 0)
            UniformMatrix4fv(p.bones, MeshBatches::bone_count(b), GL_FALSE,
                             batches.bones() + static_cast<std::size_t>(b.bones) * 16);
        BindVertexArray(b.mesh->vao);
        batches.bind_instances(b);
        BindTexture(GL_TEXTURE_2D, b.texture);
        DrawElementsInstanced(GL_TRIANGLES, b.mesh->count, GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(b.count));
        ++batches_drawn;
        meshes += static_cast<int>(b.count);
    }
    // Clearing the depth buffer obeys this mask too, so it must not stay off.
    DepthMask(GL_TRUE);
    BindVertexArray(0);
}

}  // namespace pt::engine
