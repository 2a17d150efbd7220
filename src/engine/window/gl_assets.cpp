/*
 * Turns meshes, images and the font atlas into GL objects, and keeps them by asset pointer so that
 * each file is read once until the asset lists change. init makes what needs no asset: the
 * primitive shapes, the atlas and a white texel. The lookups then load on first use and store
 * failures too, as an empty mesh or texture 0. forget_if_reloaded has to run before a frame's
 * lookups, since after a reload the old keys may be dangling, or a new asset may sit at the same
 * address.
 */
#include "engine/window/gl_assets.h"

#include <cstddef>

#include "engine/assets.h"
#include "engine/mesh_gltf.h"
#include "platform/log.h"
#include "platform/mesh_renderers.h"

namespace pt::engine {
namespace {

using namespace gl;

GLuint make_texture(const Image8& image) {
    GLuint t = 0;
    GenTextures(1, &t);
    BindTexture(GL_TEXTURE_2D, t);
    PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.rgba.data());
    GenerateMipmap(GL_TEXTURE_2D);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return t;
}

GpuMesh upload(const MeshData& data) {
    GpuMesh m;
    // A count of 0 is how mesh_for recognises a mesh that cannot be drawn, whether its file failed
    // or held no indices.
    m.count = static_cast<GLsizei>(data.indices.size());
    m.radius = data.radius;
    GenVertexArrays(1, &m.vao);
    GenBuffers(1, &m.vbo);
    GenBuffers(1, &m.ibo);
    BindVertexArray(m.vao);
    BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
               data.vertices.data(), GL_STATIC_DRAW);
    // The vertex array records this index buffer binding, so it must be made while the array is
    // bound, and the array unbound at the end before other code binds an index buffer.
    BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    BufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    EnableVertexAttribArray(0);
    VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex, position)));
    EnableVertexAttribArray(1);
    VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex, normal)));
    EnableVertexAttribArray(2);
    VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex, uv)));
    // The instance attributes are only switched on here, stepping once per instance. Their
    // pointers come from MeshBatches::bind_instances, which sets them again for each batch.
    for (GLuint a = 3; a <= 8; ++a) {
        EnableVertexAttribArray(a);
        VertexAttribDivisor(a, 1);
    }
    // Skin data counts only when there is one entry per vertex. Otherwise the skeleton stays null
    // and MeshBatches::cull treats the mesh as rigid, even when the instance has a pose.
    if (data.skeleton && data.skin.size() == data.vertices.size()) {
        m.skeleton = data.skeleton;
        GenBuffers(1, &m.skin_vbo);
        BindBuffer(GL_ARRAY_BUFFER, m.skin_vbo);
        BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.skin.size() * sizeof(SkinWeights)),
                   data.skin.data(), GL_STATIC_DRAW);
        const auto skin_stride = static_cast<GLsizei>(sizeof(SkinWeights));
        EnableVertexAttribArray(9);  // bone indices, read as whole floats
        VertexAttribPointer(9, 4, GL_UNSIGNED_BYTE, GL_FALSE, skin_stride,
                            reinterpret_cast<void*>(offsetof(SkinWeights, joints)));
        EnableVertexAttribArray(10);
        VertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, skin_stride,
                            reinterpret_cast<void*>(offsetof(SkinWeights, weights)));
    }
    BindVertexArray(0);
    return m;
}

// Also takes the all-zero GpuMesh kept for a file that failed, since GL ignores the name 0 when
// deleting. The handles are not reset, so the caller must discard the mesh afterwards.
void drop(GpuMesh& m) {
    DeleteVertexArrays(1, &m.vao);
    DeleteBuffers(1, &m.vbo);
    DeleteBuffers(1, &m.ibo);
    if (m.skin_vbo) DeleteBuffers(1, &m.skin_vbo);
}

}  // namespace

GpuAssets::~GpuAssets() {
    if (!ready_) return;  // never started, or no context to clean up in
    for (GpuMesh& m : shapes_) drop(m);
    for (auto& [key, m] : meshes_) drop(m);
    for (auto& [key, t] : textures_) DeleteTextures(1, &t.id);
    DeleteTextures(1, &atlas_);
    DeleteTextures(1, &white_);
}

