/*
 * Answers lookups for rendering: a material's named values, the main camera and the sky material.
 * The camera is searched for afresh on each call, through the object trees of the live scenes. The
 * sky is kept in the engine together with the asset generation it was set under, and a read under
 * another generation gets null.
 */
#include "platform/render.h"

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

// Searches depth first, an object before its children, so the first match in tree order wins. An
// inactive object ends the search of its whole subtree.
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
    engine::Engine* e = engine::engine_for("Camera::main");
    if (!e) return nullptr;
    for (const auto& scene : e->world().scenes()) {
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

void RenderSettings::awake() {
    // Without a sky of its own, this leaves the current one in place.
    if (sky) render::set_sky_material(sky);
}

namespace render {

const Material* sky_material() {
    engine::Engine* e = engine::engine_for("render::sky_material");
    // The stored pointer is handed out only while the generations match: set under 3 and read
    // under 4, it gives null until set_sky_material is called again.
    if (!e || e->sky().generation != e->assets().generation()) return nullptr;
    return e->sky().material;
}

void set_sky_material(const Material* m) {
    if (engine::Engine* e = engine::engine_for("render::set_sky_material"))
        e->sky() = engine::SkyState{m, e->assets().generation()};
}

}  // namespace render
}  // namespace pt
