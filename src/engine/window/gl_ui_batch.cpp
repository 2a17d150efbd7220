/*
 * Collects triangles in vertices_ and notes in runs_ where the texture changes, then uploads them
 * all at once and draws each run. The particle and interface passes share these lists, so each
 * clears them, fills them through vertex and ends in flush. Triangles keep the order they were
 * added in, which lets later interface items cover earlier ones. init has to succeed before either
 * pass, and the destructor needs the GL context still there.
 */
#include "engine/window/gl_ui_batch.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/window/gl_shaders.h"

namespace pt::engine {

using namespace gl;

UiBatch::~UiBatch() {
    // Without a program init made no buffers either, so there is nothing to delete.
    if (!program_) return;
    DeleteBuffers(1, &vbo_);
    DeleteVertexArrays(1, &vao_);
    DeleteProgram(program_);
}

bool UiBatch::init(std::string& error) {
    program_ = make_program(shaders::interface_vertex, shaders::interface_fragment, error);
    if (!program_) return false;
    projection_at_ = GetUniformLocation(program_, "u_projection");
    texture_at_ = GetUniformLocation(program_, "u_texture");
    GenVertexArrays(1, &vao_);
    GenBuffers(1, &vbo_);
    BindVertexArray(vao_);
    BindBuffer(GL_ARRAY_BUFFER, vbo_);
    // A vertex is nine floats, 36 bytes: position at byte 0, texture coordinates at 12 and colour
    // at 20. The attribute offsets below must follow any change to Vertex.
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    EnableVertexAttribArray(0);
    VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    EnableVertexAttribArray(1);
    VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(3 * sizeof(float)));
    EnableVertexAttribArray(2);
    VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(5 * sizeof(float)));
    BindVertexArray(0);
    return true;
}

void UiBatch::vertex(float x, float y, float z, Vec2 uv, Color c, GLuint texture) {
    // Only neighbours with the same texture share a run: textures A, A, B, A give three runs,
    // because merging the last A into the first would change what covers what. The new run starts
    // at the index the next vertex will get, so this comes before the push.
    if (runs_.empty() || runs_.back().texture != texture)
        runs_.push_back({texture, static_cast<GLint>(vertices_.size()), 0});
    vertices_.push_back({x, y, z, uv.x, uv.y, c.r, c.g, c.b, c.a});
    ++runs_.back().count;
}

void UiBatch::quad(const Rect& r, Vec2 uv0, Vec2 uv1, Color c, GLuint texture) {
    // Two triangles that share the diagonal from the first corner to the opposite one.
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    vertex(x0, y0, 0, uv0, c, texture);
    vertex(x1, y0, 0, {uv1.x, uv0.y}, c, texture);
    vertex(x1, y1, 0, uv1, c, texture);
    vertex(x0, y0, 0, uv0, c, texture);
    vertex(x1, y1, 0, uv1, c, texture);
    vertex(x0, y1, 0, {uv0.x, uv1.y}, c, texture);
}

