// The cost of a frame: the engine's per-frame calls against a raw loop of the same virtual
// calls, a frame with a large schedule waiting against an empty frame, and what unloading a
// scene and destroying objects cost as they grow.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/engine.h"
#include "own_component.h"
#include "platform/object.h"

namespace {

class Spinner : public pt::Behaviour {
  public:
    int turns = 0;
    void update() override { ++turns; }
    void Tick() { ++turns; }
    static void reflect(pt::TypeBuilder<Spinner>& t) { t.op("Tick", &Spinner::Tick); }
};
OWN_COMPONENT(Spinner)

// No moments of its own: it only owns routines and delayed calls.
class Sleeper : public pt::Behaviour {
  public:
    int calls = 0;
    void Wake() { ++calls; }
    pt::Routine Sleep() { co_await pt::wait_seconds(1e9); }
    static void reflect(pt::TypeBuilder<Sleeper>& t) { t.op("Wake", &Sleeper::Wake); }
};
OWN_COMPONENT(Sleeper)

// A scene of n objects with one behaviour each, all started.
template <class B>
struct World {
    pt::engine::Engine engine;
    pt::engine::SceneRecord* scene;
    std::vector<B*> spinners;
    explicit World(int n) {
        scene = &engine.world().new_scene("Bench", 0, true);
        scene->single = true;
        fill(*scene, n);
        engine.step();  // everything has started
    }
    void fill(pt::engine::SceneRecord& into, int n) {
        for (int i = 0; i < n; ++i) {
            pt::GameObject& o = engine.world().create_object("S", into);
            engine.world().activate_new(o);
            spinners.push_back(o.add_component<B>());
        }
    }
};

void BM_FrameOfBehaviours(benchmark::State& state) {
    World<Spinner> w(static_cast<int>(state.range(0)));
    for (auto _ : state) w.engine.step();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameOfBehaviours)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);

void BM_RawVirtualLoop(benchmark::State& state) {
    World<Spinner> w(static_cast<int>(state.range(0)));
    std::vector<pt::Behaviour*> base(w.spinners.begin(), w.spinners.end());
    for (auto _ : state) {
        for (pt::Behaviour* b : base) b->update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawVirtualLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000);

void BM_FrameWithLargeSchedule(benchmark::State& state) {
    World<Sleeper> w(1000);
    for (int i = 0; i < 100000; ++i) {
        Sleeper* s = w.spinners[static_cast<std::size_t>(i % 1000)];
        s->start_routine(s->Sleep());
        s->invoke("Wake", 1e9);
    }
    for (auto _ : state) w.engine.step();
}
BENCHMARK(BM_FrameWithLargeSchedule);

void BM_FrameWithEmptySchedule(benchmark::State& state) {
    World<Sleeper> w(1000);
    for (auto _ : state) w.engine.step();
}
BENCHMARK(BM_FrameWithEmptySchedule);

// Removing a loaded scene of n objects, each with a started behaviour; a small scene stays.
void BM_UnloadScene(benchmark::State& state) {
    World<Spinner> w(10);
    for (auto _ : state) {
        state.PauseTiming();
        pt::engine::SceneRecord& extra = w.engine.world().new_scene("Extra", 1, true);
        w.fill(extra, static_cast<int>(state.range(0)));
        w.engine.step();
        state.ResumeTiming();
        w.engine.world().remove_scene(extra);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnloadScene)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Destroying n objects of a scene in one frame, in the order they were made.
void BM_DestroyObjects(benchmark::State& state) {
    World<Spinner> w(10);
    for (auto _ : state) {
        state.PauseTiming();
        w.spinners.clear();
        w.fill(*w.scene, static_cast<int>(state.range(0)));
        w.engine.step();
        for (Spinner* s : w.spinners) pt::destroy(s->game_object());
        state.ResumeTiming();
        w.engine.step();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DestroyObjects)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
