// Rendering state the game sets: cameras, renderers, materials and the sky. Drawing it is the
// window's business; headless runs keep the state only.
#pragma once

#include <map>
#include <set>
#include <string>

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
    float field_of_view = 60;  // vertical, degrees
    float far_clip = 1000;
    float near_clip = 0.3f;
    // The main camera: the first enabled camera on an active object tagged "MainCamera", in
    // scene order (depth first through each loaded scene's roots); nullptr when there is none.
    static Camera* main();
    static void reflect(TypeBuilder<Camera>& t);
};

// Draws its object's mesh (or skinned mesh) with a material while enabled.
class Renderer : public Behaviour {
  public:
    const Material* material = nullptr;
    static void reflect(TypeBuilder<Renderer>& t);
};

// A scene's rendering settings: the sky it shows, set when its object is created.
class RenderSettings : public Behaviour {
public:
    const Material* sky = nullptr;
    void awake() override;
    static void reflect(TypeBuilder<RenderSettings>& t) { t.field("sky", &RenderSettings::sky); }
};

namespace render {
// nullptr when none is set, or once the asset lists it came from have been read again.
const Material* sky_material();
void set_sky_material(const Material* m);
}  // namespace render

}  // namespace pt