void GpuAssets::init(const std::string& content_root) {
    content_root_ = content_root;
    // The place in shapes_ is the value of the Shape enum, and mesh_for indexes by the same value;
    // a seventh shape needs both this bound and the array enlarged.
    for (int s = 0; s < 6; ++s) shapes_[s] = upload(make_shape(static_cast<Shape>(s)));
    std::string font_error;
    if (!font_.load(FontAtlas::default_path, font_error))
        log::error("Interface texts are not drawn: " + font_error +
                   " (scripts/bootstrap installs fonts-dejavu-core)");
    atlas_ = make_texture(font_.image());
    Image8 white;
    white.width = white.height = 1;
    white.rgba = {255, 255, 255, 255};
    white_ = make_texture(white);
    ready_ = true;
}

void GpuAssets::error_once(const std::string& key, const std::string& message) {
    // insert reports true only for a key not seen before. The keys survive forget_if_reloaded, so
    // a file that still fails after a reload is not logged again.
    if (reported_.insert(key).second) log::error(message);
}

void GpuAssets::forget_if_reloaded() {
    const std::uint64_t generation = asset_registry().generation();
    // The GL objects are deleted before the maps are cleared, as the maps hold their only names.
    // The keys are never dereferenced here, because the assets they point to may be gone.
    if (generation == asset_generation_) return;
    for (auto& [key, m] : meshes_) drop(m);
    meshes_.clear();
    for (auto& [key, t] : textures_) DeleteTextures(1, &t.id);
    textures_.clear();
    asset_generation_ = generation;
}

const GpuMesh* GpuAssets::mesh_for(const MeshInstance& m) {
    if (!m.mesh) return &shapes_[static_cast<int>(m.shape)];
    auto it = meshes_.find(m.mesh);
    if (it == meshes_.end()) {
        const std::string path = mesh_path(content_root_, m.mesh->name());
        MeshData data;
        std::string error;
        GpuMesh gpu;
        if (read_mesh(content_root_, m.mesh->name(), data, error))
            gpu = upload(data);
        else
            error_once(path, error + " (mesh \"" + m.mesh->name() + "\" of " +
                                 m.renderer->game_object().path() + "); it is not drawn");
        // A failed read is stored as well, so the file is not tried again every frame. Map entries
        // do not move when others are added, so pointers handed out earlier hold until the next
        // forget_if_reloaded.
        it = meshes_.emplace(m.mesh, gpu).first;
    }
    return it->second.count > 0 ? &it->second : nullptr;
}

GLuint GpuAssets::texture_for(const Asset* asset) {
    if (!asset) return atlas_;
    auto it = textures_.find(asset);
    if (it != textures_.end()) return it->second.id;
    const std::string path = content_root_ + "/assets/images/" + asset->name() + ".png";
    Image8 image;
    std::string error;
    GpuTexture t;
    if (read_png(path, image, error))
        t = {make_texture(image), image.width, image.height};
    else
        error_once(path, error + " (image \"" + asset->name() + "\"); drawn plain");
    // Stored even when the read failed, with id 0 and size 0 by 0: later calls return 0 without
    // touching the disk.
    textures_.emplace(asset, t);
    return t.id;
}

bool GpuAssets::texture_size(const Asset* asset, int& width, int& height) {
    // Calling texture_for first loads the picture if need be and guarantees the entry that at()
    // looks up.
    if (!asset || !texture_for(asset)) return false;
    const GpuTexture& t = textures_.at(asset);
    width = t.width;
    height = t.height;
    return width > 0 && height > 0;
}

GLuint GpuAssets::material_texture(const Material* m) {
    if (!m) return white_;
    // The texture set on the material wins over the one it names. With neither, or when the
    // picture cannot be read, the white texture stands in, so the result is not 0 once init has
    // run.
    const Texture* t = m->get_texture("_MainTex");
    if (!t && !m->texture.empty()) t = find_asset<Texture>(m->texture);
    const GLuint id = t ? texture_for(t) : white_;
    return id ? id : white_;
}

}  // namespace pt::engine
