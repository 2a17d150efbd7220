// pawtown lint's parts that read a content folder for meaning: its scenes as the loader builds
// them, before anything runs, and the checks of what a level, a flow's copies of an object and
// its unused files mean to a player. The command itself (lint_command.cpp) also boots every
// scene and plays each flow through; these checks need neither.
//
// Every finding is one line naming the file, the object and the field, then what goes wrong in
// the game and what to do about it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_hook.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/transform.h"

namespace pt::engine {
class Engine;
class SettingsStore;
struct SceneRecord;
}  // namespace pt::engine

namespace pt::lint {

namespace fs = std::filesystem;

// What lint found: one line each, in the order found.
class Findings {
  public:
    explicit Findings(std::string root) : root_(std::move(root)) {}
    // The content folder.
    const std::string& root() const { return root_; }
    // A file as the lines name it: from the content folder's parent
    // ("content/scenes/level/gameplay.json"), or as given when it lies elsewhere.
    std::string shown(const fs::path& file) const;
    // The start of a line about a field: `FILE: object "PATH", component TYPE, field "NAME": `
    // (without the field when `field` is empty). `file` is relative to the content folder.
    std::string at(const std::string& file, const GameObject& object, std::string_view component,
                   std::string_view field = {}) const;
    void add(std::string line) { lines_.push_back(std::move(line)); }
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    std::string root_;
    std::vector<std::string> lines_;
};

// Thrown where lint next makes a scratch store or enters a scene once SIGTERM or SIGINT asked
// it to stop: the scratch stores made so far go as it unwinds, and the command says it stopped.
struct Stopped {};
// Throws Stopped once a stop was asked for.
void stop_if_asked();

// A settings store of lint's own in a temporary folder, so that nothing lint builds or boots
// reads or writes the player's. Making one is where lint stops when asked to.
class ScratchStore {
  public:
    ScratchStore();
    ~ScratchStore();
    ScratchStore(const ScratchStore&) = delete;
    ScratchStore& operator=(const ScratchStore&) = delete;
    engine::SettingsStore& store() { return *store_; }

  private:
    fs::path folder_;
    std::unique_ptr<engine::SettingsStore> store_;
};

// Every scene of every build list built as the loader builds it, with the templates they refer
// to, in one world where nothing is live: no creation, activation or first-frame call has run,
// so every object and field is as the files have them. A file that does not load is left out
// (the boot check names it). The model's engine is the current one while it lives: read it
// before any other engine is made, or after every later one has gone.
class ContentModel {
  public:
    struct Scene {
        std::string flow;  // the build list: "level" for flows/level.json
        int index = 0;     // in that list
        std::string name;  // its name in the list
        std::string file;  // relative to the content folder
        const engine::SceneRecord* record = nullptr;
    };

    // The build lists by their flows' names.
    ContentModel(const std::string& root, const std::vector<std::string>& flows);
    ~ContentModel();
    ContentModel(const ContentModel&) = delete;
    ContentModel& operator=(const ContentModel&) = delete;

    const std::vector<Scene>& scenes() const { return scenes_; }
    // The scenes of one flow, in build order (those that loaded).
    std::vector<const Scene*> flow(std::string_view name) const;
    // A flow's build list as it stands, whether its scenes load or not.
    struct Entry {
        std::string name;
        std::string file;  // relative to the content folder
    };
    const std::vector<Entry>& list(std::string_view flow) const;
    const std::vector<std::string>& flows() const { return flows_; }
    // Whether every build list given could be read as one, and every scene of them loaded.
    bool every_list_read() const { return every_list_read_; }
    bool every_scene_loaded() const { return every_scene_loaded_; }
    // Whether a scene of any build list, or a template one refers to, refers to the template.
    bool template_used(const std::string& name) const;

  private:
    ScratchStore store_;
    std::unique_ptr<engine::Engine> engine_;
    std::vector<std::string> flows_;
    std::vector<std::vector<Entry>> lists_;
    bool every_list_read_ = true;
    bool every_scene_loaded_ = true;
    std::vector<Scene> scenes_;
};

// The checks of meaning, each adding what it finds.
// Levels (lint_levels.cpp): what ends a level and where it sits, collectibles and their
// counters, a task with no way to finish, and the level list.
void check_levels(const ContentModel& model, Findings& findings);
// A flow's copies that must agree (lint_copies.cpp): the wallets, and the level selection's
// cards against the levels.
void check_copies(const ContentModel& model, Findings& findings);
// Templates, streamed scenes and scene files nothing uses (lint_unused.cpp). Templates that do
// not load (`broken`) are left out, named already; so are scene files of no list while a build
// list could not be read (`lists_read` false), which may be the one that names them, and
// templates while a scene does not load, which may be the one that refers to them.
void check_unused(const ContentModel& model, const std::set<std::string>& broken, bool lists_read,
                  Findings& findings);

// ---- reading the model

// Calls f(object) for `root` and everything under it, in file order, inactive objects too.
template <class F>
void each_under(const GameObject& root, F&& f) {
    f(root);
    const Transform& t = root.transform();
    for (int i = 0; i < t.child_count(); ++i) each_under(t.child(i).game_object(), f);
}

// Calls f(object) for every object of a scene, in file order.
void each_object(const ContentModel::Scene& scene, const std::function<void(const GameObject&)>& f);

// Whether `object` is `root` or lies under it.
bool is_under(const GameObject& object, const GameObject& root);

// Whether a field is an event hook.
bool is_hook_field(const FieldInfo& field);

// Each call of each event hook of a component: f(hook field's name, the call's place in the
// hook, the call).
template <class F>
void each_call(const Component& component, F&& f) {
    for (const FieldInfo& field : component.type().fields) {
        if (!is_hook_field(field)) continue;
        const auto* hook =
            static_cast<const EventHook*>(field.address(const_cast<Component*>(&component)));
        for (std::size_t i = 0; i < hook->calls().size(); ++i) f(field.name, i, hook->calls()[i]);
    }
}

// Whether a call is `Type.operation`, on a component of that type or of one derived from it.
bool calls(const BoundCall& call, std::string_view type, std::string_view operation);

// "Level10/Rings/Ring0", or "Level10/Rings/Ring0 and 5 more".
std::string first_and_more(const std::vector<const GameObject*>& objects);

}  // namespace pt::lint
