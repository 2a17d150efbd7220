// Templates: object trees in content/templates/NAME.json, loaded on first use into a holding
// area that is never live. Copies of them are made with pt::instantiate.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/handle.h"

namespace pt::engine {

class World;
struct SceneRecord;

class TemplateStore {
  public:
    TemplateStore(World& world, std::string content_root);
    // The root object of a template, loading it on first use. Throws LoadError when the
    // template file is missing or invalid.
    Id find(const std::string& name);
    // Whether the template has been loaded: something built so far refers to it.
    bool loaded(const std::string& name) const;

    // The templates read so far, by name: their roots.
    using Loaded = std::map<std::string, Id>;
    // The file a template is read from.
    std::string file_of(const std::string& name) const;
    std::vector<std::string> names() const;
    // Every template the content has, loaded or not, in name order: the files of the templates
    // folder whose names a scene file may give.
    std::vector<std::string> available() const;
    // Every template is read again when next asked for (its file may have changed). What was
    // read before stays in the holding area for whatever still holds it (a running scene's
    // fields), and comes back with restore() should the new files not load.
    Loaded forget_all();
    void restore(Loaded loaded) { loaded_ = std::move(loaded); }

  private:
    World& world_;
    std::string content_root_;
    SceneRecord* holding_ = nullptr;
    std::map<std::string, Id> loaded_;
};

}  // namespace pt::engine
