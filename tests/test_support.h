// A small world for engine tests: an engine with a live scene, objects made in code, and a
// record of the moments behaviours saw.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/log.h"
#include "platform/object.h"

namespace pt::testing {

inline std::vector<std::string>& events() {
    static std::vector<std::string> e;
    return e;
}

// The object at a path in the loaded scenes; throws (failing the test) when there is none.
inline GameObject& object_at(const std::string& path) {
    GameObject* o = find_object(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
}

// The first component of a type on the object at a path; throws when either is missing.
template <class T>
T& component_at(const std::string& path) {
    T* c = object_at(path).get_component<T>();
    if (!c) throw std::runtime_error("no component on " + path);
    return *c;
}

// A fresh temporary folder, removed with the object.
class TempDir {
  public:
    TempDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "pawtown-test-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }
    std::string write(const std::string& relative, const std::string& text) const {
        auto p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }

  private:
    std::filesystem::path path_;
};

class EngineTest : public ::testing::Test {
  protected:
    EngineTest() : engine_(options()) {
        log::clear();
        events().clear();
        scene_ = &engine_.world().new_scene("Test", 0, true);
        scene_->single = true;
    }
    engine::EngineOptions options() {
        engine::EngineOptions o;
        o.content_root = content_.path().string();
        return o;
    }
    GameObject& object(const std::string& name, GameObject* parent = nullptr, bool active = true) {
        GameObject& o =
            engine_.world().create_object(name, *scene_, parent ? &parent->transform() : nullptr);
        o.set_active(active);
        engine_.world().activate_new(o);
        return o;
    }
    void frames(int n) { engine_.run_frames(n); }
    std::string write_content(const std::string& relative, const std::string& text) {
        return content_.write(relative, text);
    }

    TempDir content_;
    engine::Engine engine_;
    engine::SceneRecord* scene_ = nullptr;
};

}  // namespace pt::testing
