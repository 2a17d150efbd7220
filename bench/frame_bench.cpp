// The cost of a frame: the engine's per-frame calls against a raw loop of the same virtual
// calls, and a frame with a large schedule waiting against an empty frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/engine.h"
#include "platform/object.h"

namespace {

class Spinner : public pt::Behaviour {
  public:
    int turns = 0;
    void update() override { ++turns; }
    void Tick() { ++turns; }
    static void reflect(pt::TypeBuilder<Spinner>& t) { t.op("Tick", &Spinner::Tick); }
};
PT_COMPONENT(Spinner)

// No moments of its own: it only owns routines and delayed calls.
class Sleeper : public pt::Behaviour {
  public:
    int calls = 0;
    void Wake() { ++calls; }
    pt::Routine Sleep() { co_await pt::wait_seconds(1e9); }
    static void reflect(pt::TypeBuilder<Sleeper>& t) { t.op("Wake", &Sleeper::Wake); }
};
PT_COMPONENT(Sleeper)

template <class B>
struct World {
    pt::engine::Engine engine;
    pt::engine::SceneRecord* scene;
    std::vector<B*> spinners;
    explicit World(int n) {
        scene = &engine.world().new_scene("Bench", 0, true);
        scene->single = true;
        for (int i = 0; i < n; ++i) {
            pt::GameObject& o = engine.world().create_object("S", *scene);
            engine.world().activate_new(o);
            spinners.push_back(o.add_component<B>());
        }
        engine.step();  // everything has started
    }
};

void BM_FrameOfBehaviours(benchmark::State& state) {
    World<Spinner> w(static_cast<int>(state.range(0)));
    for (auto _ : state) w.engine.step();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameOfBehaviours)->Arg(1000)->Arg(10000);

void BM_RawVirtualLoop(benchmark::State& state) {
    World<Spinner> w(static_cast<int>(state.range(0)));
    std::vector<pt::Behaviour*> base(w.spinners.begin(), w.spinners.end());
    for (auto _ : state) {
        for (pt::Behaviour* b : base) b->update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawVirtualLoop)->Arg(1000)->Arg(10000);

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

}  // namespace

BENCHMARK_MAIN();
