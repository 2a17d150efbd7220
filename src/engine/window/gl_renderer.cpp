/*
 * Draws a frame into an offscreen target in a fixed order: sky, meshes, particles, then interface.
 * `init` needs a current GL context and must succeed before any drawing; `draw` then fills the
 * target, which `present` copies to the window and `read_pixels` copies to memory. Meshes and
 * textures are loaded from disk when first needed and cached by asset pointer until the asset
 * registry's generation changes. Meshes are instanced in runs of equal mesh and texture, while
 * particles and interface share one vertex list, one program and `flush_ui`. Each pass sets the
 * depth and blend state it relies on.
 */
#include "engine/window/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/assets.h"
#include "platform/log.h"
#include "platform/mesh_renderers.h"

namespace pt::engine {
namespace {

using namespace gl;

// Locations 0 to 2 advance per vertex and 3 to 8 per instance, and must match `upload` and
// `draw_meshes`. The model matrix arrives as four columns. The inverse transpose keeps normals
// perpendicular to the surface when the scale differs between axes.
const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_m0;
layout(location = 4) in vec4 a_m1;
layout(location = 5) in vec4 a_m2;
layout(location = 6) in vec4 a_m3;
layout(location = 7) in vec4 a_color;
layout(location = 8) in vec4 a_emission;
uniform mat4 u_view_projection;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_emission;
void main() {
    mat4 model = mat4(a_m0, a_m1, a_m2, a_m3);
    vec4 world = model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = transpose(inverse(mat3(model))) * a_normal;
    v_uv = a_uv;
    v_color = a_color;
    v_emission = a_emission.rgb;
    gl_Position = u_view_projection * world;
})";

// Emission is added after lighting, so it shows in the dark, but fog still covers it. With fog
// from 400 to 1000, a point 700 away is mixed half and half with the fog colour.
const char* kMeshFragment = R"(#version 330 core
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec3 v_emission;
uniform vec3 u_eye;
uniform vec3 u_light_direction;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_fog_color;
uniform vec2 u_fog;  // start and end distance; no fog when end <= start
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
    vec3 n = normalize(v_normal);
    // Lit on the side the camera sees, whichever way the triangle winds.
    if (dot(n, u_eye - v_world) < 0.0) n = -n;
    vec4 base = v_color * texture(u_texture, v_uv);
    float sun = max(dot(n, -u_light_direction), 0.0);
    vec3 c = base.rgb * (u_ambient + u_light_color * sun) + v_emission;
    if (u_fog.y > u_fog.x) {
        float f = clamp((length(v_world - u_eye) - u_fog.x) / (u_fog.y - u_fog.x), 0.0, 1.0);
        c = mix(c, u_fog_color, f);
    }
    o_color = vec4(c, base.a);
})";

// Vertex numbers 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3): one triangle that covers the whole
// screen without a vertex buffer.
const char* kSkyVertex = R"(#version 330 core
out vec2 v_ndc;
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
})";

// Each pixel is turned back into a world direction, which picks either a panorama texel or a
// gradient with noise clouds. The rotation moves the panorama and the clouds but not the sun,
// which uses the unturned direction so that it agrees with the light. The sun's disc fades in
// between about 3.1 and 1.8 degrees from its centre.
const char* kSkyFragment = R"(#version 330 core
in vec2 v_ndc;
uniform mat4 u_inverse;  // clip space to world directions
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_sun_direction;  // toward the sun
uniform float u_rotation;      // radians about the vertical
uniform int u_panorama;
uniform sampler2D u_texture;
out vec4 o_color;
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
void main() {
    vec4 p = u_inverse * vec4(v_ndc, 1.0, 1.0);
    vec3 d = normalize(p.xyz / p.w);
    float c = cos(u_rotation), s = sin(u_rotation);
    vec3 r = vec3(c * d.x - s * d.z, d.y, s * d.x + c * d.z);  // the sky turned
    vec3 sky;
    if (u_panorama == 1) {
        vec2 uv = vec2(atan(r.x, r.z) / 6.2831853 + 0.5, 0.5 - asin(clamp(r.y, -1.0, 1.0)) / 3.1415927);
        sky = texture(u_texture, uv).rgb;
    } else {
        float up = max(d.y, 0.0);
        sky = mix(u_horizon, u_zenith, pow(up, 0.45));
        if (d.y > 0.02) {
            vec2 q = r.xz / (r.y + 0.15) * 1.5;
            float cloud = noise(q) * 0.6 + noise(q * 2.7) * 0.4;
            cloud = smoothstep(0.55, 0.8, cloud) * smoothstep(0.02, 0.3, d.y);
            sky = mix(sky, vec3(1.0), cloud * 0.7);
        }
        if (d.y < 0.0) sky = mix(u_horizon, u_horizon * 0.8, min(-d.y * 4.0, 1.0));
    }
    float sun = max(dot(d, u_sun_direction), 0.0);
    sky += vec3(1.0, 0.9, 0.7) * (smoothstep(0.9985, 0.9995, sun) + pow(sun, 64.0) * 0.25);
    o_color = vec4(sky, 1.0);
})";

