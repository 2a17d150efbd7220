// The content as lint reads it for meaning: every scene of every build list built, none live.
#include <stdlib.h>

#include "engine/device_backend.h"
#include "engine/engine.h"
#include "engine/field_codec.h"
#include "engine/log_tap.h"
#include "engine/scene_file.h"
#include "engine/settings_store.h"
#include "engine/template_store.h"
#include "engine/world.h"
#include "lint.h"

namespace pt::lint {

// Paths come out relative to the parent of the content root, so the root's own folder name stays
// in view: with root "a/content", the file "a/content/scenes/x.json" shows as
// "content/scenes/x.json". The path as given is the fallback when no relative one can be formed.
std::string Findings::shown(const fs::path& file) const {
    std::error_code ec;
    fs::path relative = fs::relative(file, fs::path(root_).parent_path(), ec);
    return ec || relative.empty() ? file.string() : relative.string();
}

// Builds a prefix ending in ": " for the finding's text to follow; an empty field drops the field
// clause.
std::string Findings::at(const std::string& file, const GameObject& object,
                         std::string_view component, std::string_view field) const {
    std::string line = shown(fs::path(root_) / file) + ": object \"" + object.path() +
                       "\", component " + std::string(component);
    if (!field.empty()) line += ", field \"" + std::string(field) + "\"";
    return line + ": ";
}

void stop_if_asked() {
    if (engine::stop_signal()) throw Stopped{};
}

ScratchStore::ScratchStore() : store_(std::make_unique<engine::SettingsStore>()) {
    // Checked before the folder is made, because the destructor does not run for an object whose
    // constructor throws.
    stop_if_asked();
    std::string pattern = (fs::temp_directory_path() / "pawtown-lint-XXXXXX").string();
    // mkdtemp overwrites the X's in place, hence the mutable string. On failure folder_ stays
    // empty, which tells the destructor there is nothing to remove.
    if (!mkdtemp(pattern.data())) return;
    folder_ = pattern;
    store_->open((folder_ / "settings.db").string());
}

ScratchStore::~ScratchStore() {
    // Closed first, so the database is not open while its folder is deleted.
    store_->close();
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

ContentModel::ContentModel(const std::string& root, const std::vector<std::string>& flows)
    : flows_(flows) {
    engine::EngineOptions options;
    options.content_root = root;
    options.store = &store_.store();
    engine_ = std::make_unique<engine::Engine>(options);
    engine::World& world = engine_->world();
    // Load errors are the boot check's to name; here a scene that does not load is left out.
    engine::ErrorTap quiet;
    for (const std::string& flow : flows_) {
        // Added before the flow is tried, so lists_ keeps the same indexes as flows_ even when a
        // flow fails; list() relies on that.
        lists_.emplace_back();
        if (!engine_->scenes().use_flow(flow)) {
            // Makes check_unused skip the unlisted-file check, which would otherwise report the
            // scenes of this flow.
            every_list_read_ = false;
            continue;
        }
        const std::vector<engine::BuildEntry> list = engine_->scenes().build_list();
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Recorded before loading, so a scene that fails to build still counts as listed.
            lists_.back().push_back({list[i].name, list[i].file});
            const std::string path = root + "/" + list[i].file;
            engine::SceneRecord& record =
                world.new_scene(list[i].name, static_cast<int>(i), /*live*/ false);
            try {
                engine::build_objects(world, record, engine::read_scene_file(path), path,
                                      engine_->scenes().templates());
            } catch (const std::exception&) {
                // The record exists before the file is read, so a failure must take the partly
                // built scene out of the world again.
                world.remove_scene(record);
                every_scene_loaded_ = false;
                continue;
            }
            scenes_.push_back({flow, static_cast<int>(i), list[i].name, list[i].file, &record});
        }
    }
}

ContentModel::~ContentModel() = default;

std::vector<const ContentModel::Scene*> ContentModel::flow(std::string_view name) const {
    std::vector<const Scene*> out;
    for (const Scene& s : scenes_)
        if (s.flow == name) out.push_back(&s);
    return out;
}

// An unknown flow gets a shared static empty list, so the returned reference stays valid.
const std::vector<ContentModel::Entry>& ContentModel::list(std::string_view flow) const {
    static const std::vector<Entry> none;
    for (std::size_t i = 0; i < flows_.size(); ++i)
        if (flows_[i] == flow) return lists_[i];
    return none;
}

// Building the scenes is what loads templates, so the answer is complete only if
// every_scene_loaded() holds.
bool ContentModel::template_used(const std::string& name) const {
    return engine_->scenes().templates().loaded(name);
}

void each_object(const ContentModel::Scene& scene,
                 const std::function<void(const GameObject&)>& f) {
    for (const GameObject* root : scene.record->roots) each_under(*root, f);
}

// The walk starts at the object's own transform, so an object counts as under itself.
bool is_under(const GameObject& object, const GameObject& root) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (&t->game_object() == &root) return true;
    return false;
}

bool is_hook_field(const FieldInfo& field) {
    return std::string_view(field.codec->kind()) == "event_hook";
}

bool calls(const BoundCall& call, std::string_view type, std::string_view operation) {
    return call.type && call.op && call.type->name == type && call.op->name == operation;
}

// Three objects give the first one's path followed by " and 2 more".
std::string first_and_more(const std::vector<const GameObject*>& objects) {
    if (objects.empty()) return "";
    std::string said = objects.front()->path();
    if (objects.size() > 1) said += " and " + std::to_string(objects.size() - 1) + " more";
    return said;
}

}  // namespace pt::lint