void UiBatch::image(const UiItem& item, GpuAssets& assets) {
    GLuint texture = item.sprite ? assets.texture_for(item.sprite) : 0;
    Vec2 uv0(0, 0), uv1(1, 1);
    // With no picture the rectangle samples a single white texel of the atlas, which leaves the
    // plain item colour and lets it join a run with text and discs.
    if (!texture) {
        texture = assets.atlas();
        uv0 = uv1 = assets.font().white_uv();
    }
    int tw = 0, th = 0;
    if (item.aspect == ImageAspect::cover && item.rect.w > 0 && item.rect.h > 0 &&
        assets.texture_size(item.sprite, tw, th)) {
        // Only the middle of the picture that has the rectangle's proportions is shown.
        const float rect_aspect = item.rect.w / item.rect.h;
        const float picture_aspect = static_cast<float>(tw) / static_cast<float>(th);
        // A 200 x 100 rectangle (2.0) with a square picture (1.0) keeps half its height, v from
        // 0.25 to 0.75. A picture that is too wide loses its sides the same way.
        if (rect_aspect > picture_aspect) {
            const float kept = picture_aspect / rect_aspect;
            uv0.y = (1 - kept) / 2;
            uv1.y = uv0.y + kept;
        } else {
            const float kept = rect_aspect / picture_aspect;
            uv0.x = (1 - kept) / 2;
            uv1.x = uv0.x + kept;
        }
    }
    const float fill = std::clamp(item.fill, 0.0f, 1.0f);
    if (fill <= 0) return;
    Rect r = item.rect;
    if (fill >= 1) {
        quad(r, uv0, uv1, item.color, texture);
        return;
    }
    if (item.fill_method == FillMethod::horizontal) {
        r.w *= fill;
        // The texture range shrinks by the same share as the rectangle, so the picture is cut off
        // rather than squeezed.
        quad(r, uv0, {uv0.x + (uv1.x - uv0.x) * fill, uv1.y}, item.color, texture);
        return;
    }
    if (item.fill_method == FillMethod::vertical) {
        // Fills from the bottom up: at 0.3 a rectangle 100 high starts 70 lower, is 30 high and
        // shows the last 30% of the v range.
        r.y += r.h * (1 - fill);
        r.h *= fill;
        quad(r, {uv0.x, uv0.y + (uv1.y - uv0.y) * (1 - fill)}, uv1, item.color, texture);
        return;
    }
    // Radial: a fan from the centre, clockwise from twelve o'clock, through every corner the
    // sweep passes, so the filled part is exact.
    const Vec2 centre(r.x + r.w / 2, r.y + r.h / 2);
    const float hw = r.w / 2, hh = r.h / 2;
    // The angle from twelve o'clock to the top right corner, a quarter of pi for a square. The
    // other three corners follow by symmetry in stops.
    const float corner = std::atan2(hw, hh);
    constexpr float tau = 6.28318530718f;
    const float stops[6] = {0, corner, tau / 2 - corner, tau / 2 + corner, tau - corner, tau};
    const float end = fill * tau;
    // The point where a ray at angle `a` leaves the rectangle. The nearer of the vertical and
    // horizontal sides wins, and a ray parallel to one pair gets a huge distance for it, so the
    // other pair decides. The cosine is negated because y grows downwards.
    auto edge = [&](float a) {
        const Vec2 d(std::sin(a), -std::cos(a));
        const float t = std::min(std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : 1e30f,
                                 std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : 1e30f);
        return centre + d * t;
    };
    auto uv_of = [&](Vec2 p) {
        const Vec2 f((p.x - r.x) / r.w, (p.y - r.y) / r.h);
        return uv0 + (uv1 - uv0) * f;
    };
    float from = 0;
    // One triangle per stretch between stops, the last cut at `end`. A square filled to 0.5 gets
    // three: up to 45 degrees, to 135 and to 180.
    for (int i = 1; i < 6 && from < end; ++i) {
        const float to = std::min(stops[i], end);
        // A rectangle without width has its first corner at angle 0, which would give an empty
        // triangle.
        if (to <= from) continue;
        const Vec2 a = edge(from), b = edge(to);
        vertex(centre.x, centre.y, 0, uv_of(centre), item.color, texture);
        vertex(a.x, a.y, 0, uv_of(a), item.color, texture);
        vertex(b.x, b.y, 0, uv_of(b), item.color, texture);
        from = to;
    }
}

// A triangle out of the circle inscribed in the item's rectangle, pointing along its direction:
// its base on the circle's edge, its tip as far again beyond.
void UiBatch::arrow(const UiItem& item, Vec2 white, GLuint texture) {
    const float n = glm::length(item.direction);
    // An item without a direction draws no arrow, which also avoids dividing by zero.
    if (n <= 1e-6f) return;
    const Vec2 d = item.direction / n, across(-d.y, d.x);
    const float r = std::min(item.rect.w, item.rect.h) / 2;
    const Vec2 centre(item.rect.x + item.rect.w / 2, item.rect.y + item.rect.h / 2);
    // The base corners lie on the circle, since 0.8 and 0.6 squared add up to 1. For a radius of
    // 20 the base is 16 from the centre and 24 wide, and the tip is 35 out.
    const Vec2 tip = centre + d * (r * 1.75f);
    const Vec2 a = centre + d * (r * 0.8f) + across * (r * 0.6f);
    const Vec2 b = centre + d * (r * 0.8f) - across * (r * 0.6f);
    vertex(tip.x, tip.y, 0, white, item.color, texture);
    vertex(a.x, a.y, 0, white, item.color, texture);
    vertex(b.x, b.y, 0, white, item.color, texture);
}