// Positions have three components because particles pass world coordinates through this program
// too; only the matrix differs.
const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform mat4 u_projection;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_projection * vec4(a_position, 1.0);
})";

const char* kUiFragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = texture(u_texture, v_uv) * v_color; })";

// GL answers -1 for a name the linked program does not use, and setting a uniform at -1 does
// nothing.
GLint at(GLuint p, const char* name) {
    return GetUniformLocation(p, name);
}

// The first row of the image lands at v = 0, so coordinates counted down from the top, as the
// atlas uses, need no flip. The texture is left bound.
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
    // Repeating lets mesh coordinates outside 0 to 1 tile the picture.
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return t;
}

void copy(float* dst, Color c) {
    dst[0] = c.r;
    dst[1] = c.g;
    dst[2] = c.b;
    dst[3] = c.a;
}

Vec3 rgb(Color c) {
    return Vec3(c.r, c.g, c.b);
}

// The six planes of a view volume, each (normal, distance) with the inside positive.
void frustum(const Mat4& m, Vec4 planes[6]) {
    // glm indexes by column first, so these gather the matrix's rows. A clip-space point is inside
    // when -w <= x <= w, and likewise for y and z, which makes each plane the last row plus or
    // minus another.
    const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
        r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
    // With unit normals the plane equation yields a distance in world units, which `draw_meshes`
    // can compare with a radius.
    for (int i = 0; i < 6; ++i) planes[i] /= glm::length(Vec3(planes[i]));
}

}  // namespace

// The GL context must still be current. GL ignores the name 0 when deleting, so textures cached as
// 0 after a failed load need no special case.
GlRenderer::~GlRenderer() {
    if (!mesh_program_) return;  // never started, or no context to clean up in
    auto drop = [](GpuMesh& m) {
        DeleteVertexArrays(1, &m.vao);
        DeleteBuffers(1, &m.vbo);
        DeleteBuffers(1, &m.ibo);
    };
    for (GpuMesh& m : shapes_) drop(m);
    for (auto& [key, m] : meshes_) drop(m);
    for (auto& [key, t] : textures_) DeleteTextures(1, &t);
    DeleteTextures(1, &atlas_);
    DeleteTextures(1, &white_);
    DeleteTextures(1, &color_);
    DeleteRenderbuffers(1, &depth_);
    DeleteFramebuffers(1, &fbo_);
    DeleteBuffers(1, &instance_vbo_);
    DeleteBuffers(1, &ui_vbo_);
    DeleteVertexArrays(1, &ui_vao_);
    DeleteVertexArrays(1, &sky_vao_);
    DeleteProgram(mesh_program_);
    DeleteProgram(sky_program_);
    DeleteProgram(ui_program_);
}

