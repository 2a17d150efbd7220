// Scene files: JSON object trees with components and their fields (docs/scene-format.md).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pt::engine {

class World;
class TemplateStore;
}  // namespace pt::engine

namespace pt {
class GameObject;
}

namespace pt::engine {
struct SceneRecord;

// Reads and parses a content file (a scene, template, asset list or build list); safe on a
// worker thread. Throws LoadError naming the file when it cannot be read or is not JSON, when
// an object gives a key twice (naming where) or when it nests deeper than 128 levels.
nlohmann::json read_scene_file(const std::string& path);
// The same for a file's text already read; `path` names it in errors.
nlohmann::json parse_content(const std::string& text, const std::string& path);

// The keys of the file's own structure: those of an object and of a component.
std::vector<std::string> scene_file_keys();

// Builds the objects of a parsed file into a scene that is not live yet: every object and
// component is created first, then every field is read, so references may point forward.
// No creation or activation call is made. Throws LoadError naming file, object path and field;
// the caller then removes the scene, so an invalid file loads nothing.
void build_objects(World& world, SceneRecord& scene, const nlohmann::json& doc,
                   const std::string& file, TemplateStore& templates);

// An object's tree as it stands, in the shapes a scene file uses, every field of every
// component given (references as the paths they reach): an instance of a template comes out as
// the objects it made. Two trees that save the same are the same objects.
nlohmann::json save_object(const GameObject& object);

// The objects a scene file makes, saved as above: {"objects": [...]}. Builds them in a holding
// area that never becomes live and removes them again; throws LoadError as a load would.
nlohmann::json loaded_objects(World& world, TemplateStore& templates, const std::string& path);

}  // namespace pt::engine