void UiBatch::draw_particles(const SceneView& scene, GpuAssets& assets, int& draws) {
    if (scene.particles.empty()) return;
    vertices_.clear();
    runs_.clear();
    // Camera-facing: the quad spans the camera's right and up axes.
    const Vec3 right(scene.view[0][0], scene.view[1][0], scene.view[2][0]);
    // glm indexes the column first, so these are rows of the view matrix, which hold the camera's
    // axes in world space.
    const Vec3 up(scene.view[0][1], scene.view[1][1], scene.view[2][1]);
    const Vec2 uv0 = assets.font().disc_uv0(), uv1 = assets.font().disc_uv1();
    const GLuint atlas = assets.atlas();
    for (const ParticleQuad& p : scene.particles) {
        // `size` is half the side: a particle of size 0.5 covers 1 x 1 in world units.
        const Vec3 a = p.position + (-right - up) * p.size, b = p.position + (right - up) * p.size,
                   c = p.position + (right + up) * p.size, d = p.position + (-right + up) * p.size;
        vertex(a.x, a.y, a.z, uv0, p.color, atlas);
        vertex(b.x, b.y, b.z, {uv1.x, uv0.y}, p.color, atlas);
        vertex(c.x, c.y, c.z, uv1, p.color, atlas);
        vertex(a.x, a.y, a.z, uv0, p.color, atlas);
        vertex(c.x, c.y, c.z, uv1, p.color, atlas);
        vertex(d.x, d.y, d.z, {uv0.x, uv1.y}, p.color, atlas);
    }
    // Solid things in front still hide particles, but with depth writes off the particles do not
    // cut holes in one another.
    Enable(GL_DEPTH_TEST);
    DepthMask(GL_FALSE);
    Enable(GL_BLEND);
    // Blended over what lies behind, not added to it: added, every colour of a burst turns
    // white against a bright sky or a sunlit street.
    BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Mat4 view_projection = scene.projection * scene.view;
    flush(glm::value_ptr(view_projection), draws);
    // Clearing the depth buffer obeys this mask too, so leaving it off would carry old depths into
    // the next frame.
    DepthMask(GL_TRUE);
}

void UiBatch::draw_interface(const UiFrame& ui, int width, int height, GpuAssets& assets,
                             int& draws) {
    vertices_.clear();
    runs_.clear();
    const FontAtlas& font = assets.font();
    const GLuint atlas = assets.atlas();
    for (const UiItem& item : ui.items) {
        // Fully transparent items cost no vertices and cannot split a run.
        if (item.color.a <= 0) continue;
        switch (item.kind) {
            case UiItem::Kind::rect:
                image(item, assets);
                break;
            case UiItem::Kind::disc:
                quad(item.rect, font.disc_uv0(), font.disc_uv1(), item.color, atlas);
                break;
            case UiItem::Kind::arrow:
                arrow(item, font.white_uv(), atlas);
                break;
            case UiItem::Kind::text:
                // The list is a member so that its memory serves one text after another.
                glyphs_.clear();
                font.layout(item.text, item.rect, item.font_px, item.alignment, glyphs_);
                for (const GlyphQuad& g : glyphs_)
                    quad({g.p0.x, g.p0.y, g.p1.x - g.p0.x, g.p1.y - g.p0.y}, g.uv0, g.uv1,
                         item.color, atlas);
                break;
        }
    }
    Disable(GL_DEPTH_TEST);
    DepthMask(GL_FALSE);
    Enable(GL_BLEND);
    BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Top is 0 and bottom is `height`, so (0, 0) is the upper left corner and units are those of
    // width and height.
    const Mat4 projection =
        glm::ortho(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, -1.0f, 1.0f);
    flush(glm::value_ptr(projection), draws);
    DepthMask(GL_TRUE);
}

void UiBatch::flush(const float* projection, int& draws) {
    if (vertices_.empty()) return;
    BindVertexArray(vao_);
    BindBuffer(GL_ARRAY_BUFFER, vbo_);
    const std::size_t bytes = vertices_.size() * sizeof(Vertex);
    // Grows by half more than needed: 1000 bytes reserve 1500, and later frames up to that size
    // only overwrite the start of the buffer.
    if (bytes > capacity_) {
        capacity_ = bytes * 3 / 2;
        BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    }
    BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
    UseProgram(program_);
    UniformMatrix4fv(projection_at_, 1, GL_FALSE, projection);
    // The shader samples unit 0, and BindTexture below acts on the active unit, so unit 0 has to
    // be the active one here.
    Uniform1i(texture_at_, 0);
    for (const Run& run : runs_) {
        BindTexture(GL_TEXTURE_2D, run.texture);
        DrawArrays(GL_TRIANGLES, run.first, run.count);
        ++draws;
    }
    BindVertexArray(0);
}

}  // namespace pt::engine