bool GlRenderer::init(gl::Loader loader, const std::string& content_root, std::string& error) {
    content_root_ = content_root;
    if (!gl::load(loader, error)) return false;
    // Built before every other GL object, because the destructor takes this program as the sign
    // that there is something to delete.
    mesh_program_ = make_program(kMeshVertex, kMeshFragment, error);
    if (!mesh_program_) return false;
    sky_program_ = make_program(kSkyVertex, kSkyFragment, error);
    ui_program_ = make_program(kUiVertex, kUiFragment, error);
    if (!sky_program_ || !ui_program_) return false;
    // Uniform locations are looked up once: a driver finds them by name, which is slow.
    sky_u_.inverse = at(sky_program_, "u_inverse");
    sky_u_.zenith = at(sky_program_, "u_zenith");
    sky_u_.horizon = at(sky_program_, "u_horizon");
    sky_u_.sun_direction = at(sky_program_, "u_sun_direction");
    sky_u_.rotation = at(sky_program_, "u_rotation");
    sky_u_.panorama = at(sky_program_, "u_panorama");
    sky_u_.texture = at(sky_program_, "u_texture");
    mesh_u_.view_projection = at(mesh_program_, "u_view_projection");
    mesh_u_.eye = at(mesh_program_, "u_eye");
    mesh_u_.light_direction = at(mesh_program_, "u_light_direction");
    mesh_u_.light_color = at(mesh_program_, "u_light_color");
    mesh_u_.ambient = at(mesh_program_, "u_ambient");
    mesh_u_.fog_color = at(mesh_program_, "u_fog_color");
    mesh_u_.fog = at(mesh_program_, "u_fog");
    mesh_u_.texture = at(mesh_program_, "u_texture");
    ui_u_.projection = at(ui_program_, "u_projection");
    ui_u_.texture = at(ui_program_, "u_texture");

    GenBuffers(1, &instance_vbo_);
    // `mesh_for` indexes `shapes_` with the same cast, so the Shape values used must stay within 0
    // to 5.
    for (int s = 0; s < 6; ++s) shapes_[s] = upload(make_shape(static_cast<Shape>(s)));

    // The sky has no attributes, yet a core profile refuses to draw without a bound vertex array.
    GenVertexArrays(1, &sky_vao_);
    GenVertexArrays(1, &ui_vao_);
    GenBuffers(1, &ui_vbo_);
    BindVertexArray(ui_vao_);
    BindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    // The layout is nine floats: position at 0, texture coordinates at 3, colour at 5. `ui_vertex`
    // fills the fields in that order, so a change to UiVertex has to be made in both places.
    const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
    EnableVertexAttribArray(0);
    VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    EnableVertexAttribArray(1);
    VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(3 * sizeof(float)));
    EnableVertexAttribArray(2);
    VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(5 * sizeof(float)));
    BindVertexArray(0);

    std::string font_error;
    // A missing font is logged but does not fail `init`; the atlas is uploaded all the same, since
    // plain rectangles and discs need it.
    if (!font_.load(FontAtlas::default_path, font_error))
        log::error("Interface texts are not drawn: " + font_error +
                   " (scripts/bootstrap installs fonts-dejavu-core)");
    atlas_ = make_texture(font_.image());
    Image8 white;
    white.width = white.height = 1;
    // A single white texel reads white at any coordinate, which untextured meshes need; the atlas
    // is white and opaque only in its block.
    white.rgba = {255, 255, 255, 255};
    white_ = make_texture(white);
    return true;
}

GlRenderer::GpuMesh GlRenderer::upload(const MeshData& data) {
    GpuMesh m;
    m.count = static_cast<GLsizei>(data.indices.size());
    m.radius = data.radius;
    GenVertexArrays(1, &m.vao);
    GenBuffers(1, &m.vbo);
    GenBuffers(1, &m.ibo);
    BindVertexArray(m.vao);
    BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
               data.vertices.data(), GL_STATIC_DRAW);
    // The vertex array records the index buffer binding, so this must happen while it is bound,
    // and the buffer must not be unbound before it.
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
    // Divisor 1 steps these once per instance. Their pointers are not set here, because the offset
    // depends on the run being drawn; `draw_meshes` sets them before each draw.
    for (GLuint a = 3; a <= 8; ++a) {
        EnableVertexAttribArray(a);
        VertexAttribDivisor(a, 1);
    }
    BindVertexArray(0);
    return m;
}

// `insert` reports true only for a new key, so a broken file is logged once rather than every
// frame.
void GlRenderer::error_once(const std::string& key, const std::string& message) {
    if (reported_.insert(key).second) log::error(message);
}

void GlRenderer::forget_assets_if_reloaded() {
    const std::uint64_t generation = asset_registry().generation();
    // `draw` makes this check before any cache lookup. Otherwise a new asset at a freed asset's
    // address could be given the old mesh or texture.
    if (generation == asset_generation_) return;
    // The asset lists were read again: every pointer kept as a key may name a freed asset.
    for (auto& [key, m] : meshes_) {
        DeleteVertexArrays(1, &m.vao);
        DeleteBuffers(1, &m.vbo);
        DeleteBuffers(1, &m.ibo);
    }
    meshes_.clear();
    for (auto& [key, t] : textures_) DeleteTextures(1, &t);
    textures_.clear();
    asset_generation_ = generation;
}

