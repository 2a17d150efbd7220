// The GLSL of every program the window draws with, written once for both GLs it meets: OpenGL
// 3.3 core on the desktop and OpenGL ES 3.0 (WebGL 2) in the browser. The sources carry no
// #version line: gl::make_program puts the one the context speaks in front, with default
// precisions for ES. So they keep to what both languages share: `in`/`out`, explicit attribute
// locations in vertex shaders, one fragment output, float literals written with a point.
#pragma once

namespace pt::engine::shaders {

// Meshes, instanced: per-vertex position, normal and uv at locations 0-2; per-instance model
// matrix columns at 3-6, colour at 7 and emission at 8 (its alpha: how much rim light it
// takes). Lit by one sun whose shadow map filters its edges, a hemisphere ambient, a rim light
// for characters, and fog tied to the far clip. Variants by define: SKINNED adds bone indices
// and weights at 9 and 10 and the bones' matrices (u_bones, at most 32); SHADOW_CASTER only
// writes depth, seen from the sun.
extern const char* const mesh_vertex;
extern const char* const mesh_fragment;

// The sky behind everything: one triangle over the screen, a gradient with clouds or a
// panorama texture, and the sun.
extern const char* const sky_vertex;
extern const char* const sky_fragment;

// Textured, coloured triangles: the game's interface and particles, and the inspector's
// overlay. Position at location 0 (two components give z = 0), uv at 1, colour at 2.
extern const char* const interface_vertex;
extern const char* const interface_fragment;

}  // namespace pt::engine::shaders
