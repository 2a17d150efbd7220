// Writing the inspector's edits back into a scene file: each edit replaces one value's text (an
// object's position, rotation, scale or active flag, or one field of one of its components), or
// adds the key where the file had left it to its default, or adds a placed template as a new
// root object, and leaves every other byte of the file as it was: its order, its spacing, its
// line breaks.
//
// An object is found in the file as the engine finds a live one: by its place among its
// siblings when the names along the way match, else by its path when exactly one object of the
// file has it. An object of a placed template's copy is changed through the placed object: its
// root by the object's own keys and "components", an object inside it under "overrides". An
// object the game made while playing is in no file, and is said to be so.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pt::engine {

struct SceneFileEdit {
    std::vector<std::string> names;  // the object's path from its root: {"Canvas", "Play"}
    std::vector<int> places;         // its root's place among the roots, then each child's
    std::string component;           // the component's type; "" for a key of the object
    int occurrence = 0;              // among the object's components of that type
    std::string key;                 // "position", "active", ... or the field's name
    nlohmann::json value;            // as a scene file holds it
    // When given, the edit places this template: a new root object named names[0] at the
    // position `value`, after the file's last root, spaced as the roots before it are.
    std::string template_name;
};

// Applies one edit to a scene file's text. "" when done, else why not (the text unchanged).
std::string apply_edit(std::string& text, const SceneFileEdit& edit);

// Applies the edits in order to the file as it is on the disk now and writes it whole through a
// new file beside it that then takes its name, so a crash leaves the old file or the new one,
// never half of either. An edit that cannot be placed (its object is not in the file) is left
// out, and why is added to `skipped`; the others are saved. "" when saved (or when nothing
// changed, with the file not written), else why not, with the file untouched.
std::string save_edits(const std::string& file, const std::vector<SceneFileEdit>& edits,
                       std::vector<std::string>& skipped);

// A value as the scene files write it: on one line, ", " between items and ": " after keys.
std::string scene_text(const nlohmann::json& value);

}  // namespace pt::engine
