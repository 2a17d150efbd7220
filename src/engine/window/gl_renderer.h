// Draws a frame's scene view and interface with OpenGL 3.3 core into a framebuffer of its own,
// which the window then shows (and a screenshot reads). Meshes of one shape or file, material
// texture and transparency are drawn in one instanced call; the interface and particles are
// drawn from one vertex list in as few calls as their textures allow. Buffers grow to the
// largest frame seen and are reused, so a steady frame allocates nothing.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/window/font_atlas.h"
#include "engine/window/gl_api.h"
#include "engine/mesh_data.h"
#include "engine/window/png_io.h"
#include "engine/window/scene_view.h"
#include "engine/window/ui_layout.h"

namespace pt::engine {

class GlRenderer {
  public:
    GlRenderer() = default;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;
    ~GlRenderer();

    // Needs a current GL 3.3 context. `content_root` is where sprites, textures and meshes are
    // read from (its assets/ folder). False, saying why, when GL cannot be used.
    bool init(gl::Loader loader, const std::string& content_root, std::string& error);

    // Draws into the renderer's framebuffer, `width` x `height` pixels.
    void draw(const SceneView& scene, const UiFrame& ui, int width, int height);
    // Shows the last frame in the window's framebuffer, scaled to its size.
    void present(int width, int height);
    // The last frame drawn, rows from the top.
    void read_pixels(Image8& out);

    struct Stats {
        int mesh_batches = 0;
        int meshes_drawn = 0;
        int ui_draws = 0;
    };
    const Stats& stats() const { return stats_; }

  private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
        float radius = 0;
    };
    struct Instance {
        float model[16];
        float color[4];
        float emission[4];
    };
    struct Sorted {
        const GpuMesh* mesh;
        GLuint texture;
        bool transparent;
        std::uint32_t index;  // into the scene view's meshes
    };
    struct UiVertex {
        float x, y, z, u, v, r, g, b, a;
    };
    struct UiRun {
        GLuint texture;
        GLint first;
        GLsizei count;
    };

    GpuMesh upload(const MeshData& data);
    const GpuMesh* mesh_for(const MeshInstance& m);
    GLuint texture_for(const Asset* asset);
    GLuint material_texture(const Material* m);
    void forget_assets_if_reloaded();
    void ensure_target(int width, int height);
    void draw_sky(const SceneView& scene, float aspect);
    void draw_meshes(const SceneView& scene);
    void draw_particles(const SceneView& scene);
    void draw_ui(const UiFrame& ui, int width, int height);
    void ui_quad(const Rect& r, Vec2 uv0, Vec2 uv1, Color c, GLuint texture);
    void ui_image(const UiItem& item);
    void ui_vertex(float x, float y, float z, Vec2 uv, Color c, GLuint texture);
    void flush_ui(const float* projection);
    void error_once(const std::string& key, const std::string& message);

    std::string content_root_;
    GLuint mesh_program_ = 0, sky_program_ = 0, ui_program_ = 0;
    // Each program's uniform locations, found once after linking.
    struct {
        GLint inverse, zenith, horizon, sun_direction, rotation, panorama, texture;
    } sky_u_{};
    struct {
        GLint view_projection, eye, light_direction, light_color, ambient, fog_color, fog, texture;
    } mesh_u_{};
    struct {
        GLint projection, texture;
    } ui_u_{};
    GLuint instance_vbo_ = 0;
    std::size_t instance_capacity_ = 0;
    GLuint ui_vao_ = 0, ui_vbo_ = 0;
    std::size_t ui_capacity_ = 0;
    GLuint sky_vao_ = 0;
    GLuint atlas_ = 0;
    GLuint white_ = 0;  // what a material without a texture samples
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int target_w_ = 0, target_h_ = 0;

    GpuMesh shapes_[6];
    std::map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<const Asset*, GLuint> textures_;
    std::uint64_t asset_generation_ = 0;
    std::set<std::string> reported_;
    FontAtlas font_;

    std::vector<Sorted> sorted_;
    std::vector<Instance> instances_;
    std::vector<UiVertex> ui_vertices_;
    std::vector<UiRun> ui_runs_;
    std::vector<GlyphQuad> glyphs_;
    Stats stats_;
};

}  // namespace pt::engine