// Returns null when there is nothing to draw. The pointer is kept in `sorted_` while later calls
// still insert into `meshes_`, so that map must keep its elements in place, as std::unordered_map
// does.
const GlRenderer::GpuMesh* GlRenderer::mesh_for(const MeshInstance& m) {
    if (!m.mesh) return &shapes_[static_cast<int>(m.shape)];
    auto it = meshes_.find(m.mesh);
    if (it == meshes_.end()) {
        const std::string path = content_root_ + "/assets/meshes/" + m.mesh->name() + ".obj";
        MeshData data;
        std::string error;
        GpuMesh gpu;
        if (read_obj(path, data, error))
            gpu = upload(data);
        else
            error_once(path, error + " (mesh \"" + m.mesh->name() + "\" of " +
                                 m.renderer->game_object().path() + "); it is not drawn");
        // A failed read is cached too, as an empty mesh with count 0, so the disk is not tried
        // again each frame.
        it = meshes_.emplace(m.mesh, gpu).first;
    }
    return it->second.count > 0 ? &it->second : nullptr;
}

// A null asset means the atlas, while 0 means the picture could not be read. Failures are cached
// as 0, and both callers replace it with something white.
GLuint GlRenderer::texture_for(const Asset* asset) {
    if (!asset) return atlas_;
    auto it = textures_.find(asset);
    if (it != textures_.end()) return it->second;
    const std::string path = content_root_ + "/assets/images/" + asset->name() + ".png";
    Image8 image;
    std::string error;
    GLuint t = 0;
    if (read_png(path, image, error))
        t = make_texture(image);
    else
        error_once(path, error + " (image \"" + asset->name() + "\"); drawn plain");
    textures_.emplace(asset, t);
    return t;
}

// Tries the texture set as "_MainTex", then the one named by the material, then plain white. The
// result is never 0, so it can be bound directly.
GLuint GlRenderer::material_texture(const Material* m) {
    if (!m) return white_;
    const Texture* t = m->get_texture("_MainTex");
    if (!t && !m->texture.empty()) t = find_asset<Texture>(m->texture);
    const GLuint id = t ? texture_for(t) : white_;
    return id ? id : white_;
}

void GlRenderer::ensure_target(int width, int height) {
    // The target is rebuilt only when the size changes; otherwise the existing storage is reused.
    if (fbo_ && width == target_w_ && height == target_h_) return;
    if (fbo_) {
        DeleteTextures(1, &color_);
        DeleteRenderbuffers(1, &depth_);
        DeleteFramebuffers(1, &fbo_);
    }
    target_w_ = width;
    target_h_ = height;
    GenFramebuffers(1, &fbo_);
    BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    GenTextures(1, &color_);
    BindTexture(GL_TEXTURE_2D, color_);
    TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, which this texture lacks, so without this line
    // it would be incomplete and sample as black.
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    GenRenderbuffers(1, &depth_);
    BindRenderbuffer(GL_RENDERBUFFER, depth_);
    RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
}

void GlRenderer::draw(const SceneView& scene, const UiFrame& ui, int width, int height) {
    // An empty window, such as a minimised one, leaves the previous target and statistics as they
    // were.
    if (width <= 0 || height <= 0) return;
    stats_ = {};
    forget_assets_if_reloaded();
    ensure_target(width, height);
    BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    Viewport(0, 0, width, height);
    // GL's clear obeys the depth mask, so with writes off the old depths would survive into this
    // frame.
    DepthMask(GL_TRUE);
    ClearColor(0, 0, 0, 1);
    Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // All three programs have their sampler set to unit 0, and the textures are bound without
    // selecting a unit again.
    ActiveTexture(GL_TEXTURE0);

    draw_sky(scene, static_cast<float>(width) / static_cast<float>(height));
    if (scene.camera) {
        draw_meshes(scene);
        draw_particles(scene);
    }
    draw_ui(ui, width, height);
}

