#include "engine/window/inspector_placing.h"

#include <cmath>
#include <set>

#include "engine/engine.h"
#include "engine/field_codec.h"
#include "engine/scene_file.h"
#include "engine/template_store.h"
#include "engine/window/inspector_edits.h"
#include "engine/world.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace pt::engine::inspect {
namespace {

// To the millimetre: a ray's hit is a float's noise away from the surface, and the scene file
// should say 0 where the designer sees 0.
Vec3 tidy(Vec3 p) {
    for (int i = 0; i < 3; ++i) p[i] = std::round(p[i] * 1000.0f) / 1000.0f + 0.0f;
    return p;
}

}  // namespace

bool looked_at(Vec3& point, std::string& why) {
    const Camera* camera = Camera::main();
    if (!camera) {
        why = "no main camera (an active object tagged \"MainCamera\") to look from";
        return false;
    }
    const Transform& eye = camera->game_object().transform();
    const Vec3 from = eye.position();
    const Vec3 forward = eye.forward();
    physics::RaycastHit hit;
    if (physics::raycast(from, forward, kPlacingReach, hit)) {
        point = tidy(hit.point);
        return true;
    }
    // Looking at the sky (or straight down into nothing): ahead along the heading, on the
    // ground, so the new object lands somewhere the designer can see and walk to.
    Vec3 heading(forward.x, 0, forward.z);
    const float length = glm::length(heading);
    heading = length > 1e-4f ? heading / length : Vec3(0, 0, 0);
    point = tidy(Vec3(from.x, 0, from.z) + heading * kPlacingAhead);
    return true;
}

std::string fresh_name(const World& world, const SceneRecord& scene, const std::string& base) {
    std::set<std::string> taken;
    for (const auto& s : world.scenes())
        if (s->live)
            for (const GameObject* root : s->roots) taken.insert(root->name());
    if (!scene.file.empty()) {
        try {
            const nlohmann::json doc = read_scene_file(scene.file);
            if (doc.is_object() && doc.contains("objects") && doc["objects"].is_array())
                for (const auto& o : doc["objects"])
                    if (o.is_object() && o.contains("name") && o["name"].is_string())
                        taken.insert(o["name"].get<std::string>());
        } catch (const LoadError&) {
            // A file being edited elsewhere: the save that follows says what is wrong with it.
        }
    }
    for (int n = 1;; ++n)
        if (std::string name = base + std::to_string(n); !taken.contains(name)) return name;
}

Id place_template(Engine& engine, const std::string& name, Vec3 at, UnsavedEdits& unsaved,
                  std::string& why) {
    World& world = engine.world();
    SceneRecord* scene = world.active_scene();
    if (!scene || scene->file.empty()) {
        why = "the active scene comes from no scene file to save it into";
        return {};
    }
    const GameObject* source = nullptr;
    try {
        source = world.find_object(engine.scenes().templates().find(name));
    } catch (const LoadError& e) {
        why = e.what();
        return {};
    }
    if (!source) {
        why = "template \"" + name + "\" is gone";
        return {};
    }
    const std::string fresh = fresh_name(world, *scene, name);
    GameObject& copy = world.copy(*source, *scene, nullptr, &at, nullptr);
    copy.set_name(fresh);
    unsaved.placed(world, copy, name);
    return copy.id();
}

}  // namespace pt::engine::inspect
