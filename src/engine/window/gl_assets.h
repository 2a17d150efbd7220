// What the renderer keeps on the GPU for the scene's assets: the primitive shapes, meshes read
// from content/assets/meshes, textures from content/assets/images (sprites, material textures),
// the font atlas (which also holds a white texel and a disc for plain quads and particles) and
// a white texture for materials without one. Each is made the first time it is drawn and kept;
// when the asset lists are read again every kept one is let go, since its key may name a freed
// asset. An asset whose file cannot be read is told once and drawn plain or not at all.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "engine/mesh_data.h"
#include "engine/window/font_atlas.h"
#include "engine/window/gl_api.h"
#include "engine/window/png_io.h"
#include "engine/window/scene_view.h"

namespace pt::engine {

// A mesh's vertices and indices with its vertex layout; instance attributes 3-8 step once per
// instance, from whatever buffer the drawing binds. A skinned mesh has its bone indices and
// weights at 9 and 10, in a buffer of their own, and its skeleton.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0, skin_vbo = 0;
    GLsizei count = 0;
    float radius = 0;
    std::shared_ptr<const Skeleton> skeleton;
};

class GpuAssets {
  public:
    GpuAssets() = default;
    GpuAssets(const GpuAssets&) = delete;
    GpuAssets& operator=(const GpuAssets&) = delete;
    ~GpuAssets();

    // Needs a current context. `content_root` is where meshes and images are read from.
    void init(const std::string& content_root);
    // Before each frame: lets go of everything kept for assets when their lists were read again.
    void forget_if_reloaded();

    // nullptr for a mesh that cannot be drawn.
    const GpuMesh* mesh_for(const MeshInstance& m);
    // A sprite's texture; the atlas for none; 0 when its picture cannot be read.
    GLuint texture_for(const Asset* asset);
    // The pixel size of a sprite's picture, read with its texture; false when it has none.
    bool texture_size(const Asset* asset, int& width, int& height);
    // A material's main texture, or the white one.
    GLuint material_texture(const Material* m);

    const FontAtlas& font() const { return font_; }
    GLuint atlas() const { return atlas_; }
    GLuint white() const { return white_; }

  private:
    void error_once(const std::string& key, const std::string& message);

    std::string content_root_;
    bool ready_ = false;
    GpuMesh shapes_[6];
    std::map<const Mesh*, GpuMesh> meshes_;
    struct GpuTexture {
        GLuint id = 0;
        int width = 0, height = 0;
    };
    std::unordered_map<const Asset*, GpuTexture> textures_;
    std::uint64_t asset_generation_ = 0;
    std::set<std::string> reported_;
    FontAtlas font_;
    GLuint atlas_ = 0;
    GLuint white_ = 0;
};

}  // namespace pt::engine
