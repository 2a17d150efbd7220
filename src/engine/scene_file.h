// Scene files: JSON object trees with components and their fields (docs/scene-format.md).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pt::engine {

class World;
class TemplateStore;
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

}  // namespace pt::engine
