// An object's tree as it stands after loading, written in the shapes of a scene file: name, tag,
// layer, active flag, local place, and every component with every field's value (references as
// the paths they reach). Two trees that print the same were loaded into the same objects, so a
// test can hold a scene written one way against the same scene written another.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/field_codec.h"
#include "platform/object.h"

namespace pt::testing {

inline nlohmann::json loaded_tree(const GameObject& o) {
    const Transform& t = o.transform();
    const Vec3 position = t.local_position(), scale = t.local_scale();
    const Quat rotation = t.local_rotation();
    nlohmann::json out = {{"name", o.name()},
                          {"tag", o.tag()},
                          {"layer", o.layer()},
                          {"active", o.active_self()},
                          {"position", codec::vec3()->save(&position)},
                          {"rotation", codec::quat()->save(&rotation)},
                          {"scale", codec::vec3()->save(&scale)},
                          {"components", nlohmann::json::array()},
                          {"children", nlohmann::json::array()}};
    for (const auto& c : o.components()) {
        nlohmann::json fields = nlohmann::json::object();
        for (const FieldInfo& f : c->type().fields)
            fields[f.name] = f.codec->save(f.address(const_cast<Component*>(c.get())));
        nlohmann::json entry = {{"type", c->type().name}, {"fields", fields}};
        if (const auto* b = dynamic_cast<const Behaviour*>(c.get()))
            entry["enabled"] = b->enabled();
        out["components"].push_back(entry);
    }
    for (int i = 0; i < t.child_count(); ++i)
        out["children"].push_back(loaded_tree(t.child(i).game_object()));
    return out;
}

}  // namespace pt::testing
