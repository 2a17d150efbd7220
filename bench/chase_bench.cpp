// The chase: N enemies on a flat 200 x 200 meadow baked into a navigation mesh of 10 x 10
// tiles, and a player running a circle of radius 30. Every physics step (30 a second) each
// enemy measures its distance to the player and, while chasing, tests that it can reach the
// player and renews its agent's destination, as the enemy patrol does; the agents walk them
// along the mesh every frame. Prints steps per second, memory per enemy and heap allocations
// per step in steady state.
//
//   pawtown_chase [--n=100,1000,10000] [--steps=300] [--lose=60] [--full-path]
//
// (--lose=100000: everyone always chases. --full-path: each chasing enemy also asks for the
// corners of its way every step, a full search as the peer makes, to compare like with like.) It
// has an executable of its own because it counts every heap allocation of the process.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "own_component.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/time.h"
#include "process_allocations.h"

namespace {

using namespace pt;

struct Settings {
    std::vector<int> counts{100, 1000, 10000};
    int steps = 300;
    float lose = 60;
    float start_chase = 40;
    bool full_path = false;
};
Settings g_settings;
Vec3 g_player{0, 0, 0};

// The player, running its circle: made first, so it moves before the enemies look.
class Runner : public Behaviour {
  public:
    int steps = 0;
    void fixed_update() override {
        ++steps;
        const float a = 0.01f * static_cast<float>(steps);
        g_player = {30 * std::cos(a), 0, 30 * std::sin(a)};
        transform().set_position(g_player);
    }
};
OWN_COMPONENT(Runner)

// The enemy's decision step: chase, give up (run) and attack, with the distances of the
// patrol AI; a chasing enemy tests its way to the player and renews its destination.
class Chaser : public Behaviour {
  public:
    enum class State { Run, Attack, Chase };
    State state = State::Chase;
    bool reachable = true;
    NavMeshAgent* agent = nullptr;
    NavMeshPath path;

