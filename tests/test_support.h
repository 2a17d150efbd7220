// A small world for engine tests: an engine with a live scene, objects made in code, and a
// record of the moments behaviours saw. A test fails when it leaves error lines in the log
// that it did not declare with expect_error.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log_tap.h"
#include "engine/settings_store.h"
#include "own_component.h"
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

// A settings store of the test's own in a temporary folder, used by an engine while the scope
// lives, so that nothing a test writes can reach the player's settings. The scope must not
// outlive the engine.
class StoreScope {
  public:
    explicit StoreScope(engine::Engine& engine) : engine_(engine) {
        store_.open(path());
        engine_.use_store(&store_);
    }
    ~StoreScope() {
        if (engine_.options().store == &store_) engine_.use_store(nullptr);
    }
    StoreScope(const StoreScope&) = delete;
    StoreScope& operator=(const StoreScope&) = delete;

    engine::SettingsStore& store() { return store_; }
    std::string path() const { return (dir_.path() / "settings.db").string(); }

  private:
    engine::Engine& engine_;
    TempDir dir_;
    engine::SettingsStore store_;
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

    // Declares error lines the test provokes on purpose: lines that contain `text` are not held
    // against it, and at least one of them must come.
    void expect_error(std::string text) { expected_errors_.push_back({std::move(text), false}); }

    void TearDown() override {
        for (const std::string& line : errors_.lines) {
            bool expected = false;
            for (Expected& e : expected_errors_)
                if (line.find(e.text) != std::string::npos) expected = e.seen = true;
            if (!expected) ADD_FAILURE() << "unexpected error line: " << line;
        }
        for (const Expected& e : expected_errors_)
            if (!e.seen) ADD_FAILURE() << "expected an error line containing \"" << e.text << '"';
    }

    engine::ErrorTap errors_;  // first: it hears everything from the engine's construction on
    TempDir content_;
    engine::Engine engine_;
    engine::SceneRecord* scene_ = nullptr;

  private:
    struct Expected {
        std::string text;
        bool seen;
    };
    std::vector<Expected> expected_errors_;
};

}  // namespace pt::testing
