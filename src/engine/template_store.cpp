/*
 * Loads templates on demand and remembers the root object of each by name. find checks the name,
 * answers from loaded_ when the root still exists, and otherwise builds the file's objects into
 * one shared holding scene. The build is handed this store, so a template can pull in others
 * through find while its own load is still under way; an empty id in loaded_ marks such a load.
 */
#include "engine/template_store.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/content_name.h"
#include "engine/field_codec.h"
#include "engine/scene_file.h"
#include "engine/world.h"

namespace pt::engine {

TemplateStore::TemplateStore(World& world, std::string content_root)
    : world_(world), content_root_(std::move(content_root)) {}

Id TemplateStore::find(const std::string& name) {
    // The name becomes a file name: it must not lead out of the templates folder.
    if (auto problem = content_name_problem(name); !problem.empty())
        throw LoadError("bad template name \"" + name + "\": " + problem);
    if (auto it = loaded_.find(name); it != loaded_.end()) {
        // An empty entry marks a template being built: it refers to itself, directly or not.
        if (it->second.empty()) throw LoadError("template \"" + name + "\" refers to itself");
        if (world_.find_object(it->second)) return it->second;
        loaded_.erase(it);  // its root was destroyed; read it again
    }

    const std::string file = file_of(name);
    nlohmann::json doc = read_scene_file(file);
    if (doc.is_object()) {
        auto objects = doc.find("objects");
        if (objects != doc.end() && objects->is_array() && objects->size() != 1)
            throw LoadError(file + ": a template has exactly one root object, this file has " +
                            std::to_string(objects->size()));
    }

    // Made on first need and shared by all templates, so its roots also include those of earlier
    // loads.
    if (!holding_) holding_ = &world_.new_scene("templates", -1, /*live*/ false);
    const std::size_t before = holding_->roots.size();
    // Set before the build so that a circle is noticed: if a uses b and b uses a, the second find
    // for a meets this empty entry and throws instead of recursing without end.
    loaded_[name] = Id{};
    // Tells this file's own root from those of templates loaded during the build, which land in
    // the same scene after index `before`.
    auto is_template_root = [&](const GameObject* o) {
        for (const auto& [n, id] : loaded_)
            if (id == o->id()) return true;
        return false;
    };
    try {
        build_objects(world_, *holding_, doc, file, *this);
    } catch (...) {
        // Throw away what this file built; templates it loaded on the way stay loaded.
        loaded_.erase(name);
        // Ids are gathered first, so that the scene's roots are not walked while objects are being
        // destroyed.
        std::vector<Id> built;
        for (std::size_t i = before; i < holding_->roots.size(); ++i)
            if (!is_template_root(holding_->roots[i])) built.push_back(holding_->roots[i]->id());
        for (Id id : built)
            if (GameObject* o = world_.find_object(id)) world_.destroy_now(*o);
        throw;
    }
    // This file's root is the one new root that is not another template's.
    Id root;
    for (std::size_t i = before; i < holding_->roots.size(); ++i)
        if (!is_template_root(holding_->roots[i])) root = holding_->roots[i]->id();
    loaded_[name] = root;
    return root;
}

// A template still being built has an empty entry and does not count as loaded.
bool TemplateStore::loaded(const std::string& name) const {
    auto it = loaded_.find(name);
    return it != loaded_.end() && !it->second.empty();
}

std::string TemplateStore::file_of(const std::string& name) const {
    return content_root_ + "/templates/" + name + ".json";
}

std::vector<std::string> TemplateStore::names() const {
    std::vector<std::string> out;
    for (const auto& [name, id] : loaded_)
        if (!id.empty()) out.push_back(name);
    return out;
}

std::vector<std::string> TemplateStore::available() const {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    // A missing or unreadable folder sets ec instead of throwing, and the list comes back empty.
    for (fs::directory_iterator it(content_root_ + "/templates", ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& file = it->path();
        if (file.extension() != ".json" || !it->is_regular_file(ec)) continue;
        const std::string name = file.stem().string();
        if (!name.starts_with('.') && content_name_problem(name).empty()) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The objects and the holding scene stay. Later loads are not confused by the old roots, since
// find looks only at roots added after it began.
TemplateStore::Loaded TemplateStore::forget_all() {
    Loaded before = std::move(loaded_);
    loaded_.clear();
    return before;
}

}  // namespace pt::engine