    void start() override {
        agent = get_component<NavMeshAgent>();
        agent->auto_braking = false;
        agent->speed = 5;
        agent->acceleration = 1000;  // the peer steps at full speed at once
        agent->stopping_distance = 2;
    }
    void fixed_update() override {
        const float d = glm::distance(transform().position(), g_player);
        switch (state) {
            case State::Chase:
                if (d > g_settings.lose) {
                    state = State::Run;
                } else if (d < agent->stopping_distance) {
                    state = State::Attack;
                } else {
                    agent->calculate_path(g_player, path);
                    reachable = path.status() == NavPathStatus::complete;
                    if (g_settings.full_path) reachable = !path.corners().empty() && reachable;
                }
                break;
            case State::Run:
                if (d < g_settings.start_chase) state = State::Chase;
                break;
            case State::Attack:
                if (d > agent->stopping_distance + 1) state = State::Chase;
                break;
        }
        if (state == State::Chase) agent->set_destination(g_player);
    }
};
OWN_COMPONENT(Chaser)

struct Figures {
    double wall = 0;
    double bytes_per_enemy = 0;
    long long steady_allocations = 0;
    int steady_steps = 0;
    int polygons = 0;
    std::uint64_t searches = 0, retargets = 0;
    int unreachable = 0;
    int attacking = 0;  // enemies that caught up with the player
};

Figures run(int n) {
    Figures f;
    engine::EngineOptions options;
    options.frame_seconds = 1.0 / 30.0;  // one physics step a frame, as the peer runs
    engine::Engine engine(options);
    time::set_fixed_delta(1.0f / 30.0f);
    engine::World& world = engine.world();
    engine::SceneRecord& scene = world.new_scene("Chase", 0, true);
    scene.single = true;

    GameObject& player = world.create_object("Player", scene);
    world.activate_new(player);
    player.add_component<Runner>();
    GameObject& meadow = world.create_object("Meadow", scene);
    meadow.transform().set_position({0, -0.5f, 0});
    world.activate_new(meadow);
    meadow.add_component<BoxCollider>()->size = {200, 1, 200};
    GameObject& nav = world.create_object("Nav", scene);
    world.activate_new(nav);
    auto* surface = nav.add_component<NavMeshSurface>();
    surface->tile_size = 10;
    surface->cell_size = 0.5f;
    surface->layers = 1;
    engine.step();  // bakes before the clock starts, as the peer builds its mesh first
    engine.navigation().stats() = {};

    random::seed(42);
    const long long before = process_allocations::live_bytes.load();
    std::vector<Chaser*> chasers;
    for (int i = 0; i < n; ++i) {
        GameObject& e = world.create_object("Enemy", scene);
        e.set_layer(8);
        e.transform().set_position({random::range(-90.0f, 90.0f), 0, random::range(-90.0f, 90.0f)});
        world.activate_new(e);
        e.add_component<NavMeshAgent>();
        chasers.push_back(e.add_component<Chaser>());
    }
    f.bytes_per_enemy = static_cast<double>(process_allocations::live_bytes.load() - before) / n;

    const int warm = std::min(10, g_settings.steps / 2);
    long long allocations_at_warm = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < g_settings.steps; ++s) {
        if (s == warm) allocations_at_warm = process_allocations::count.load();
        engine.step();
    }
    const auto t1 = std::chrono::steady_clock::now();
    f.steady_allocations = process_allocations::count.load() - allocations_at_warm;
    f.steady_steps = g_settings.steps - warm;
    f.wall = std::chrono::duration<double>(t1 - t0).count();
    f.searches = engine.navigation().stats().searches;
    f.retargets = engine.navigation().stats().retargets;
    for (Chaser* c : chasers) {
        f.unreachable += c->reachable ? 0 : 1;
        f.attacking += c->state == Chaser::State::Attack ? 1 : 0;
    }
    std::vector<const engine::NavDebugMesh*> meshes;
    engine.navigation().debug_meshes(meshes);
    for (const engine::NavDebugMesh* m : meshes) f.polygons += m->polygons;
    return f;
}

bool parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--n=", 0) == 0) {
            g_settings.counts.clear();
            for (const char* p = a.c_str() + 4; *p;) {
                char* end = nullptr;
                const long v = std::strtol(p, &end, 10);
                if (end == p || v <= 0) return false;
                g_settings.counts.push_back(static_cast<int>(v));
                p = *end == ',' ? end + 1 : end;
            }
        } else if (a.rfind("--steps=", 0) == 0) {
            g_settings.steps = std::atoi(a.c_str() + 8);
        } else if (a.rfind("--lose=", 0) == 0) {
            g_settings.lose = std::strtof(a.c_str() + 7, nullptr);
        } else if (a == "--full-path") {
            g_settings.full_path = true;
        } else {
            return false;
        }
    }
    return g_settings.steps > 0 && !g_settings.counts.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (!parse(argc, argv)) {
        std::fprintf(stderr,
                     "usage: pawtown_chase [--n=100,1000,10000] [--steps=300] [--lose=60]\n");
        return 2;
    }
    for (int n : g_settings.counts) {
        const Figures f = run(n);
        const double rate = g_settings.steps / f.wall;
        std::printf(
            "pawtown n=%d steps=%d wall_s=%.3f steps_per_s=%.1f realtime_factor=%.2f "
            "bytes_per_enemy=%.0f allocs_per_step=%.3f searches=%llu retargets=%llu "
            "polygons=%d attacking=%d unreachable=%d\n",
            n, g_settings.steps, f.wall, rate, rate / 30.0, f.bytes_per_enemy,
            static_cast<double>(f.steady_allocations) / f.steady_steps,
            static_cast<unsigned long long>(f.searches),
            static_cast<unsigned long long>(f.retargets), f.polygons, f.attacking, f.unreachable);
        std::fflush(stdout);
    }
    return 0;
}