void GlRenderer::draw_sky(const SceneView& scene, float aspect) {
    Mat4 view = scene.view, projection = scene.projection;
    if (!scene.camera) {
        view = glm::scale(Mat4(1), Vec3(1, 1, -1));  // looking north, level
        projection = glm::perspective(glm::radians(60.0f), aspect, 0.3f, 1000.0f);
    }
    // With the camera's position removed, the inverse yields directions, so the sky stays equally
    // far away wherever the camera moves.
    view[3] = Vec4(0, 0, 0, 1);  // directions only
    const Mat4 inverse = glm::inverse(projection * view);
    Color zenith{0.32f, 0.56f, 0.92f, 1};
    GLuint panorama = 0;
    if (scene.sky) {
        const Color c = scene.sky->color;
        zenith = Color{zenith.r * c.r, zenith.g * c.g, zenith.b * c.b, 1};
        const GLuint t = material_texture(scene.sky);
        // `material_texture` answers white when there is no picture or it failed to load; then the
        // gradient is kept, tinted by the material's colour.
        if (t != white_) panorama = t;
    }
    // Neither testing nor writing depth leaves the cleared far depth in place, so everything drawn
    // later lands in front of the sky.
    Disable(GL_DEPTH_TEST);
    DepthMask(GL_FALSE);
    Disable(GL_BLEND);
    UseProgram(sky_program_);
    UniformMatrix4fv(sky_u_.inverse, 1, GL_FALSE, glm::value_ptr(inverse));
    Uniform3f(sky_u_.zenith, zenith.r, zenith.g, zenith.b);
    const Color h = scene.fog_color;
    Uniform3f(sky_u_.horizon, h.r, h.g, h.b);
    // The light direction points the way light travels, so the sun lies the opposite way.
    const Vec3 sun = -scene.light_direction;
    Uniform3f(sky_u_.sun_direction, sun.x, sun.y, sun.z);
    Uniform1f(sky_u_.rotation, glm::radians(scene.sky_rotation));
    Uniform1i(sky_u_.panorama, panorama ? 1 : 0);
    Uniform1i(sky_u_.texture, 0);
    // The shader declares its sampler in both modes, so a valid texture is bound even when the
    // gradient is drawn.
    BindTexture(GL_TEXTURE_2D, panorama ? panorama : atlas_);
    BindVertexArray(sky_vao_);
    DrawArrays(GL_TRIANGLES, 0, 3);
}

void GlRenderer::draw_meshes(const SceneView& scene) {
    const Mat4 view_projection = scene.projection * scene.view;
    Vec4 planes[6];
    frustum(view_projection, planes);

    sorted_.clear();
    for (std::size_t i = 0; i < scene.meshes.size(); ++i) {
        const MeshInstance& m = scene.meshes[i];
        // This comes before culling because the radius is known only after loading, so meshes out
        // of view are read from disk too.
        const GpuMesh* gpu = mesh_for(m);
        if (!gpu) continue;
        // The bounding sphere sits at the model's origin, and its radius grows with the longest
        // axis: radius 0.5 under scale (1, 3, 2) gives 1.5.
        const Vec3 centre(m.model[3]);
        const float scale = std::max({glm::length(Vec3(m.model[0])), glm::length(Vec3(m.model[1])),
                                      glm::length(Vec3(m.model[2]))});
        const float r = gpu->radius * scale;
        bool inside = true;
        // A sphere is dropped only when wholly behind one plane: with r = 1.5, a distance of -2 is
        // culled and -1 is kept. Some spheres near the volume's corners pass although they are not
        // visible.
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), centre) + p.w < -r) {
                inside = false;
                break;
            }
        if (!inside) continue;
        sorted_.push_back(
            {gpu, material_texture(m.material), m.color.a < 0.999f, static_cast<std::uint32_t>(i)});
    }
    // Opaque first, then transparent; within each, one run per mesh and texture.
    std::sort(sorted_.begin(), sorted_.end(), [](const Sorted& a, const Sorted& b) {
        // Pointer and texture order mean nothing in themselves; they only bring equal entries
        // together. The index breaks ties, so equal meshes keep their scene order.
        if (a.transparent != b.transparent) return !a.transparent;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.texture != b.texture) return a.texture < b.texture;
        return a.index < b.index;
    });
    // Instances are written in sorted order, so each run is one unbroken stretch of the buffer.
    instances_.resize(sorted_.size());
    for (std::size_t i = 0; i < sorted_.size(); ++i) {
        const MeshInstance& m = scene.meshes[sorted_[i].index];
        std::memcpy(instances_[i].model, glm::value_ptr(m.model), sizeof instances_[i].model);
        copy(instances_[i].color, m.color);
        copy(instances_[i].emission, m.emission);
    }
    if (instances_.empty()) return;
    BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    const std::size_t bytes = instances_.size() * sizeof(Instance);
    // Capacity is in bytes and grows by half again: 1000 bytes reserve 1500, so a later frame of
    // 1400 needs no new storage.
    if (bytes > instance_capacity_) {
        instance_capacity_ = bytes * 3 / 2;
        BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instance_capacity_), nullptr,
                   GL_STREAM_DRAW);
    }
    BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());

    Enable(GL_DEPTH_TEST);
    DepthFunc(GL_LESS);
    // The sky pass switched depth writes off, and opaque meshes need them to hide one another.
    DepthMask(GL_TRUE);
    Disable(GL_BLEND);
    UseProgram(mesh_program_);
    UniformMatrix4fv(mesh_u_.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
    Uniform3f(mesh_u_.eye, scene.eye.x, scene.eye.y, scene.eye.z);
    const Vec3 l = scene.light_direction, lc = rgb(scene.light_color), a = rgb(scene.ambient),
               f = rgb(scene.fog_color);
    Uniform3f(mesh_u_.light_direction, l.x, l.y, l.z);
    Uniform3f(mesh_u_.light_color, lc.x, lc.y, lc.z);
    Uniform3f(mesh_u_.ambient, a.x, a.y, a.z);
    Uniform3f(mesh_u_.fog_color, f.x, f.y, f.z);
    // Fog starts at 40% of the far distance and is complete at it. Equal values switch it off,
    // since the shader requires the end to exceed the start.
    if (scene.fog)
        Uniform2f(mesh_u_.fog, scene.far_clip * 0.4f, scene.far_clip);
    else
        Uniform2f(mesh_u_.fog, 0, 0);
    Uniform1i(mesh_u_.texture, 0);

    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    // Each pass takes one run of equal mesh, texture and transparency: for meshes A, A, B the
    // first run covers entries 0 and 1, and the next starts at 2.
    for (std::size_t start = 0; start < sorted_.size();) {
        std::size_t end = start + 1;
        while (end < sorted_.size() && sorted_[end].mesh == sorted_[start].mesh &&
               sorted_[end].texture == sorted_[start].texture &&
               sorted_[end].transparent == sorted_[start].transparent)
            ++end;
        const Sorted& s = sorted_[start];
        // Transparent runs come last in the sort, so blending never has to be switched back for an
        // opaque run. They test depth without writing it, so they do not cut holes in each other.
        if (s.transparent) {
            Enable(GL_BLEND);
            BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            DepthMask(GL_FALSE);
        }
        BindVertexArray(s.mesh->vao);
        BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
        // OpenGL 3.3 has no draw call that takes a first instance, so the attribute pointers are
        // moved instead: a run starting at entry 10 begins ten instances into the buffer.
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
        ++stats_.mesh_batches;
        stats_.meshes_drawn += static_cast<int>(end - start);
        start = end;
    }
    // Restores depth writes, which a transparent run may have turned off.
    DepthMask(GL_TRUE);
    BindVertexArray(0);
}

