// The cost of physics: moving trigger volumes that meet their neighbours, the same movers
// without colliders (what the behaviours alone cost), a step of a world at rest, and queries
// right after one object moved in a world of resting colliders. The trigger workload is the
// peer engine's (bench/compare_triggers.sh runs both): the same generator, cube and speeds.
// Its own executable, since it counts every heap allocation of its process, Bullet's among them
// (process_allocations.h).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "own_component.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "process_allocations.h"

namespace {

long enters = 0, exits = 0;

// The peer's 31-bit generator, so both draw the same positions and speeds.
struct Lcg {
    std::uint64_t x = 12345;
    float next() {
        x = (1103515245 * x + 12345) % 2147483648u;
        return static_cast<float>(static_cast<double>(x) / 2147483648.0);
    }
};

// Moves its object by its own velocity every fixed step, bouncing off the walls of the cube.
class BenchMover : public pt::Behaviour {
  public:
    pt::Vec3 pos{0, 0, 0}, vel{0, 0, 0};
    float limit = 1;
    void fixed_update() override {
        pos += vel;
        for (int a = 0; a < 3; ++a) {
            if (pos[a] < 0) {
                pos[a] = -pos[a];
                vel[a] = -vel[a];
            }
            if (pos[a] > limit) {
                pos[a] = 2 * limit - pos[a];
                vel[a] = -vel[a];
            }
        }
        transform().set_position(pos);
    }
};
OWN_COMPONENT(BenchMover)

// A mover whose sphere trigger counts what enters and leaves it.
class BenchTriggerMover : public BenchMover {
  public:
    void on_trigger_enter(pt::Collider&) override { ++enters; }
    void on_trigger_exit(pt::Collider&) override { ++exits; }
};
OWN_COMPONENT(BenchTriggerMover)

// Counts what enters and leaves its object's triggers, without moving.
class BenchTriggerCounter : public pt::Behaviour {
  public:
    void on_trigger_enter(pt::Collider&) override { ++enters; }
    void on_trigger_exit(pt::Collider&) override { ++exits; }
};
OWN_COMPONENT(BenchTriggerCounter)

struct Movers {
    pt::engine::Engine engine;
    explicit Movers(int n, bool triggers) {
        pt::engine::SceneRecord& scene = engine.world().new_scene("Bench", 0, true);
        scene.single = true;
        pt::time::set_fixed_delta(1.0f / 60.0f);  // one physics step per frame, as the peer's
        const float side = static_cast<float>(std::cbrt(4.18879 * n));
        Lcg rnd;
        for (int i = 0; i < n; ++i) {
            pt::GameObject& o = engine.world().create_object("M", scene);
            BenchMover* m =
                triggers ? o.add_component<BenchTriggerMover>() : o.add_component<BenchMover>();
            if (triggers) {
                auto* s = o.add_component<pt::SphereCollider>();
                s->radius = 0.5f;
                s->is_trigger = true;
            }
            m->limit = side;
            const float px = rnd.next() * side, py = rnd.next() * side, pz = rnd.next() * side;
            m->pos = pt::Vec3(px, py, pz);
            const float vx = (rnd.next() - 0.5f) * 0.1f, vy = (rnd.next() - 0.5f) * 0.1f,
                        vz = (rnd.next() - 0.5f) * 0.1f;
            m->vel = pt::Vec3(vx, vy, vz);
            o.transform().set_position(m->pos);
            engine.world().activate_new(o);
        }
        for (int i = 0; i < 30; ++i) engine.step(1.0 / 60.0);  // the peer's warm-up
    }
};

// Runs frames of one fixed step each and reports the time per step and per collider, the
// reports per step and the heap allocations per step.
void run_steps(benchmark::State& state, bool triggers) {
    const int n = static_cast<int>(state.range(0));
    Movers w(n, triggers);
    enters = exits = 0;
    const long long allocations = process_allocations::made_by([&] {
        for (auto _ : state) w.engine.step(1.0 / 60.0);
    });
    const double steps = static_cast<double>(state.iterations());
    state.counters["us_per_collider"] =
        benchmark::Counter(steps * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["enters_per_step"] = static_cast<double>(enters) / steps;
    state.counters["exits_per_step"] = static_cast<double>(exits) / steps;
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / steps;
    const auto& last = w.engine.physics().last_step();
    state.counters["broad_pairs"] = static_cast<double>(last.broad_pairs);
    state.counters["narrow_checks"] = static_cast<double>(last.narrow_checks);
}

void BM_MovingTriggers(benchmark::State& state) {
    run_steps(state, true);
}
BENCHMARK(BM_MovingTriggers)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same movers without colliders: the cost of the behaviours themselves, to subtract.
void BM_MoversWithoutPhysics(benchmark::State& state) {
    run_steps(state, false);
}
BENCHMARK(BM_MoversWithoutPhysics)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// N resting solid boxes on a grid; each iteration moves one of them and casts a ray at it (or
// looks for what overlaps it). The cost should not grow with N.
struct Yard {
    pt::engine::Engine engine;
    std::vector<pt::GameObject*> crates;
    explicit Yard(int n) {
        pt::engine::SceneRecord& scene = engine.world().new_scene("Bench", 0, true);
        scene.single = true;
        const int row = static_cast<int>(std::ceil(std::sqrt(n)));
        for (int i = 0; i < n; ++i) {
            pt::GameObject& o = engine.world().create_object("C", scene);
            o.add_component<pt::BoxCollider>();
            o.transform().set_position(pt::Vec3(3.0f * (i % row), 0, 3.0f * (i / row)));
            engine.world().activate_new(o);
            crates.push_back(&o);
        }
        for (int i = 0; i < 180; ++i) engine.step(1.0 / 60.0);  // all at rest for a while
    }
};

// A step of a world at rest: N crates with a trigger over every tenth, nothing moving. What is
// left is reading every collider's fields and reporting the stays.
void BM_StepAtRest(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Yard y(n);
    for (int i = 0; i < n; i += 10) {
        pt::GameObject& o = y.engine.world().create_object("T", *y.engine.world().active_scene());
        o.add_component<BenchTriggerCounter>();
        auto* box = o.add_component<pt::BoxCollider>();
        box->is_trigger = true;
        o.transform().set_position(y.crates[static_cast<std::size_t>(i)]->transform().position());
        y.engine.world().activate_new(o);
    }
    for (int i = 0; i < 10; ++i) y.engine.step(1.0 / 60.0);
    const long long allocations = process_allocations::made_by([&] {
        for (auto _ : state) y.engine.step(1.0 / 60.0);
    });
    const double steps = static_cast<double>(state.iterations());
    state.counters["us_per_collider"] = benchmark::Counter(
        steps * (n + n / 10), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / steps;
}
BENCHMARK(BM_StepAtRest)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Each iteration moves one crate (or none, `move` false: what the query alone costs) and asks.
template <class Query>
void run_queries(benchmark::State& state, bool move, Query query) {
    const int n = static_cast<int>(state.range(0));
    Yard y(n);
    std::size_t k = 0;
    bool up = false;
    benchmark::DoNotOptimize(query(y.crates[0]->transform().position()));  // Bullet takes all in
    const long long before = process_allocations::count.load();
    for (auto _ : state) {
        pt::GameObject& o = *y.crates[k];
        k = (k + 7919) % y.crates.size();
        pt::Vec3 p = o.transform().position();
        if (move) {
            up = !up;
            p.y = up ? 0.25f : 0.0f;
            o.transform().set_position(p);
        }
        benchmark::DoNotOptimize(query(p));
    }
    state.counters["allocs_per_query"] =
        static_cast<double>(process_allocations::count.load() - before) /
        static_cast<double>(state.iterations());
}

bool ray_down(pt::Vec3 at) {
    pt::physics::RaycastHit hit;
    return pt::physics::raycast(at + pt::Vec3(0, 5, 0), pt::Vec3(0, -1, 0), 10, hit);
}

std::size_t overlap_edge(pt::Vec3 at) {
    static std::vector<pt::Collider*> found(16);
    return pt::physics::overlap_sphere(at + pt::Vec3(0.8f, 0, 0), 0.5f, found);
}

void BM_RaycastAtRest(benchmark::State& state) {
    run_queries(state, false, ray_down);
}
BENCHMARK(BM_RaycastAtRest)->Arg(100)->Arg(1000)->Arg(10000);

void BM_RaycastAfterOneMove(benchmark::State& state) {
    run_queries(state, true, ray_down);
}
BENCHMARK(BM_RaycastAfterOneMove)->Arg(100)->Arg(1000)->Arg(10000);

void BM_OverlapAtRest(benchmark::State& state) {
    run_queries(state, false, overlap_edge);
}
BENCHMARK(BM_OverlapAtRest)->Arg(100)->Arg(1000)->Arg(10000);

void BM_OverlapAfterOneMove(benchmark::State& state) {
    run_queries(state, true, overlap_edge);
}
BENCHMARK(BM_OverlapAfterOneMove)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
