// Drawing tests: fixture scenes written on the spot, drawn offscreen (SDL's offscreen driver
// with Mesa's software GL) into a small window whose pixels the tests read.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/window/window.h"
#include "platform/log.h"
#include "test_support.h"

namespace pt::testing {

constexpr int kDrawWidth = 200, kDrawHeight = 150;

// One offscreen window for the whole test program: contexts are slow to make.
inline engine::Window& draw_window() {
    static std::unique_ptr<engine::Window> window = [] {
        engine::WindowOptions o;
        o.width = kDrawWidth;
        o.height = kDrawHeight;
        o.offscreen = true;
        std::string error;
        auto w = engine::Window::open(o, engine::default_content_root(), error);
        if (!w) ADD_FAILURE() << "no offscreen window: " << error;
        return w;
    }();
    return *window;
}

// An engine holding one scene, read from JSON text.
class SceneFixture {
  public:
    explicit SceneFixture(const std::string& json) {
        log::clear();
        const std::string file = dir_.write("scene.json", json);
        loaded_ = engine_.scenes().load_file_now(file, LoadMode::single) != nullptr;
        if (!loaded_)
            ADD_FAILURE() << "the fixture did not load: "
                          << (log::lines().empty() ? "" : log::lines().back().text);
    }
    engine::Engine& engine() { return engine_; }
    engine::Image8 draw() {
        engine::Image8 out;
        draw_window().draw(engine_.world());
        draw_window().capture(out);
        return out;
    }

  private:
    TempDir dir_;
    engine::Engine engine_;
    bool loaded_ = false;
};

inline bool dark(const std::uint8_t* p) {
    return p[0] < 40 && p[1] < 40 && p[2] < 40;
}

}  // namespace pt::testing
