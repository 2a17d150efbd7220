// The cost of drawing a frame: a scene of 5 000 mesh renderers (50 of them skinned animals,
// posed) under the sun's shadows and an interface of 200 elements. Measured twice, side by side:
// drawn offscreen through Mesa's software rasteriser (the main thread's CPU time per frame,
// almost all of it the driver's), and through a GL table of counting stubs, which leaves our own
// code alone: reading the scene, culling, batching, laying out the interface and submitting the
// commands. Both report the heap allocations a steady frame makes, counted for the whole process
// (process_allocations.h, so this benchmark executable's other benchmarks count too): our side
// should make none, the driver's are its own. The stub run also counts the GL calls a frame
// makes.
#include <benchmark/benchmark.h>
#include <time.h>

#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/window/gl_renderer.h"
#include "engine/window/gl_stub.h"
#include "engine/window/scene_view.h"
#include "engine/window/ui_layout.h"
#include "engine/window/window.h"
#include "platform/mesh_renderers.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "process_allocations.h"

namespace {

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Town {
    pt::engine::Engine engine;
    pt::engine::SceneRecord* scene;

    pt::GameObject& make(const std::string& name, pt::Transform* parent = nullptr) {
        pt::GameObject& o = engine.world().create_object(name, *scene, parent);
        return o;
    }

    Town(int renderers, int elements, int skinned = 50) {
        scene = &engine.world().new_scene("Bench", 0, true);
        scene->single = true;
        pt::GameObject& camera = make("Camera");
        camera.set_tag("MainCamera");
        camera.transform().set_local_position({0, 20, -60});
        camera.transform().set_local_euler_angles({15, 0, 0});
        camera.add_component<pt::Camera>()->far_clip = 400;
        // A town of blocks, spheres and poles on a 100 x 50 grid, ten colours; every hundredth
        // renderer an animal, skinned and posed (the first fifty nearest the camera).
        const pt::Mesh* dog = pt::find_asset<pt::Mesh>("Dog");
        for (int i = 0; i < renderers; ++i) {
            pt::GameObject& o = make("R");
            o.transform().set_local_position(
                {static_cast<float>(i % 100) * 3 - 150, 0, static_cast<float>(i / 100) * 3});
            const bool animal = skinned > 0 && i % 100 == 50 && i / 100 < skinned;
            pt::Renderer* r =
                animal ? static_cast<pt::Renderer*>(o.add_component<pt::SkinnedMeshRenderer>())
                       : o.add_component<pt::MeshRenderer>();
            r->shape = static_cast<pt::Shape>(i % 6);
            r->color = pt::Color{0.1f * static_cast<float>(i % 10), 0.5f, 0.3f, 1};
            if (animal) {
                auto* s = static_cast<pt::SkinnedMeshRenderer*>(r);
                s->mesh = dog;
                if (const pt::Skeleton* k = s->skeleton()) k->rest_pose(s->pose);
            }
        }
        pt::GameObject& canvas = make("Canvas");
        canvas.add_component<pt::Canvas>();
        for (int i = 0; i < elements; ++i) {
            pt::GameObject& e = make("E", &canvas.transform());
            auto* rt = e.add_component<pt::RectTransform>();
            rt->anchored_position = {static_cast<float>(i % 20) * 60 - 600,
                                     static_cast<float>(i / 20) * 60 - 300};
            rt->size_delta = {56, 40};
            if (i % 2 == 0) {
                e.add_component<pt::Image>()->color = pt::Color{0.2f, 0.5f, 0.3f, 0.9f};
            } else {
                e.add_component<pt::Text>()->text = "Coins " + std::to_string(i);
            }
        }
        engine.world().make_live(*scene);
    }
};

pt::engine::Window& window() {
    static std::unique_ptr<pt::engine::Window> w = [] {
        pt::engine::WindowOptions o;
        o.offscreen = true;
        std::string error;
        auto made = pt::engine::Window::open(o, pt::engine::default_content_root(), error);
        if (!made) {
            std::fprintf(stderr, "no offscreen window: %s\n", error.c_str());
            std::exit(1);
        }
        return made;
    }();
    return *w;
}

// A whole frame's drawing, as the window does it at step 9.
void BM_DrawFrame(benchmark::State& state) {
    pt::engine::Window& w = window();
    Town town(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (int i = 0; i < 5; ++i) w.draw(town.engine.world());  // caches and buffers grow here
    const long long allocations_before = process_allocations::count.load();
    long frames = 0;
    for (auto _ : state) {
        const double start = thread_seconds();
        w.draw(town.engine.world());
        state.SetIterationTime(thread_seconds() - start);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(process_allocations::count.load() - allocations_before) /
        static_cast<double>(frames);
    state.counters["batches"] = w.renderer().stats().mesh_batches;
    state.counters["meshes_drawn"] = w.renderer().stats().meshes_drawn;
}
BENCHMARK(BM_DrawFrame)->Args({5000, 200})->UseManualTime()->Unit(benchmark::kMillisecond);

// The same frame through the counting stubs: our side of drawing, without any driver.
void BM_DrawFrameNoDriver(benchmark::State& state) {
    Town town(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    pt::engine::gl::TableScope keep_real_table;
    pt::engine::GlRenderer renderer;
    std::string error;
    if (!renderer.init(pt::engine::gl::stub_function, pt::engine::default_content_root(), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    pt::engine::SceneView view;
    pt::engine::UiFrame ui;
    const pt::Vec2 size(1280, 720);
    auto frame = [&] {
        pt::engine::gather_scene(town.engine.world(), size, view);
        ui.clear();
        pt::engine::layout_ui(town.engine.world(), size, {0, 0, size.x, size.y}, view.camera, {},
                              ui);
        pt::engine::layout_markers(town.engine.world(), view, size, ui);
        renderer.draw(view, ui, 1280, 720);
        renderer.present(1280, 720);
    };
    for (int i = 0; i < 5; ++i) frame();
    const long long allocations_before = process_allocations::count.load();
    pt::engine::gl::reset_stub_calls();
    long frames = 0;
    for (auto _ : state) {
        const double start = thread_seconds();
        frame();
        state.SetIterationTime(thread_seconds() - start);
        ++frames;
    }
    const double n = static_cast<double>(frames);
    state.counters["allocs_per_frame"] =
        static_cast<double>(process_allocations::count.load() - allocations_before) / n;
    state.counters["gl_calls_per_frame"] = static_cast<double>(pt::engine::gl::stub_calls()) / n;
    state.counters["draw_calls_per_frame"] =
        static_cast<double>(pt::engine::gl::stub_calls("DrawElementsInstanced") +
                            pt::engine::gl::stub_calls("DrawArrays")) /
        n;
    state.counters["batches"] = renderer.stats().mesh_batches;
    state.counters["shadow_draws"] = renderer.stats().shadow_draws;
}
BENCHMARK(BM_DrawFrameNoDriver)->Args({5000, 200})->UseManualTime()->Unit(benchmark::kMillisecond);

// Reading the scene and laying out the interface alone, without GL.
void BM_GatherAndLayout(benchmark::State& state) {
    Town town(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    pt::engine::SceneView view;
    pt::engine::UiFrame ui;
    const pt::Vec2 size(1280, 720);
    for (auto _ : state) {
        pt::engine::gather_scene(town.engine.world(), size, view);
        ui.clear();
        pt::engine::layout_ui(town.engine.world(), size, {0, 0, 1280, 720}, view.camera, {}, ui);
        benchmark::DoNotOptimize(ui.items.data());
    }
}
BENCHMARK(BM_GatherAndLayout)->Args({5000, 200})->Unit(benchmark::kMillisecond);

}  // namespace
