/*
 * Gives the inspector its data and applies its edits, with no drawing. The tree is flattened into
 * rows by walking each scene's roots and their children. Fields and placements go through codecs
 * both ways: reading yields JSON, and writing loads JSON and turns a LoadError into the returned
 * text, empty on success. kind_of sorts fields by their codec's kind, and write_field relies on it
 * to refuse those it does not edit.
 */
#include "engine/window/inspector_model.h"

#include <string_view>

#include "engine/engine.h"
#include "engine/field_codec.h"
#include "engine/live_names.h"
#include "platform/object.h"

namespace pt::engine::inspect {
namespace {

// The object's row is pushed before the recursion, which puts parents ahead of their children.
// Inactive objects are listed as well, so that they can be switched on again.
void list_subtree(const GameObject& object, int depth, std::vector<TreeRow>& out) {
    const Transform& t = object.transform();
    TreeRow row;
    row.depth = depth;
    row.label = object.name();
    row.object = object.id();
    row.active_self = object.active_self();
    row.active_in_hierarchy = object.active_in_hierarchy();
    row.has_children = t.child_count() > 0;
    out.push_back(row);
    for (int i = 0; i < t.child_count(); ++i)
        list_subtree(t.child(i).game_object(), depth + 1, out);
}

// The heading row keeps depth 0 and an empty object handle; the roots below it start at depth 1.
void list_scene(const SceneRecord& scene, std::vector<TreeRow>& out) {
    TreeRow row;
    row.scene = true;
    row.label = scene.name;
    row.has_children = !scene.roots.empty();
    out.push_back(row);
    for (const GameObject* root : scene.roots) list_subtree(*root, 1, out);
}

// The codec works through an untyped pointer, so callers must pass a Quat for rotation and a Vec3
// for the other two.
const FieldCodec* placement_codec(Placement part) {
    return part == Placement::rotation ? codec::quat() : codec::vec3();
}

}  // namespace

void list_tree(const World& world, std::vector<TreeRow>& out) {
    out.clear();
    // The world's first scene is the set kept across scene changes; it is listed last.
    const auto& scenes = world.scenes();
    // Starts at 1 to pass over the kept set: with scenes kept, A and B, the rows come out as A, B,
    // kept. The kept set gets no heading when it has no roots.
    for (std::size_t i = 1; i < scenes.size(); ++i)
        if (scenes[i]->live) list_scene(*scenes[i], out);  // not one being built, nor templates
    if (!scenes.empty() && !scenes.front()->roots.empty()) list_scene(*scenes.front(), out);
}

// Matches the codec's kind by its exact text. A kind not named here becomes other, which
// write_field refuses, so a new editable codec needs a line here.
FieldKind kind_of(const FieldInfo& field) {
    const std::string_view k = field.codec->kind();
    if (k == "integer") return FieldKind::integer;
    if (k == "real") return FieldKind::real;
    if (k == "boolean") return FieldKind::boolean;
    if (k == "text") return FieldKind::text;
    if (k == "vec2") return FieldKind::vec2;
    if (k == "vec3") return FieldKind::vec3;
    if (k == "quat") return FieldKind::rotation;
    if (k == "color") return FieldKind::color;
    if (k == "enumeration") return FieldKind::enumeration;
    if (k == "object_ref" || k == "component_ref") return FieldKind::reference;
    return FieldKind::other;
}

nlohmann::json read_field(const Component& component, const FieldInfo& field) {
    return field.codec->save(field.address(const_cast<Component*>(&component)));
}

// Loads straight into the component's memory at the field's address. Only LoadError becomes a
// returned reason; another exception would pass through to the caller.
std::string write_field(Component& component, const FieldInfo& field, const nlohmann::json& value) {
    // The plain kinds check the whole value before they store it, so a refused value changes
    // nothing. References, lists and hooks are edited in the scene file.
    const FieldKind kind = kind_of(field);
    if (kind == FieldKind::reference || kind == FieldKind::other)
        return "a " + std::string(field.codec->kind()) + " field is changed in the scene file";
    LiveNames names;
    try {
        field.codec->load(field.address(&component), value, names);
    } catch (const LoadError& e) {
        return e.what();
    }
    return "";
}

const std::vector<std::string>& choices(const FieldInfo& field) {
    // A shared empty list, static so that the returned reference stays valid for fields without
    // choices.
    static const std::vector<std::string> none;
    const std::vector<std::string>* names = field.codec->choices();
    return names ? *names : none;
}

// Values are local, relative to the parent, and are copied into a variable first because the codec
// reads from an address.
nlohmann::json read_placement(const GameObject& object, Placement part) {
    const Transform& t = object.transform();
    if (part == Placement::rotation) {
        const Quat q = t.local_rotation();
        return codec::quat()->save(&q);
    }
    const Vec3 v = part == Placement::position ? t.local_position() : t.local_scale();
    return codec::vec3()->save(&v);
}

// The value is loaded into a local first and the transform is touched only after that succeeds, so
// a refused value leaves the object as it was.
std::string write_placement(GameObject& object, Placement part, const nlohmann::json& value) {
    LiveNames names;
    Quat q;
    Vec3 v;
    try {
        // Both branches need one pointer type, hence the cast to void*; the chosen variable must
        // agree with placement_codec's choice.
        placement_codec(part)->load(part == Placement::rotation ? static_cast<void*>(&q) : &v,
                                    value, names);
    } catch (const LoadError& e) {
        return e.what();
    }
    Transform& t = object.transform();
    if (part == Placement::position) t.set_local_position(v);
    if (part == Placement::rotation) t.set_local_rotation(q);
    if (part == Placement::scale) t.set_local_scale(v);
    return "";
}

Counters counters(Engine& engine) {
    Counters c;
    // Unscaled time, in milliseconds: a step of 0.016 s shows as 16 whatever the time scale is.
    c.frame_ms = engine.time().unscaled_dt * 1000.0f;
    c.time_scale = engine.time().scale;
    c.objects = engine.world().object_count();
    c.routines = engine.scheduler().routine_count();
    c.delayed_calls = engine.scheduler().delayed_count();
    c.trigger_pairs = engine.physics().last_step().overlapping;
    return c;
}

}  // namespace pt::engine::inspect
