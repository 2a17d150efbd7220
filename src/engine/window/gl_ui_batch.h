// The interface and the particles, drawn from one list of textured, coloured triangles in as
// few calls as their textures allow: rectangles and images with their fills (horizontal,
// vertical, radial), texts laid out in the font atlas, discs, markers' arrows, and camera-facing
// particle quads that add up their glow. The vertex buffer grows to the largest frame seen and is
// reused.
#pragma once

#include <string>
#include <vector>

#include "engine/window/gl_api.h"
#include "engine/window/gl_assets.h"
#include "engine/window/scene_view.h"
#include "engine/window/ui_layout.h"

namespace pt::engine {

class UiBatch {
  public:
    UiBatch() = default;
    UiBatch(const UiBatch&) = delete;
    UiBatch& operator=(const UiBatch&) = delete;
    ~UiBatch();

    // False, saying why, when its program does not build.
    bool init(std::string& error);
    // Each adds one draw call per run of one texture to `draws`.
    void draw_particles(const SceneView& scene, GpuAssets& assets, int& draws);
    void draw_interface(const UiFrame& ui, int width, int height, GpuAssets& assets, int& draws);

  private:
    struct Vertex {
        float x, y, z, u, v, r, g, b, a;
    };
    struct Run {
        GLuint texture;
        GLint first;
        GLsizei count;
    };

    void vertex(float x, float y, float z, Vec2 uv, Color c, GLuint texture);
    void quad(const Rect& r, Vec2 uv0, Vec2 uv1, Color c, GLuint texture);
    void image(const UiItem& item, GpuAssets& assets);
    void arrow(const UiItem& item, Vec2 white, GLuint texture);
    void flush(const float* projection, int& draws);

    GLuint program_ = 0, vao_ = 0, vbo_ = 0;
    GLint projection_at_ = -1, texture_at_ = -1;
    std::size_t capacity_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    std::vector<GlyphQuad> glyphs_;
};

}  // namespace pt::engine
