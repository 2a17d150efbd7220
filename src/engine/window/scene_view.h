// The 3D part of a frame as plain data, read from the scene: the camera drawn, the sun, the
// sky and fog, every live renderer and particle, and the marker HUD's markers. The GL renderer
// draws it; nothing here touches GL or changes the scene.
#pragma once

#include <vector>

#include "engine/screen_state.h"
#include "engine/window/ui_layout.h"
#include "platform/math.h"
#include "platform/render.h"

namespace pt::engine {

struct MeshInstance {
    Mat4 model;
    Color color;     // the renderer's colour times the material's
    Color emission;  // black unless the material's "_EMISSION" keyword is on
    const Material* material;
    Shape shape;
    const Mesh* mesh;  // when set, drawn instead of the shape
    const Renderer* renderer;
    const std::vector<Mat4>* pose;  // a skinned renderer's; nullptr for a still one
};

struct ParticleQuad {
    Vec3 position;
    float size;
    Color color;
};

struct SceneView {
    const Camera* camera = nullptr;  // none: only the sky and the interface are drawn
    Mat4 view{1}, projection{1};
    Vec3 eye{0};
    float near_clip = 0.3f, far_clip = 1000;
    Vec3 light_direction{0};  // the way the light travels, normalised
    Color light_color;
    // Hemisphere ambient: what a surface facing up gets, and one facing down; sides between.
    Color ambient, ground_ambient;
    // The rim of light round characters (skinned meshes), strongest when the sun is weak, so
    // that at night the dog keeps its outline and is never a black silhouette.
    Color rim;
    // The sun's shadow map: what it covers, as a view-projection from the light, and its size
    // in texels; no shadows at size 0.
    Mat4 light_view_projection{1};
    int shadow_size = 0;
    bool fog = true;
    Color fog_color;
    const Material* sky = nullptr;
    float sky_rotation = 0;  // degrees about the vertical
    std::vector<MeshInstance> meshes;
    std::vector<ParticleQuad> particles;
};

// The camera drawn: the enabled camera on an active object with the highest depth; among
// equals the main camera, then the first in scene order. nullptr when there is none.
const Camera* drawn_camera(const World& world);

// Fills `out` (cleared first) for a window of this size.
void gather_scene(const World& world, Vec2 window, SceneView& out);

// The shadow map's view from the sun: a square `radius` units round a point ahead of the eye,
// seen along the light's direction, its centre moved in whole texels of a map `size` texels
// across so that shadow edges hold still while the camera moves.
Mat4 shadow_view_projection(Vec3 eye, Vec3 forward, Vec3 light_direction, float radius, int size);

// Puts the markers of the live marker HUD under the interface laid out in `out` (call it after
// layout_ui): a disc where each marked object appears through the HUD's player camera (or the
// drawn one), with its distance from the HUD's player along the ground beneath. A target out
// of view or behind the camera is held on the window's edge on the side it is on, with an
// arrow toward it (straight behind: at the bottom's centre, pointing down). A marker is moved
// off the elements the HUD keeps clear (the task banner), pointing back at its target.
void layout_markers(const World& world, const SceneView& view, Vec2 window, UiFrame& out);

// The size of the frame the window draws: the game's rendering resolution, never above the
// display's own.
Vec2 drawn_frame_size(const ScreenState& screen);
// Lays out the interface as the window would draw it now (clears `out` first): what the
// scenario runner's taps and the autopilot see and press.
void layout_as_drawn(const World& world, const ScreenState& screen, UiFrame& out);

}  // namespace pt::engine
