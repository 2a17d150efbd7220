// The inspector's edits not yet written to their scene files. Each edit keeps the value as the
// object holds it after the edit, and a later edit of the same value (a drag is many) replaces
// it; saving writes each file's edits into it, leaving the rest of the file as it was
// (engine/scene_file_edit.h).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "engine/scene_file_edit.h"
#include "engine/window/inspector_model.h"

namespace pt::engine {

class World;

namespace inspect {

class UnsavedEdits {
  public:
    void placement(const World& world, const GameObject& object, Placement part);
    void active(const World& world, const GameObject& object);
    void field(const World& world, const Component& component, const FieldInfo& field);
    // A copy of the template placed as a root of its scene: saved as a new object of the file
    // (its name, the template and its position), before any edit of it.
    void placed(const World& world, const GameObject& object, const std::string& template_name);

    // Edits waiting for a scene file, and edits of objects that come from none (kept across
    // scenes, made by the game): those are never saved, and are only counted.
    std::size_t size() const;
    std::size_t without_a_file() const { return without_a_file_; }
    // Writes every file's edits and forgets them; one line per file saved, and per edit or file
    // that was not, saying why. A file that could not be written keeps its edits for another
    // try; an edit whose object is not in its file (the game made it) is dropped.
    std::vector<std::string> save();

  private:
    void note(const World& world, const GameObject& object, SceneFileEdit edit);

    std::map<std::string, std::vector<SceneFileEdit>> files_;
    std::size_t without_a_file_ = 0;
};

}  // namespace inspect
}  // namespace pt::engine