void GlRenderer::ui_vertex(float x, float y, float z, Vec2 uv, Color c, GLuint texture) {
    // A new run begins only when the texture changes, so drawing order is kept: vertices using A,
    // A, B, A make three runs, not two.
    if (ui_runs_.empty() || ui_runs_.back().texture != texture)
        ui_runs_.push_back({texture, static_cast<GLint>(ui_vertices_.size()), 0});
    ui_vertices_.push_back({x, y, z, uv.x, uv.y, c.r, c.g, c.b, c.a});
    ++ui_runs_.back().count;
}

// Two triangles with the shared corners repeated, because `flush_ui` draws without an index
// buffer.
void GlRenderer::ui_quad(const Rect& r, Vec2 uv0, Vec2 uv1, Color c, GLuint texture) {
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    ui_vertex(x0, y0, 0, uv0, c, texture);
    ui_vertex(x1, y0, 0, {uv1.x, uv0.y}, c, texture);
    ui_vertex(x1, y1, 0, uv1, c, texture);
    ui_vertex(x0, y0, 0, uv0, c, texture);
    ui_vertex(x1, y1, 0, uv1, c, texture);
    ui_vertex(x0, y1, 0, {uv0.x, uv1.y}, c, texture);
}

void GlRenderer::ui_image(const UiItem& item) {
    GLuint texture = item.sprite ? texture_for(item.sprite) : 0;
    Vec2 uv0(0, 0), uv1(1, 1);
    // No sprite, or one that failed to load, becomes a plain coloured rectangle: both corners
    // point at the same white texel, and the cropping arithmetic below leaves them there.
    if (!texture) {
        texture = atlas_;
        uv0 = uv1 = font_.white_uv();
    }
    const float fill = std::clamp(item.fill, 0.0f, 1.0f);
    if (fill <= 0) return;
    Rect r = item.rect;
    if (fill >= 1) {
        ui_quad(r, uv0, uv1, item.color, texture);
        return;
    }
    if (item.fill_method == FillMethod::horizontal) {
        // Width and texture range shrink together, so the picture is cut off rather than squeezed:
        // 200 pixels at 0.25 show the left quarter in 50.
        r.w *= fill;
        ui_quad(r, uv0, {uv0.x + (uv1.x - uv0.x) * fill, uv1.y}, item.color, texture);
        return;
    }
    if (item.fill_method == FillMethod::vertical) {
        // Fills from the bottom up: a height of 100 at 0.25 moves the top down by 75 and keeps 25.
        r.y += r.h * (1 - fill);
        r.h *= fill;
        ui_quad(r, {uv0.x, uv0.y + (uv1.y - uv0.y) * (1 - fill)}, uv1, item.color, texture);
        return;
    }
    // Radial: a fan from the centre, clockwise from twelve o'clock, through every corner the
    // sweep passes, so the filled part is exact.
    const Vec2 centre(r.x + r.w / 2, r.y + r.h / 2);
    const float hw = r.w / 2, hh = r.h / 2;
    // The angle from twelve o'clock to the top right corner, 45 degrees for a square. The stops
    // are then 0, 45, 135, 225, 315 and 360 degrees, so no triangle spans a corner and cuts it
    // off.
    const float corner = std::atan2(hw, hh);
    constexpr float tau = 6.28318530718f;
    const float stops[6] = {0, corner, tau / 2 - corner, tau / 2 + corner, tau - corner, tau};
    const float end = fill * tau;
    auto edge = [&](float a) {
        const Vec2 d(std::sin(a), -std::cos(a));
        // Follows the direction until it meets the nearer of the side and the top or bottom edge.
        // The huge fallback keeps a nearly axis-aligned direction from dividing by zero: at angle
        // 0 the half height decides.
        const float t = std::min(std::abs(d.x) > 1e-6f ? hw / std::abs(d.x) : 1e30f,
                                 std::abs(d.y) > 1e-6f ? hh / std::abs(d.y) : 1e30f);
        return centre + d * t;
    };
    auto uv_of = [&](Vec2 p) {
        const Vec2 f((p.x - r.x) / r.w, (p.y - r.y) / r.h);
        return uv0 + (uv1 - uv0) * f;
    };
    float from = 0;
    // A square at fill 0.25 ends at 90 degrees and gets two triangles, 0 to 45 and 45 to 90.
    for (int i = 1; i < 6 && from < end; ++i) {
        const float to = std::min(stops[i], end);
        if (to <= from) continue;
        const Vec2 a = edge(from), b = edge(to);
        ui_vertex(centre.x, centre.y, 0, uv_of(centre), item.color, texture);
        ui_vertex(a.x, a.y, 0, uv_of(a), item.color, texture);
        ui_vertex(b.x, b.y, 0, uv_of(b), item.color, texture);
        from = to;
    }
}

