/*
 * Fills the screen with sky by casting each pixel's direction through the inverse of the camera's
 * matrices. draw() picks the gradient or a panorama, sets the uniforms and draws one triangle with
 * no vertex data. It expects texture unit 0 to be active, and leaves depth testing and depth
 * writes off for the next pass to set.
 */
#include "engine/window/gl_sky.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/window/gl_shaders.h"
#include "platform/mesh_renderers.h"

namespace pt::engine {

using namespace gl;

SkyPass::~SkyPass() {
    // The vertex array is made only after the program succeeds, so one test covers both.
    if (!program_) return;
    DeleteVertexArrays(1, &vao_);
    DeleteProgram(program_);
}

bool SkyPass::init(std::string& error) {
    program_ = make_program(shaders::sky_vertex, shaders::sky_fragment, error);
    if (!program_) return false;
    // Uniform locations are looked up once: a driver finds them by name, which is slow.
    u_.inverse = GetUniformLocation(program_, "u_inverse");
    u_.zenith = GetUniformLocation(program_, "u_zenith");
    u_.horizon = GetUniformLocation(program_, "u_horizon");
    u_.sun_direction = GetUniformLocation(program_, "u_sun_direction");
    u_.rotation = GetUniformLocation(program_, "u_rotation");
    u_.panorama = GetUniformLocation(program_, "u_panorama");
    u_.texture = GetUniformLocation(program_, "u_texture");
    GenVertexArrays(1, &vao_);  // the triangle comes from the vertex ids alone
    return true;
}

void SkyPass::draw(const SceneView& scene, float aspect, GpuAssets& assets) {
    Mat4 view = scene.view, projection = scene.projection;
    if (!scene.camera) {
        // GL's view space looks down -z; flipping z makes world +z the forward direction.
        view = glm::scale(Mat4(1), Vec3(1, 1, -1));  // looking north, level
        projection = glm::perspective(glm::radians(60.0f), aspect, 0.3f, 1000.0f);
    }
    // Clearing the translation keeps the sky at the same distance wherever the camera moves.
    view[3] = Vec4(0, 0, 0, 1);  // directions only
    const Mat4 inverse = glm::inverse(projection * view);
    Color zenith{0.32f, 0.56f, 0.92f, 1};
    GLuint panorama = 0;
    if (scene.sky) {
        const Color c = scene.sky->color;
        zenith = Color{zenith.r * c.r, zenith.g * c.g, zenith.b * c.b, 1};
        const GLuint t = assets.material_texture(scene.sky);
        // The white texture counts as no panorama, so a material that yields it only tints the
        // gradient.
        if (t != assets.white()) panorama = t;
    }
    Disable(GL_DEPTH_TEST);
    DepthMask(GL_FALSE);
    Disable(GL_BLEND);
    UseProgram(program_);
    UniformMatrix4fv(u_.inverse, 1, GL_FALSE, glm::value_ptr(inverse));
    Uniform3f(u_.zenith, zenith.r, zenith.g, zenith.b);
    const Color h = scene.fog_color;
    Uniform3f(u_.horizon, h.r, h.g, h.b);
    // The scene's direction runs from the sun to the ground, while the shader wants the way toward
    // the sun.
    const Vec3 sun = -scene.light_direction;
    Uniform3f(u_.sun_direction, sun.x, sun.y, sun.z);
    Uniform1f(u_.rotation, glm::radians(scene.sky_rotation));
    Uniform1i(u_.panorama, panorama ? 1 : 0);
    Uniform1i(u_.texture, 0);
    // The atlas is only there to keep a texture bound to the sampler; the gradient branch does not
    // read it.
    BindTexture(GL_TEXTURE_2D, panorama ? panorama : assets.atlas());
    // A core profile refuses to draw without a bound vertex array, even when it holds no
    // attributes.
    BindVertexArray(vao_);
    DrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace pt::engine
