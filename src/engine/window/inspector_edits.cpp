/*
 * Turns changes already made to live objects into edits grouped by scene file, and writes them out
 * on request. The public recorders read the new value back from the object, so they must be called
 * after the change. Each hands its edit to note, which adds the object's address and files it
 * under the scene's path. save then passes each list to save_edits and erases those that were
 * written.
 */
#include "engine/window/inspector_edits.h"

#include "engine/object_address.h"
#include "engine/world.h"
#include "platform/object.h"

namespace pt::engine::inspect {
namespace {

const SceneRecord* scene_of(const World& world, const std::string& name) {
    for (const auto& scene : world.scenes())
        if (scene->live && scene->name == name) return scene.get();
    return nullptr;
}

// The value is left out on purpose: a drag through 1, 2 and 3 compares equal each time and ends as
// one edit holding 3.
bool same_place(const SceneFileEdit& a, const SceneFileEdit& b) {
    return a.names == b.names && a.places == b.places && a.component == b.component &&
           a.occurrence == b.occurrence && a.key == b.key;
}

}  // namespace

void UnsavedEdits::note(const World& world, const GameObject& object, SceneFileEdit edit) {
    const ObjectAddress address = address_of(world, object);
    const SceneRecord* scene = scene_of(world, address.scene);
    if (!scene || scene->file.empty()) {
        ++without_a_file_;
        return;
    }
    // Splits the path at its slashes: "Yard/Bench/Cat" gives three names, and a path with no slash
    // gives one. At the last part slash is npos, so substr runs to the end.
    std::string::size_type from = 0;
    for (;;) {
        const auto slash = address.path.find('/', from);
        edit.names.push_back(address.path.substr(from, slash - from));
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    edit.places = address.places;
    std::vector<SceneFileEdit>& edits = files_[scene->file];
    for (SceneFileEdit& e : edits) {
        if (same_place(e, edit)) {
            // The edit keeps its position in the list when its value is replaced.
            e.value = std::move(edit.value);
            return;
        }
    }
    // Appending keeps the order of recording, so a placed template stays ahead of later edits to
    // that copy.
    edits.push_back(std::move(edit));
}

void UnsavedEdits::placement(const World& world, const GameObject& object, Placement part) {
    // Indexed by the value of Placement, so the order here must match the enum's: rotation is 1
    // and picks "rotation".
    static const char* const keys[] = {"position", "rotation", "scale"};
    SceneFileEdit e;
    e.key = keys[static_cast<int>(part)];
    e.value = read_placement(object, part);
    note(world, object, std::move(e));
}

void UnsavedEdits::active(const World& world, const GameObject& object) {
    SceneFileEdit e;
    e.key = "active";
    e.value = object.active_self();
    note(world, object, std::move(e));
}

void UnsavedEdits::field(const World& world, const Component& component, const FieldInfo& info) {
    const ComponentAddress address = address_of(world, component);
    SceneFileEdit e;
    e.component = address.type;
    e.occurrence = address.occurrence;
    e.key = info.name;
    e.value = read_field(component, info);
    note(world, component.game_object(), std::move(e));
}

// The copy must already have its final name and position, as both its address and the saved value
// are read from it here.
void UnsavedEdits::placed(const World& world, const GameObject& object,
                          const std::string& template_name) {
    SceneFileEdit e;
    e.key = "template";
    e.template_name = template_name;
    e.value = read_placement(object, Placement::position);
    note(world, object, std::move(e));
}

std::size_t UnsavedEdits::size() const {
    std::size_t n = 0;
    for (const auto& [file, edits] : files_) n += edits.size();
    return n;
}

std::vector<std::string> UnsavedEdits::save() {
    std::vector<std::string> lines;
    // The loop has no step of its own: a failed file moves the iterator on, and a written one
    // takes the iterator erase returns.
    for (auto it = files_.begin(); it != files_.end();) {
        std::vector<std::string> skipped;
        const std::string why = save_edits(it->first, it->second, skipped);
        if (!why.empty()) {
            lines.push_back(why);
            ++it;
            continue;
        }
        // An edit that found no place in the file never will: it goes, said once.
        for (const std::string& s : skipped) lines.push_back(it->first + ": not saved: " + s);
        // With five edits and two skipped this reports 3; with all skipped there is no "saved"
        // line, yet the list is still erased.
        const std::size_t n = it->second.size() - skipped.size();
        if (n > 0)
            lines.push_back("saved " + std::to_string(n) + (n == 1 ? " edit" : " edits") + " to " +
                            it->first);
        it = files_.erase(it);
    }
    return lines;
}

}  // namespace pt::engine::inspect
