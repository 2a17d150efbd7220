// What the inspector shows and changes, without any drawing: the tree of loaded scenes, the
// fields of a component, the engine's counters. Fields are read and written through their
// codecs from the reflection table, exactly as a scene file is read, so an edit here is the
// same as the value written in the file (and is refused with the loader's own words).
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle.h"
#include "platform/reflect.h"

namespace pt {
class Component;
class GameObject;
}  // namespace pt

namespace pt::engine {

class Engine;
class World;

namespace inspect {

// One line of the tree: a loaded scene, or an object at a depth under its scene (roots at 1).
// Lines come depth first, children after their parent, in scene order.
struct TreeRow {
    bool scene = false;
    int depth = 0;
    std::string_view label;  // the scene's or object's name; valid until the scene changes
    Id object;               // objects only
    bool active_self = false;
    bool active_in_hierarchy = false;
    bool has_children = false;
};

// The live scenes in load order, then the objects kept across scene changes, when there are any.
// Refills `out`, keeping its capacity.
void list_tree(const World& world, std::vector<TreeRow>& out);

// How a field is edited; everything else (arrays, records, hooks, assets) as its scene-file text.
enum class FieldKind {
    integer,
    real,
    boolean,
    text,
    vec2,
    vec3,
    rotation,
    color,
    enumeration,
    reference,
    other
};
FieldKind kind_of(const FieldInfo& field);

// The field's value as a scene file would hold it (a reference as the path of its target).
nlohmann::json read_field(const Component& component, const FieldInfo& field);
// Writes a value as a scene file would, names resolved in the loaded scenes. Returns "" or why
// the value was refused; a refused value leaves the field as it was.
std::string write_field(Component& component, const FieldInfo& field, const nlohmann::json& value);
// The names of an enumeration's values; empty for other kinds.
const std::vector<std::string>& choices(const FieldInfo& field);

// An object's transform, the way a scene file writes it.
enum class Placement { position, rotation, scale };
nlohmann::json read_placement(const GameObject& object, Placement part);
std::string write_placement(GameObject& object, Placement part, const nlohmann::json& value);

struct Counters {
    float frame_ms = 0;  // this frame's real length
    float time_scale = 1;
    std::size_t objects = 0;
    std::size_t routines = 0;
    std::size_t delayed_calls = 0;  // queued, not yet due
    std::size_t trigger_pairs = 0;  // overlapping in the last fixed step
};
Counters counters(Engine& engine);

}  // namespace inspect
}  // namespace pt::engine
