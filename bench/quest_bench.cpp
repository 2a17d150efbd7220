// The quest scene under load: the shipped quest gameplay with 200 enemies (wolves, foxes that
// shoot, bears) chasing the dog and 50 hunted animals wandering about, played headless at the
// game's own frame (1/60 s) and physics step (0.02 s) once the quest has started. The dog runs
// a wide circle a little faster than the enemies chase, so they stream after it; it cannot be
// worn down, so no death resets the scene mid-run. Prints how many times faster than real time
// the scene plays, how many enemies chase and attack, and the heap allocations per step once
// the quest is running, the cost per animal and step, what the last physics step did and how
// many colliders each query read again, and a hash of where every animal ended (its name,
// whether it is active, and its world position's bits, in scene order), so that a change meant
// to cost less can be shown to leave every animal where it was.
//
//   pawtown_quest [--seconds=60] [--enemies=200] [--animals=50]
//
// It has an executable of its own because it counts every heap allocation of the process.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/physics_world.h"
#include "engine/scene_manager.h"
#include "engine/settings_store.h"
#include "own_component.h"
#include "platform/animal_stats.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "process_allocations.h"
#include "quest_flow/combat/Patrol.h"
#include "quest_flow/components.h"
#include "quest_flow/quests/QuestManager.h"