void GlRenderer::draw_particles(const SceneView& scene) {
    if (scene.particles.empty()) return;
    // The interface's vertex list is borrowed here, so it has to be flushed before `draw_ui`
    // clears it.
    ui_vertices_.clear();
    ui_runs_.clear();
    // Camera-facing: the quad spans the camera's right and up axes.
    const Vec3 right(scene.view[0][0], scene.view[1][0], scene.view[2][0]);
    // The rows of the view's rotation are the camera's axes in world space, hence the fixed second
    // index.
    const Vec3 up(scene.view[0][1], scene.view[1][1], scene.view[2][1]);
    const Vec2 uv0 = font_.disc_uv0(), uv1 = font_.disc_uv1();
    for (const ParticleQuad& p : scene.particles) {
        // `size` is half an edge: 0.5 makes a quad one unit wide.
        const Vec3 a = p.position + (-right - up) * p.size, b = p.position + (right - up) * p.size,
                   c = p.position + (right + up) * p.size, d = p.position + (-right + up) * p.size;
        ui_vertex(a.x, a.y, a.z, uv0, p.color, atlas_);
        ui_vertex(b.x, b.y, b.z, {uv1.x, uv0.y}, p.color, atlas_);
        ui_vertex(c.x, c.y, c.z, uv1, p.color, atlas_);
        ui_vertex(a.x, a.y, a.z, uv0, p.color, atlas_);
        ui_vertex(c.x, c.y, c.z, uv1, p.color, atlas_);
        ui_vertex(d.x, d.y, d.z, {uv0.x, uv1.y}, p.color, atlas_);
    }
    // Meshes hide particles, but with depth writes off particles do not hide each other. Adding
    // colours gives the same sum in any order, so they need no sorting.
    Enable(GL_DEPTH_TEST);
    DepthMask(GL_FALSE);
    Enable(GL_BLEND);
    BlendFunc(GL_SRC_ALPHA, GL_ONE);  // glows add up
    const Mat4 view_projection = scene.projection * scene.view;
    flush_ui(glm::value_ptr(view_projection));
    DepthMask(GL_TRUE);
}

