#include "engine/window/gl_mesh_pass.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>

#include "engine/window/gl_shaders.h"

namespace pt::engine {
namespace {

using namespace gl;

void copy(float* dst, Color c) {
    dst[0] = c.r;
    dst[1] = c.g;
    dst[2] = c.b;
    dst[3] = c.a;
}

// The six planes of a view volume, each (normal, distance) with the inside positive.
void frustum(const Mat4& m, Vec4 planes[6]) {
    const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
        r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
    for (int i = 0; i < 6; ++i) planes[i] /= glm::length(Vec3(planes[i]));
}

}  // namespace

MeshPass::~MeshPass() {
    if (!program_) return;
    DeleteBuffers(1, &instance_vbo_);
    DeleteProgram(program_);
}

bool MeshPass::init(std::string& error) {
    program_ = make_program(shaders::mesh_vertex, shaders::mesh_fragment, error);
    if (!program_) return false;
    u_.view_projection = GetUniformLocation(program_, "u_view_projection");
    u_.eye = GetUniformLocation(program_, "u_eye");
    u_.light_direction = GetUniformLocation(program_, "u_light_direction");
    u_.light_color = GetUniformLocation(program_, "u_light_color");
    u_.ambient = GetUniformLocation(program_, "u_ambient");
    u_.fog_color = GetUniformLocation(program_, "u_fog_color");
    u_.fog = GetUniformLocation(program_, "u_fog");
    u_.texture = GetUniformLocation(program_, "u_texture");
    GenBuffers(1, &instance_vbo_);
    return true;
}

void MeshPass::gather(const SceneView& scene, const Mat4& view_projection, GpuAssets& assets) {
    Vec4 planes[6];
    frustum(view_projection, planes);
    sorted_.clear();
    for (std::size_t i = 0; i < scene.meshes.size(); ++i) {
        const MeshInstance& m = scene.meshes[i];
        const GpuMesh* gpu = assets.mesh_for(m);
        if (!gpu) continue;
        const Vec3 centre(m.model[3]);
        const float scale = std::max({glm::length(Vec3(m.model[0])), glm::length(Vec3(m.model[1])),
                                      glm::length(Vec3(m.model[2]))});
        const float r = gpu->radius * scale;
        bool inside = true;
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), centre) + p.w < -r) {
                inside = false;
                break;
            }
        if (!inside) continue;
        sorted_.push_back({gpu, assets.material_texture(m.material), m.color.a < 0.999f,
                           static_cast<std::uint32_t>(i)});
    }
    // Opaque first, then transparent; within each, one run per mesh and texture.
    std::sort(sorted_.begin(), sorted_.end(), [](const Sorted& a, const Sorted& b) {
        if (a.transparent != b.transparent) return !a.transparent;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.texture != b.texture) return a.texture < b.texture;
        return a.index < b.index;
    });
}

void MeshPass::upload_instances(const SceneView& scene) {
    instances_.resize(sorted_.size());
    for (std::size_t i = 0; i < sorted_.size(); ++i) {
        const MeshInstance& m = scene.meshes[sorted_[i].index];
        std::memcpy(instances_[i].model, glm::value_ptr(m.model), sizeof instances_[i].model);
        copy(instances_[i].color, m.color);
        copy(instances_[i].emission, m.emission);
    }
    BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    const std::size_t bytes = instances_.size() * sizeof(Instance);
    if (bytes > instance_capacity_) {
        instance_capacity_ = bytes * 3 / 2;
        BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity_), nullptr,
                   GL_STREAM_DRAW);
    }
    BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());
}

void MeshPass::set_uniforms(const SceneView& scene, const Mat4& view_projection) {
    UseProgram(program_);
    UniformMatrix4fv(u_.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
    Uniform3f(u_.eye, scene.eye.x, scene.eye.y, scene.eye.z);
    const Vec3 l = scene.light_direction;
    const Color lc = scene.light_color, a = scene.ambient, f = scene.fog_color;
    Uniform3f(u_.light_direction, l.x, l.y, l.z);
    Uniform3f(u_.light_color, lc.r, lc.g, lc.b);
    Uniform3f(u_.ambient, a.r, a.g, a.b);
    Uniform3f(u_.fog_color, f.r, f.g, f.b);
    if (scene.fog)
        Uniform2f(u_.fog, scene.far_clip * 0.4f, scene.far_clip);
    else
        Uniform2f(u_.fog, 0, 0);
    Uniform1i(u_.texture, 0);
}

void MeshPass::draw(const SceneView& scene, GpuAssets& assets, int& batches, int& meshes) {
    const Mat4 view_projection = scene.projection * scene.view;
    gather(scene, view_projection, assets);
    if (sorted_.empty()) return;
    upload_instances(scene);

    Enable(GL_DEPTH_TEST);
    DepthFunc(GL_LESS);
    DepthMask(GL_TRUE);
    Disable(GL_BLEND);
    set_uniforms(scene, view_projection);

    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    for (std::size_t start = 0; start < sorted_.size();) {
        std::size_t end = start + 1;
        while (end < sorted_.size() && sorted_[end].mesh == sorted_[start].mesh &&
               sorted_[end].texture == sorted_[start].texture &&
               sorted_[end].transparent == sorted_[start].transparent)
            ++end;
        const Sorted& s = sorted_[start];
        if (s.transparent) {
            Enable(GL_BLEND);
            BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            DepthMask(GL_FALSE);
        }
        BindVertexArray(s.mesh->vao);
        BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
        const std::size_t base = start * sizeof(Instance);
        for (GLuint c = 0; c < 4; ++c)
            VertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
        VertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(base + offsetof(Instance, color)));
        VertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(base + offsetof(Instance, emission)));
        BindTexture(GL_TEXTURE_2D, s.texture);
        DrawElementsInstanced(GL_TRIANGLES, s.mesh->count, GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(end - start));
        ++batches;
        meshes += static_cast<int>(end - start);
        start = end;
    }
    DepthMask(GL_TRUE);
    BindVertexArray(0);
}

}  // namespace pt::engine
