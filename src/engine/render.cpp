#include "platform/render.h"

#include <cstdint>

#include "engine/assets.h"
#include "engine/engine.h"
#include "platform/mesh_renderers.h"

namespace pt {

float Material::get_float(const std::string& property, float fallback) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? fallback : it->second;
}

const Texture* Material::get_texture(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second;
}

namespace {

constexpr const char* kMainCameraTag = "MainCamera";

Camera* main_camera_in(GameObject& o) {
    if (!o.active_in_hierarchy()) return nullptr;
    if (o.compare_tag(kMainCameraTag)) {
        for (const auto& c : o.components())
            if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->enabled()) return cam;
    }
    // A tagged object whose camera is switched off does not hide a later one: keep looking.
    for (int i = 0; i < o.transform().child_count(); ++i)
        if (Camera* cam = main_camera_in(o.transform().child(i).game_object())) return cam;
    return nullptr;
}

}  // namespace

Camera* Camera::main() {
    for (const auto& scene : engine::current_world().scenes()) {
        if (!scene->live) continue;
        for (GameObject* root : scene->roots)
            if (Camera* cam = main_camera_in(*root)) return cam;
    }
    return nullptr;
}

void Camera::reflect(TypeBuilder<Camera>& t) {
    t.field("field_of_view", &Camera::field_of_view)
        .field("far_clip", &Camera::far_clip)
        .field("near_clip", &Camera::near_clip)
        .field("depth", &Camera::depth);
}

void Renderer::reflect(TypeBuilder<Renderer>& t) {
    t.field("material", &Renderer::material)
        .field("shape", &Renderer::shape)
        .field("mesh", &Renderer::mesh)
        .field("color", &Renderer::color);
}

PT_COMPONENT(Camera)
PT_COMPONENT(Renderer)
PT_COMPONENT(RenderSettings)

void RenderSettings::awake() {
    if (sky) render::set_sky_material(sky);
}

namespace render {
namespace {

// The sky outlives scenes, so it holds its material together with the generation of the asset
// lists it was set under: once the lists are read again that material no longer exists.
struct Sky {
    const Material* material = nullptr;
    std::uint64_t generation = 0;
};

Sky& sky() {
    static Sky s;
    return s;
}

}  // namespace

const Material* sky_material() {
    const Sky& s = sky();
    if (s.generation != engine::asset_registry().generation()) return nullptr;
    return s.material;
}

void set_sky_material(const Material* m) {
    sky() = Sky{m, engine::asset_registry().generation()};
}

}  // namespace render
}  // namespace pt
