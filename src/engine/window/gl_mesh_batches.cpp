/*
 * Turns a scene's mesh instances into runs that can each be drawn with one instanced call, for the
 * camera and for the shadow map. prepare drives it each frame: cull keeps and sorts what either
 * view can see, pose_bones gives each skinned entry its place in the bone list, and fill writes
 * the instance data and joins neighbours into batches. The order matters, as each step reads what
 * the one before left in sorted_. bind_instances then points the attributes at one batch of the
 * uploaded buffer.
 */
#include "engine/window/gl_mesh_batches.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>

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
    // glm indexes by column first, so these gather the matrix's rows. A point is inside when -w <=
    // x <= w in clip space, and likewise for y and z, which makes each plane the last row plus or
    // minus another.
    const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
        r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
    // With unit normals the plane distance is in world units, so inside can compare it with a
    // radius.
    for (int i = 0; i < 6; ++i) planes[i] /= glm::length(Vec3(planes[i]));
}

// Rejects a sphere only when it lies wholly behind one plane. One just outside a corner may still
// pass, which costs a draw but never loses a visible mesh.
bool inside(const Vec4 planes[6], Vec3 centre, float r) {
    for (int i = 0; i < 6; ++i)
        if (glm::dot(Vec3(planes[i]), centre) + planes[i].w < -r) return false;
    return true;
}

}  // namespace

MeshBatches::~MeshBatches() {
    if (buffer_) DeleteBuffers(1, &buffer_);
}

void MeshBatches::init() {
    GenBuffers(1, &buffer_);
}

void MeshBatches::cull(const SceneView& scene, GpuAssets& assets) {
    // lit is filled only when shadows are on; the test for casts checks shadows first, so it is
    // not read otherwise.
    Vec4 seen[6], lit[6];
    frustum(scene.projection * scene.view, seen);
    const bool shadows = scene.shadow_size > 0;
    if (shadows) frustum(scene.light_view_projection, lit);
    sorted_.clear();
    for (std::size_t i = 0; i < scene.meshes.size(); ++i) {
        const MeshInstance& m = scene.meshes[i];
        const GpuMesh* gpu = assets.mesh_for(m);
        if (!gpu) continue;
        const Vec3 centre(m.model[3]);
        // The longest axis scales the radius, so the sphere still covers a mesh stretched
        // unevenly: scales 1, 2 and 3 with radius 0.5 give 1.5.
        const float scale = std::max({glm::length(Vec3(m.model[0])), glm::length(Vec3(m.model[1])),
                                      glm::length(Vec3(m.model[2]))});
        const float r = gpu->radius * scale;
        const bool transparent = m.color.a < 0.999f;
        const bool in_view = inside(seen, centre, r);
        const bool casts = shadows && !transparent && inside(lit, centre, r);
        if (!in_view && !casts) continue;
        // An instance that only casts a shadow gets texture 0, so its material's picture is not
        // loaded for it.
        sorted_.push_back({gpu, in_view ? assets.material_texture(m.material) : 0, transparent,
                           m.pose && gpu->skeleton, in_view, casts, static_cast<std::uint32_t>(i),
                           -1});
    }
    // Puts opaque before transparent and rigid before skinned, then brings equal meshes and
    // textures together so that fill can join them. The scene index comes last to make the order
    // fully determined.
    std::sort(sorted_.begin(), sorted_.end(), [](const Sorted& a, const Sorted& b) {
        if (a.transparent != b.transparent) return !a.transparent;
        if (a.skinned != b.skinned) return !a.skinned;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.texture != b.texture) return a.texture < b.texture;
        return a.index < b.index;
    });
}

// Each skinned instance's matrices, from the mesh's space at rest to its pose: its rest pose
// when the pose it was given does not fit its skeleton.
void MeshBatches::pose_bones(const SceneView& scene) {
    bones_.clear();
    for (Sorted& s : sorted_) {
        if (!s.skinned) continue;
        const Skeleton& skeleton = *s.mesh->skeleton;
        const std::vector<Mat4>& pose = *scene.meshes[s.index].pose;
        // Where this instance's matrices start in the shared list: after one with 30 bones, the
        // next starts at 30.
        s.bones = static_cast<std::int32_t>(bones_.size());
        const bool posed = pose.size() == skeleton.bones.size();
        for (std::size_t b = 0; b < skeleton.bones.size(); ++b)
            bones_.push_back(posed ? pose[b] * skeleton.inverse_bind[b] : Mat4(1));
    }
}

void MeshBatches::fill(const SceneView& scene) {
    camera_.clear();
    shadow_.clear();
    instances_.clear();
    auto add = [&](const Sorted& s, bool caster) {
        const MeshInstance& m = scene.meshes[s.index];
        Instance& in = instances_.emplace_back();
        std::memcpy(in.model, glm::value_ptr(m.model), sizeof in.model);
        copy(in.color, m.color);
        copy(in.emission, m.emission);
        // The fourth emission value carries the skinned flag, so it must be written after copy,
        // which puts the colour's alpha there.
        in.emission[3] = s.skinned ? 1.0f : 0.0f;
        std::vector<Batch>& runs = caster ? shadow_ : camera_;
        const auto at = static_cast<std::uint32_t>(instances_.size() - 1);
        if (!s.skinned && !runs.empty()) {
            Batch& last = runs.back();
            // Joins only when the new instance directly follows the run: first 4 and count 3 take
            // in instance 7. Shadow runs ignore the texture. Skinned instances always get a batch
            // of their own, since a batch holds a single bone offset.
            if (last.bones < 0 && last.mesh == s.mesh && last.transparent == s.transparent &&
                (caster || last.texture == s.texture) && last.first + last.count == at) {
                ++last.count;
                return;
            }
        }
        runs.push_back({s.mesh, s.texture, s.transparent, at, 1, s.skinned ? s.bones : -1});
    };
    // An instance both seen and casting is written twice. Finishing the camera's entries before
    // the shadow's keeps the runs of each list contiguous.
    for (const Sorted& s : sorted_)
        if (s.seen) add(s, false);
    for (const Sorted& s : sorted_)
        if (s.casts) add(s, true);
}

void MeshBatches::prepare(const SceneView& scene, GpuAssets& assets) {
    cull(scene, assets);
    pose_bones(scene);
    fill(scene);
    if (instances_.empty()) return;
    BindBuffer(GL_ARRAY_BUFFER, buffer_);
    const std::size_t bytes = instances_.size() * sizeof(Instance);
    // Grows by half as much again, so 1000 bytes needed reserves 1500, and small increases later
    // do not reallocate. The buffer never shrinks.
    if (bytes > capacity_) {
        capacity_ = bytes * 3 / 2;
        BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    }
    BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());
}

void MeshBatches::bind_instances(const Batch& b) const {
    BindBuffer(GL_ARRAY_BUFFER, buffer_);
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    // The batch's start goes into the attribute offsets, because DrawElementsInstanced has no
    // argument for a first instance. The pointers are stored in the bound vertex array, so the
    // mesh's own must be bound before this call.
    const std::size_t base = b.first * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c)
        VertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(base + c * 4 * sizeof(float)));
    VertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(base + offsetof(Instance, color)));
    VertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(base + offsetof(Instance, emission)));
}

}  // namespace pt::engine