void GlRenderer::draw_ui(const UiFrame& ui, int width, int height) {
    ui_vertices_.clear();
    ui_runs_.clear();
    // Items are drawn in list order with no depth test, so later ones cover earlier ones.
    for (const UiItem& item : ui.items) {
        if (item.color.a <= 0) continue;
        switch (item.kind) {
            case UiItem::Kind::rect:
                ui_image(item);
                break;
            case UiItem::Kind::disc:
                ui_quad(item.rect, font_.disc_uv0(), font_.disc_uv1(), item.color, atlas_);
                break;
            case UiItem::Kind::text:
                glyphs_.clear();
                font_.layout(item.text, item.rect, item.font_px, item.alignment, glyphs_);
                for (const GlyphQuad& g : glyphs_)
                    ui_quad({g.p0.x, g.p0.y, g.p1.x - g.p0.x, g.p1.y - g.p0.y}, g.uv0, g.uv1,
                            item.color, atlas_);
                break;
        }
    }
    Disable(GL_DEPTH_TEST);
    DepthMask(GL_FALSE);
    Enable(GL_BLEND);
    BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Passing the height as bottom and 0 as top makes units window pixels with y down, matching
    // the item rectangles and the glyph quads.
    const Mat4 projection =
        glm::ortho(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, -1.0f, 1.0f);
    flush_ui(glm::value_ptr(projection));
    DepthMask(GL_TRUE);
}

// Draws the collected runs with whatever depth and blend state the caller has set; `projection` is
// 16 floats, column by column. The vertex list is not cleared here, so each user clears it before
// filling it.
void GlRenderer::flush_ui(const float* projection) {
    if (ui_vertices_.empty()) return;
    BindVertexArray(ui_vao_);
    BindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    const std::size_t bytes = ui_vertices_.size() * sizeof(UiVertex);
    if (bytes > ui_capacity_) {
        ui_capacity_ = bytes * 3 / 2;
        BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui_capacity_), nullptr, GL_STREAM_DRAW);
    }
    BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), ui_vertices_.data());
    UseProgram(ui_program_);
    UniformMatrix4fv(ui_u_.projection, 1, GL_FALSE, projection);
    Uniform1i(ui_u_.texture, 0);
    for (const UiRun& run : ui_runs_) {
        BindTexture(GL_TEXTURE_2D, run.texture);
        DrawArrays(GL_TRIANGLES, run.first, run.count);
        ++stats_.ui_draws;
    }
    BindVertexArray(0);
}

// Does nothing before the first `draw`. If the window's size differs from the target's, the
// picture is stretched to fit. The window's framebuffer is left bound.
void GlRenderer::present(int width, int height) {
    if (!fbo_) return;
    BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    BlitFramebuffer(0, 0, target_w_, target_h_, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
    BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Before the first `draw` there is no target to read, and the zeroed image is returned.
void GlRenderer::read_pixels(Image8& out) {
    out.width = target_w_;
    out.height = target_h_;
    out.rgba.assign(static_cast<std::size_t>(target_w_) * static_cast<std::size_t>(target_h_) * 4,
                    0);
    if (!fbo_) return;
    BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    PixelStorei(GL_PACK_ALIGNMENT, 1);
    ReadPixels(0, 0, target_w_, target_h_, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    // GL counts rows from the bottom.
    const std::size_t row = static_cast<std::size_t>(target_w_) * 4;
    std::vector<std::uint8_t> swap(row);
    // Rows are swapped in pairs up to the middle: with a height of 5, rows 0 and 4 and rows 1 and
    // 3 trade places and row 2 stays.
    for (int y = 0; y < target_h_ / 2; ++y) {
        std::uint8_t* a = out.rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = out.rgba.data() + static_cast<std::size_t>(target_h_ - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    // Blending also changes the target's alpha, so it is set to opaque to keep the saved picture
    // from showing through.
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
}

}  // namespace pt::engine
