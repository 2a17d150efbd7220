/*
 * Holds the GLSL of three vertex and fragment pairs as string constants, compiled by the passes
 * that use them. The mesh pair is shared by the mesh and shadow passes, which choose a variant by
 * defines, so a caster is placed and bent exactly as the visible mesh is. Attribute locations and
 * uniform names are a contract with the C++ side: a renamed uniform is no longer found by its
 * lookup, and no error is raised.
 */
#include "engine/window/gl_shaders.h"

namespace pt::engine::shaders {

// Skinning blends four bone matrices by weight and applies them before the instance's model
// matrix, so bones work in the mesh's own space. The weights are used as given and should sum to
// 1. Normals take the inverse transpose because a plain product tilts them under uneven scale:
// with x scaled by 2, a normal (1, 1, 0) becomes (0.5, 1, 0), still square to the stretched
// surface. Its length is restored in the fragment shader.
const char* const mesh_vertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_m0;
layout(location = 4) in vec4 a_m1;
layout(location = 5) in vec4 a_m2;
layout(location = 6) in vec4 a_m3;
layout(location = 7) in vec4 a_color;
layout(location = 8) in vec4 a_emission;  // a: how much rim light it takes (characters)
#ifdef SKINNED
layout(location = 9) in vec4 a_joints;
layout(location = 10) in vec4 a_weights;
uniform mat4 u_bones[32];
#endif
uniform mat4 u_view_projection;  // the camera's; the sun's for a shadow caster
#ifndef SHADOW_CASTER
uniform mat4 u_light_view_projection;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_emission;
out vec4 v_light;
#endif
void main() {
    mat4 model = mat4(a_m0, a_m1, a_m2, a_m3);
#ifdef SKINNED
    model = model * (u_bones[int(a_joints.x)] * a_weights.x + u_bones[int(a_joints.y)] * a_weights.y +
                     u_bones[int(a_joints.z)] * a_weights.z + u_bones[int(a_joints.w)] * a_weights.w);
#endif
    vec4 world = model * vec4(a_position, 1.0);
#ifndef SHADOW_CASTER
    v_world = world.xyz;
    v_normal = transpose(inverse(mat3(model))) * a_normal;
    v_uv = a_uv;
    v_color = a_color;
    v_emission = a_emission;
    v_light = u_light_view_projection * world;
#endif
    gl_Position = u_view_projection * world;
})";

// The shadow bias grows as a surface turns edge-on to the sun: with 0.0015 it is 0.0015 facing the
// sun and 0.0075 at a grazing angle. The four lookups are averaged by the 0.25, and shadows reach
// full strength one twelfth of the map in from its edge. Faces turned from the sun skip the
// lookups, having no sunlight to lose. Fog goes on last, over emission and rim light too: from 40
// to 100, a point 70 away is half fog colour. Alpha is left alone by both light and fog.
const char* const mesh_fragment = R"(
#ifdef SHADOW_CASTER
void main() {}
#else
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_emission;
in vec4 v_light;
uniform vec3 u_eye;
uniform vec3 u_light_direction;
uniform vec3 u_light_color;
uniform vec3 u_sky_ambient;
uniform vec3 u_ground_ambient;
uniform vec3 u_rim;
uniform vec3 u_fog_color;
uniform vec2 u_fog;  // start and end distance; no fog when end <= start
uniform sampler2D u_texture;
uniform highp sampler2DShadow u_shadow;
uniform vec3 u_shadow_params;  // on (1) or off (0), one texel of the map, the depth bias
out vec4 o_color;
// How much of the sun reaches this point: four filtered looks into the shadow map round it, so
// edges are soft; full light outside the square the map covers, fading in toward its edge.
float sunlit(vec3 n) {
    if (u_shadow_params.x < 0.5) return 1.0;
    vec3 p = v_light.xyz / v_light.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float slope = 1.0 - max(dot(n, -u_light_direction), 0.0);
    float depth = p.z - u_shadow_params.z * (1.0 + 4.0 * slope);
    float t = u_shadow_params.y;
    float lit = texture(u_shadow, vec3(p.xy + vec2(-0.5, -1.5) * t, depth)) +
                texture(u_shadow, vec3(p.xy + vec2(1.5, -0.5) * t, depth)) +
                texture(u_shadow, vec3(p.xy + vec2(0.5, 1.5) * t, depth)) +
                texture(u_shadow, vec3(p.xy + vec2(-1.5, 0.5) * t, depth));
    vec2 edge = min(p.xy, 1.0 - p.xy);
    return mix(1.0, lit * 0.25, clamp(min(edge.x, edge.y) * 12.0, 0.0, 1.0));
}
void main() {
    vec3 n = normalize(v_normal);
    vec3 to_eye = u_eye - v_world;
    // Lit on the side the camera sees, whichever way the triangle winds.
    if (dot(n, to_eye) < 0.0) n = -n;
    vec4 base = v_color * texture(u_texture, v_uv);
    float sun = max(dot(n, -u_light_direction), 0.0);
    if (sun > 0.0) sun *= sunlit(n);
    vec3 ambient = mix(u_ground_ambient, u_sky_ambient, n.y * 0.5 + 0.5);
    vec3 c = base.rgb * (ambient + u_light_color * sun) + v_emission.rgb;
    if (v_emission.a > 0.0) {
        // A character's outline catches the light, and its body a little of it.
        float rim = 1.0 - max(dot(n, normalize(to_eye)), 0.0);
        c += u_rim * v_emission.a * (pow(rim, 3.0) * 1.2 + base.rgb * 0.4);
    }
    if (u_fog.y > u_fog.x) {
        float f = clamp((length(v_world - u_eye) - u_fog.x) / (u_fog.y - u_fog.x), 0.0, 1.0);
        c = mix(c, u_fog_color, f);
    }
    o_color = vec4(c, base.a);
}
#endif
)";

// Vertex ids 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3), one triangle that covers
// the whole screen without a vertex buffer. A depth of 1 puts it on the far plane.
const char* const sky_vertex = R"(
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 1.0, 1.0);
})";

// Each pixel's clip position is turned back into a world direction. Only the panorama and the
// clouds use the rotated direction r; the gradient and the sun use d, so turning the sky does not
// move the sun away from the scene's light. In the panorama, +z lands at u = 0.5 and straight up
// at v = 0. Clouds begin just above the horizon, at height 0.02, and are faded in by 0.3, which
// hides the stretching of their flat pattern there. Below the horizon the colour darkens to 80% by
// a height of -0.25.
const char* const sky_fragment = R"(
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
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x),
               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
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

// The projection alone places the vertices, so positions must already be in the space it expects;
// there is no model matrix.
const char* const interface_vertex = R"(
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

// Texture and vertex colour multiply, alpha included: 0.5 times 0.5 gives 0.25. A white texel
// therefore shows the plain vertex colour.
const char* const interface_fragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = texture(u_texture, v_uv) * v_color; })";

}  // namespace pt::engine::shaders