namespace {

using namespace pt;

struct Settings {
    double seconds = 60;
    int enemies = 200;
    int animals = 50;
};
Settings g_settings;

constexpr float CircleRadius = 45;
constexpr float DogSpeed = 6;  // the wolves chase at 5

// Moves the dog round its circle every physics step, before anyone looks at it.
class DogRunner : public Behaviour {
  public:
    double angle = 0;
    void fixed_update() override {
        angle += DogSpeed / CircleRadius * time::fixed_delta();
        transform().set_position({CircleRadius * static_cast<float>(std::cos(angle)), 0,
                                  CircleRadius * static_cast<float>(std::sin(angle))});
    }
};
OWN_COMPONENT(DogRunner)

// One of the scene's own animals, to copy: the land's wolves, foxes and bears, rabbits, deer and
// wolf cubs are what the quests hunt.
GameObject& animal(const char* path) {
    GameObject* a = find_object(path);
    if (!a) {
        std::fprintf(stderr, "no animal %s in the quest gameplay\n", path);
        std::exit(1);
    }
    return *a;
}

// A point in the ring between the circle and the meadow's edge.
Vec3 somewhere(float inner, float outer) {
    const float a = random::range(0.0f, 6.2831853f);
    const float r = random::range(inner, outer);
    return {r * std::cos(a), 0, r * std::sin(a)};
}

// FNV-1a over bytes.
void mix(std::uint64_t& h, const void* data, std::size_t size) {
    const auto* b = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
}

// Where every animal under the root is, depth first in scene order.
void hash_places(const Transform& t, std::uint64_t& h) {
    const GameObject& o = t.game_object();
    mix(h, o.name().data(), o.name().size());
    const bool active = o.active_in_hierarchy();
    mix(h, &active, sizeof active);
    const Vec3 p = t.position();
    mix(h, &p, sizeof p);
    for (int i = 0; i < t.child_count(); ++i) hash_places(t.child(i), h);
}

struct Figures {
    double wall = 0;
    long long allocations = 0;
    long long steps = 0;
    int chasing = 0, attacking = 0, patrolling = 0;
    engine::PhysicsWorld::StepStats physics;  // the last step's
    double queries_per_step = 0, reads_per_query = 0;
    std::uint64_t places = 0xcbf29ce484222325ull;
};

Figures run() {
    char folder[] = "/tmp/pawtown-quest-bench-XXXXXX";
    if (!mkdtemp(folder)) std::exit(1);
    engine::SettingsStore store;
    store.open(std::string(folder) + "/settings.db");
    engine::use_store(&store);

    engine::Engine engine;
    random::seed(7);
    prefs::set_int("FirstAttempt", 1);  // a returning player: the quest starts at once
    if (!engine.scenes().use_flow("quest")) std::exit(1);
    engine.scenes().load(1, LoadMode::single);
    engine.step();
    engine.step();

    // The dog: out of reach of every bullet's harm, running its circle.
    GameObject* dog = find_object("Dog");
    dog->add_component<DogRunner>();
    auto* stats = dog->get_component<AnimalStats>();
    stats->stats[AnimalStats::health_stat] = {"health", 1e30f, 1e30f};

    Transform& animals = find_object("Animals")->transform();
    const char* enemies[] = {"Animals/Wolf1/Wolf", "Animals/Fox1/Fox", "Animals/Bear1/Bear"};
    const char* prey[] = {"Animals/Rabbit1", "Animals/Deer1", "Animals/WolfCub1"};
    std::vector<Patrol*> patrols;
    for (int i = 0; i < g_settings.enemies; ++i) {
        GameObject& e =
            instantiate(animal(enemies[i % 3]), somewhere(55, 110), Quat(1, 0, 0, 0), &animals);
        Patrol* p = e.get_component<Patrol>();
        p->StartChaseDistance = 1000;  // everyone hunts the dog
        p->LoseDistance = 1000;
        patrols.push_back(p);
    }
    for (int i = 0; i < g_settings.animals; ++i)
        instantiate(animal(prey[i % 3]), somewhere(10, 110), Quat(1, 0, 0, 0), &animals);

    // Warm up: everyone starts, the agents find their ways, the pools grow to their size.
    engine.run_frames(120);

    Figures f;
    const long long frames = static_cast<long long>(g_settings.seconds * 60);
    const long long allocations = process_allocations::count.load();
    const auto queries = engine.physics().query_stats();
    const auto t0 = std::chrono::steady_clock::now();
    engine.run_frames(frames);
    const auto t1 = std::chrono::steady_clock::now();
    const auto after = engine.physics().query_stats();
    f.allocations = process_allocations::count.load() - allocations;
    f.steps = static_cast<long long>(g_settings.seconds / time::fixed_delta() + 0.5);
    f.wall = std::chrono::duration<double>(t1 - t0).count();
    f.physics = engine.physics().last_step();
    f.queries_per_step = static_cast<double>(after.syncs - queries.syncs) / f.steps;
    f.reads_per_query = static_cast<double>(after.reads - queries.reads) /
                        static_cast<double>(std::max<std::uint64_t>(1, after.syncs - queries.syncs));
    hash_places(animals, f.places);
    for (Patrol* p : patrols) {
        f.chasing += p->AIState == Patrol::State::Chase;
        f.attacking += p->AIState == Patrol::State::Attack;
        f.patrolling += p->AIState == Patrol::State::Run;
    }
    engine::use_store(nullptr);
    std::filesystem::remove_all(folder);
    return f;
}

bool parse(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--seconds=", 0) == 0)
            g_settings.seconds = std::strtod(a.c_str() + 10, nullptr);
        else if (a.rfind("--enemies=", 0) == 0)
            g_settings.enemies = std::atoi(a.c_str() + 10);
        else if (a.rfind("--animals=", 0) == 0)
            g_settings.animals = std::atoi(a.c_str() + 10);
        else
            return false;
    }
    return g_settings.seconds > 0 && g_settings.enemies >= 0 && g_settings.animals >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    register_quest_flow_components();
    if (!parse(argc, argv)) {
        std::fprintf(stderr,
                     "usage: pawtown_quest [--seconds=60] [--enemies=200] [--animals=50]\n");
        return 2;
    }
    const Figures f = run();
    std::printf(
        "quest enemies=%d animals=%d game_s=%.0f wall_s=%.3f realtime_factor=%.1f "
        "allocs_per_step=%.3f chasing=%d attacking=%d patrolling=%d ns_per_animal_step=%.0f "
        "colliders=%zu retested=%zu broad_pairs=%zu narrow_checks=%zu overlapping=%zu "
        "queries_per_step=%.0f reads_per_query=%.2f places=%016llx\n",
        g_settings.enemies, g_settings.animals, g_settings.seconds, f.wall,
        g_settings.seconds / f.wall,
        static_cast<double>(f.allocations) / static_cast<double>(f.steps), f.chasing, f.attacking,
        f.patrolling,
        f.wall * 1e9 / static_cast<double>(f.steps) / (g_settings.enemies + g_settings.animals),
        f.physics.colliders, f.physics.retested, f.physics.broad_pairs, f.physics.narrow_checks,
        f.physics.overlapping, f.queries_per_step, f.reads_per_query,
        static_cast<unsigned long long>(f.places));
    return 0;
}
