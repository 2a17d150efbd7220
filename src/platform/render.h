// Rendering state the game sets: cameras, renderers, materials and the sky. Drawing it is the
// window's business; headless runs keep the state only.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/object.h"

namespace pt {

class Texture : public Asset {
  public:
    using Asset::Asset;
};

// A material's properties can change at run time (the sky turns, an emission switches on);
// every user of the material sees the change.
class Material : public Asset {
  public:
    using Asset::Asset;
    // What a renderer draws with it: a base colour (tinting the texture), the texture named in
    // the asset list (a `_MainTex` set at run time wins), and an emission colour that glows
    // only while the keyword "_EMISSION" is on (night lights switch it).
    Color color = Color::white();
    Color emission = Color::black();
    std::string texture;
    float get_float(const std::string& property, float fallback = 0) const;
    void set_float(const std::string& property, float value) const { floats_[property] = value; }
    // nullptr when the property has no texture.
    const Texture* get_texture(const std::string& property) const;
    void set_texture(const std::string& property, const Texture* t) const {
        textures_[property] = t;
    }
    bool keyword_enabled(const std::string& keyword) const { return keywords_.count(keyword) != 0; }
    void enable_keyword(const std::string& keyword) const { keywords_.insert(keyword); }
    void disable_keyword(const std::string& keyword) const { keywords_.erase(keyword); }

  private:
    mutable std::map<std::string, float> floats_;
    mutable std::map<std::string, const Texture*> textures_;
    mutable std::set<std::string> keywords_;
};

class Camera : public Behaviour {
  public:
    void on_enable() override;
    void on_disable() override;
    float field_of_view = 60;  // vertical, degrees
    float far_clip = 1000;
    float near_clip = 0.3f;
    // Cameras stack: every camera clears to the sky, so the one drawn is the enabled camera on
    // an active object with the highest depth; among equals the main camera, then scene order.
    float depth = 0;
    // The main camera: the first enabled camera on an active object tagged "MainCamera", in
    // scene order (depth first through each loaded scene's roots); nullptr when there is none.
    static Camera* main();
    static void reflect(TypeBuilder<Camera>& t);
};

class Mesh;

// The shapes a renderer can draw without a mesh file, centred on the object: a box, sphere and
// cone one unit across (the cone one unit high, pointing up), a capsule and cylinder one unit
// across and two high (the default capsule collider's size), a plane of 10 x 10 units lying
// flat, facing up.
enum class Shape { box, sphere, capsule, cylinder, plane, cone };
PT_ENUM_NAMES(Shape, "box", "sphere", "capsule", "cylinder", "plane", "cone")

// Draws its object's mesh (or skinned mesh) with a material while enabled: the mesh asset when
// one is named, else the shape; the colour tints the material's.
class Renderer : public Behaviour {
  public:
    const Material* material = nullptr;
    Shape shape = Shape::box;
    const Mesh* mesh = nullptr;
    Color color = Color::white();
    // A skinned renderer's pose (mesh_renderers.h); nullptr for one that is not skinned.
    virtual const std::vector<Mat4>* skin_pose() const { return nullptr; }
    void on_enable() override;
    void on_disable() override;
    static void reflect(TypeBuilder<Renderer>& t);
};

// The sun: a directional light shining along its object's forward axis. The first enabled
// one on an active object lights the scene; without one, a default sun stands high in the
// south-west.
class Light : public Behaviour {
  public:
    Color color = Color::white();
    float intensity = 1;
    void on_enable() override;
    void on_disable() override;
    static void reflect(TypeBuilder<Light>& t) {
        t.field("color", &Light::color).field("intensity", &Light::intensity);
    }
};

// A scene's rendering settings: the sky it shows, set when its object is created, the ambient
// light and the distance fog, which thickens toward the camera's far clip so that what the
// clip cuts off has already faded into the fog colour.
class RenderSettings : public Behaviour {
  public:
    const Material* sky = nullptr;
    Color ambient{0.45f, 0.47f, 0.5f, 1};
    bool fog = true;
    Color fog_color{0.7f, 0.8f, 0.9f, 1};
    void awake() override;
    void on_enable() override;
    void on_disable() override;
    static void reflect(TypeBuilder<RenderSettings>& t) {
        t.field("sky", &RenderSettings::sky)
            .field("ambient", &RenderSettings::ambient)
            .field("fog", &RenderSettings::fog)
            .field("fog_color", &RenderSettings::fog_color);
    }
};

namespace render {
// nullptr when none is set, or once the asset lists it came from have been read again.
const Material* sky_material();
void set_sky_material(const Material* m);
}  // namespace render

// The screen the game draws on: the rendering resolution, full screen, the display's own
// resolution, the safe area clear of notches and rounded corners, and when the display may
// sleep. Plain state: the window reads it when it draws.
namespace screen {

struct PixelRect {
    int x = 0;  // from the left
    int y = 0;  // from the bottom
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The rendering resolution in pixels; the display's own until the game sets another.
int width();
int height();
bool full_screen();
// Both sides must be 1 pixel or more: any other size is refused with an error line and
// changes nothing.
void set_resolution(int width, int height, bool full_screen);
void set_full_screen(bool full_screen);

// The display's own resolution.
int native_width();
int native_height();
// The part of the screen clear of the display's cut-outs, in pixels of the current resolution.
PixelRect safe_area();
// The display's pixels per inch.
int dpi();

// The whole picture dips to black and back: black `at` real seconds from now, darkening over
// `out` seconds before that and clearing over `in` seconds after. It is drawn over everything,
// the interface too, takes no presses and changes nothing else, so what happens when is the
// same with or without it. A later dip replaces an earlier one. A new screen (a single scene
// load taking the place of another) comes in from black this way by itself.
void dip_to_black(float at, float out, float in);
// How dark the dip makes the picture now, from 0 (clear) to 1 (black).
float dip_amount();
// The seconds a new screen takes to come in from black.
inline constexpr float new_screen_fade = 0.35f;

inline constexpr int never_sleep = -1;
inline constexpr int system_sleep_setting = -2;
// Seconds of no input before the display dims: never_sleep, system_sleep_setting (the
// default) or a number of seconds.
int sleep_timeout();
void set_sleep_timeout(int timeout);

}  // namespace screen

// Graphics quality: levels 0 (lowest) to level_count - 1 (highest), the highest by default.
// What each level draws is the window's business.
namespace quality {

inline constexpr int level_count = 5;
int level();
// A level outside 0 .. level_count - 1 is taken as the nearest one. Whether its expensive
// changes (anti-aliasing, for one) are to apply at once is kept beside it for the window.
void set_level(int level, bool apply_expensive_changes = true);

}  // namespace quality

}  // namespace pt
