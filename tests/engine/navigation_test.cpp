// Navigation as a level designer and an enemy see it: a meadow baked into a mesh with a rock
// carved out, a wall to walk around and an island out of reach; agents that walk, stop short
// of their destination and follow one that moves; many chasing one target sharing one search; bakes
// kept between loads; bad settings that name their field; agents that leave nothing behind.
#include "platform/navigation.h"

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/navigation_cache.h"
#include "engine/navigation_geometry.h"
#include "engine/navigation_mesh.h"
#include "platform/mesh_renderers.h"
#include "platform/physics.h"
#include "test_support.h"

using namespace pt;
using pt::testing::component_at;
using pt::testing::object_at;
using pt::testing::TempDir;
using ::testing::HasSubstr;

namespace {

constexpr const char* kMeadow = "scenes/fixtures/navigation/meadow.json";

std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::size_t files_in(const std::filesystem::path& dir) {
    if (!std::filesystem::exists(dir)) return 0;
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

std::string all_errors() {
    std::string out;
    for (const auto& l : log::lines())
        if (l.level == log::Level::error) out += l.text + "\n";
    return out;
}

bool has_error(const std::string& part) {
    for (const auto& l : log::lines())
        if (l.level == log::Level::error && l.text.find(part) != std::string::npos) return true;
    return false;
}

float flat_distance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// One engine whose bakes are kept in the test's own folder. With a scene file it loads it
// (from the content folder, or from anywhere by absolute path) and runs the first frame; with
// none it starts with one empty live scene, "Nav".
class Game {
  public:
    Game(const std::filesystem::path& cache, const std::string& file) : engine(options(cache)) {
        const std::string path = std::filesystem::path(file).is_absolute()
                                     ? file
                                     : engine::default_content_root() + "/" + file;
        if (!file.empty()) {
            scene = engine.scenes().load_file_now(path, LoadMode::single);
            engine.step();
        } else {
            scene = &engine.world().new_scene("Nav", 0, true);
            scene->single = true;
        }
    }

    GameObject& add(const std::string& name, Vec3 position, int layer = 0) {
        GameObject& o = engine.world().create_object(name, *scene);
        o.transform().set_position(position);
        o.set_layer(layer);
        engine.world().activate_new(o);
        return o;
    }
    NavMeshAgent& fox() { return component_at<NavMeshAgent>("Fox"); }
    engine::NavigationWorld& nav() { return engine.navigation(); }
    void frames(int n) { engine.run_frames(n); }
    // Frames until the agent has come to rest (or a minute has passed).
    void until_still(NavMeshAgent& a) {
        int still = 0;
        for (int i = 0; i < 3600 && still < 10; ++i) {
            engine.step();
            still = glm::length(a.velocity()) < 1e-4f && !a.path_pending() ? still + 1 : 0;
        }
    }

    engine::Engine engine;
    engine::SceneRecord* scene = nullptr;

  private:
    static engine::EngineOptions options(const std::filesystem::path& cache) {
        engine::EngineOptions o;
        o.nav_cache = cache.string();
        return o;
    }
};

class NavigationTest : public ::testing::Test {
  protected:
    NavigationTest() { log::clear(); }
    std::filesystem::path cache() const { return dir_.path() / "cache"; }
    TempDir dir_;
};

TEST_F(NavigationTest, MeadowBakesIntoOneMeshThatAgentsStandOn) {
    Game g(cache(), kMeadow);
    EXPECT_TRUE(component_at<NavMeshSurface>("Nav").has_mesh());
    EXPECT_EQ(g.nav().mesh_count(), 1u);
    EXPECT_EQ(g.nav().stats().bakes, 1u);
    g.frames(1);
    EXPECT_TRUE(g.fox().is_on_navmesh());
    EXPECT_NEAR(object_at("Fox").transform().position().y, 0.0f, 0.25f);
    EXPECT_EQ(all_errors(), "");

    // The overlay's data: walkable triangles and polygon edges, some of them borders.
    std::vector<const engine::NavDebugMesh*> meshes;
    g.nav().debug_meshes(meshes);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_GT(meshes[0]->triangles.size(), 30u);
    EXPECT_EQ(meshes[0]->triangles.size() % 3, 0u);
    EXPECT_EQ(meshes[0]->edges.size(), 2 * meshes[0]->on_border.size());
    EXPECT_NE(std::count(meshes[0]->on_border.begin(), meshes[0]->on_border.end(), 1), 0);
}

TEST_F(NavigationTest, PathTestTellsReachableFromCutOffAndOffTheMesh) {
    Game g(cache(), kMeadow);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Vec3 target;
        NavPathStatus status;
    } cases[] = {
        {"across the meadow", {15, 0, 15}, NavPathStatus::complete},
        {"behind the wall", {12, 0, -8}, NavPathStatus::complete},
        {"a little above the ground", {5, 1.5f, 5}, NavPathStatus::complete},
        {"just off the meadow's edge", {20.3f, 0, 0}, NavPathStatus::complete},
        {"on the island", {40, 0, 0}, NavPathStatus::partial},
        {"on top of the crate, too high to climb", {-14, 3, 14}, NavPathStatus::partial},
        {"inside the crate", {-14, 0, 14}, NavPathStatus::invalid},
        {"inside the rock", {0, 0, 10}, NavPathStatus::invalid},
        {"high above the meadow", {0, 5, 0}, NavPathStatus::invalid},
        {"far away", {500, 0, 500}, NavPathStatus::invalid},
        {"beyond any number", {1e30f, 0, -1e30f}, NavPathStatus::invalid},
        {"not a number", {nan, 0, 0}, NavPathStatus::invalid},
    };
    NavMeshPath path;
    for (const Case& c : cases) {
        const bool found = g.fox().calculate_path(c.target, path);
        EXPECT_EQ(path.status(), c.status) << c.what;
        EXPECT_EQ(found, c.status != NavPathStatus::invalid) << c.what;
    }

    const Vec3 fox = object_at("Fox").transform().position();
    g.fox().calculate_path({12, 0, -8}, path);
    const std::vector<Vec3>& around = path.corners();
    ASSERT_GE(around.size(), 3u) << "the wall is in the way";
    EXPECT_LT(flat_distance(around.front(), fox), 0.01f);
    EXPECT_LT(flat_distance(around.back(), {12, 0, -8}), 0.01f);
    for (Vec3 corner : around)  // the way goes round the wall's ends, at least a radius off
        EXPECT_FALSE(corner.z > -16.4f && corner.z < 0.4f && std::abs(corner.x - 8) < 0.9f);

    g.fox().calculate_path({40, 0, 0}, path);
    ASSERT_FALSE(path.corners().empty());
    EXPECT_NEAR(path.corners().back().x, 19.5f, 0.3f) << "ends at the meadow's edge";
}

// Many asking the way to one target in a row are served by one search outward from it: each
// way starts where its asker stands, ends at the target, keeps off the wall and is about as
// short as Detour's own search for it alone. One asking from the island gets its partial way.
TEST_F(NavigationTest, ManyChasingOneTargetShareOneSearchAndGetSoundWays) {
    Game g(cache(), kMeadow);
    const Vec3 target{12, 0, -8};  // behind the wall
    std::vector<Vec3> starts;
    for (int i = 0; i < 40; ++i)
        starts.push_back({-18 + 0.9f * i, 0, (i % 2 ? 18.5f : -18.5f) + 0.02f * i});
    starts.push_back({40, 0, 0});  // on the island
    NavMeshPath path;
    const Vec3 across{0.5f, 1, 0.5f};
    auto way = [&](Vec3 from, Vec3 to) {
        EXPECT_TRUE(g.nav().calculate_path(from, across, to, across, path));
        return path.corners();
    };
    auto length = [](const std::vector<Vec3>& corners) {
        float l = 0;
        for (std::size_t i = 1; i < corners.size(); ++i)
            l += glm::distance(corners[i - 1], corners[i]);
        return l;
    };
    // Each alone, between asks for other targets: Detour's own search.
    std::vector<float> alone;
    for (Vec3 from : starts) {
        way(from, {0, 0, 0});
        alone.push_back(length(way(from, target)));
    }
    std::uint32_t ref = 0;
    Vec3 on;
    const auto mesh = g.nav().find_mesh(target, across, ref, on);
    ASSERT_TRUE(mesh);
    const std::uint64_t searches = mesh->target_searches();
    std::size_t close = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<Vec3> corners = way(starts[i], target);
        ASSERT_GE(corners.size(), 2u);
        EXPECT_LT(flat_distance(corners.front(), starts[i]), 0.6f);
        if (i + 1 == starts.size()) {
            EXPECT_NEAR(corners.back().x, 35.5f, 0.5f) << "ends at the island's edge";
            continue;
        }
        EXPECT_LT(flat_distance(corners.back(), target), 0.01f);
        for (std::size_t k = 1; k < corners.size(); ++k)
            for (float t = 0; t <= 1; t += 0.05f) {
                const Vec3 p = glm::mix(corners[k - 1], corners[k], t);
                EXPECT_FALSE(p.z > -16 && p.z < 0 && std::abs(p.x - 8) < 0.5f)
                    << "through the wall";
            }
        // The shared search picks a polygon's way for the polygon, not for the point in it: on
        // this coarse mesh a few starts in a large polygon go round the wall's far end.
        EXPECT_LT(length(corners), alone[i] * 1.4f + 0.5f);
        close += length(corners) < alone[i] * 1.05f + 0.5f;
    }
    EXPECT_GE(close, 3 * starts.size() / 4) << "most as short as their own search's";
    EXPECT_EQ(mesh->target_searches(), searches + 1) << "one search served them all";
}

TEST_F(NavigationTest, AgentStopsWithinItsStoppingDistance) {
    for (bool braking : {true, false}) {
        SCOPED_TRACE(braking ? "braking" : "not braking");
        Game g(cache(), kMeadow);
        NavMeshAgent& fox = g.fox();
        fox.auto_braking = braking;
        fox.stopping_distance = 3;
        const Vec3 goal{10, 0, 15};
        ASSERT_TRUE(fox.set_destination(goal));
        EXPECT_TRUE(fox.path_pending());
        EXPECT_TRUE(std::isinf(fox.remaining_distance()));
        g.frames(1);
        EXPECT_FALSE(fox.path_pending());
        EXPECT_GT(fox.remaining_distance(), 25.0f);
        g.until_still(fox);
        const float left = flat_distance(object_at("Fox").transform().position(), goal);
        EXPECT_LE(left, 3.0f);
        EXPECT_GT(left, braking ? 2.9f : 0.5f);
        EXPECT_LE(fox.remaining_distance(), 3.0f);
        EXPECT_TRUE(fox.has_path());
    }
}

// A wolf chases at full speed, without braking, and coasts to a stop once in its attack range:
// a slow phone's long frames must not carry it on through its stopping distance onto the very
// spot it ran for.
TEST_F(NavigationTest, AgentThatDoesNotBrakeStopsAsFarShortInLongFramesAsInShortOnes) {
    const Vec3 goal{10, 0, 15};
    auto rest_after_frames_of = [&](double seconds) {
        Game g(cache(), kMeadow);
        NavMeshAgent& fox = g.fox();
        fox.auto_braking = false;
        fox.speed = 5;
        fox.acceleration = 20;
        fox.stopping_distance = 1.6f;
        EXPECT_TRUE(fox.set_destination(goal));
        int still = 0;
        for (int i = 0; i < 2000 && still < 10; ++i) {
            g.engine.step(seconds);
            still = glm::length(fox.velocity()) < 1e-4f && !fox.path_pending() ? still + 1 : 0;
        }
        return flat_distance(object_at("Fox").transform().position(), goal);
    };
    const float short_frames = rest_after_frames_of(1.0 / 60);
    // Coasting from full speed takes it about 0.6 units into its stopping distance.
    EXPECT_GT(short_frames, 0.6f);
    EXPECT_LT(short_frames, 1.6f);
    for (double seconds : {0.05, 0.1, 0.2, 0.3, 1.0 / 3}) {
        SCOPED_TRACE(seconds);
        EXPECT_NEAR(rest_after_frames_of(seconds), short_frames, 0.2f);
    }
}

TEST_F(NavigationTest, WalkingARouteRemainingDistanceDropsBelowHalfAtEachPoint) {
    Game g(cache(), kMeadow);
    NavMeshAgent& fox = g.fox();
    fox.auto_braking = false;  // as enemies walk their rounds
    fox.speed = 2.5f;
    const std::vector<Vec3> route{{-10, 0, 5}, {5, 0, 5}, {12, 0, -8}};
    std::size_t next = 0;
    std::vector<float> reached;
    for (int step = 0; step < 60 * 60 && next <= route.size(); ++step) {
        if (!fox.path_pending() && fox.remaining_distance() < 0.5f) {
            if (next > 0)
                reached.push_back(
                    flat_distance(object_at("Fox").transform().position(), route[next - 1]));
            if (next < route.size()) fox.set_destination(route[next]);
            ++next;
        }
        g.frames(1);
    }
    ASSERT_EQ(reached.size(), route.size()) << "every point reached within a minute";
    for (float d : reached) EXPECT_LT(d, 0.5f);
}

TEST_F(NavigationTest, AgentGoesRoundTheWallNeverThroughIt) {
    Game g(cache(), kMeadow);
    GameObject& fox = object_at("Fox");
    fox.transform().set_position({4, 0, -8});
    g.fox().set_destination({12, 0, -8});
    bool inside = false;
    for (int i = 0; i < 60 * 30; ++i) {
        g.frames(1);
        const Vec3 p = fox.transform().position();
        inside |= p.z > -16 && p.z < 0 && std::abs(p.x - 8) < 0.5f;
    }
    EXPECT_FALSE(inside);
    EXPECT_LT(flat_distance(fox.transform().position(), {12, 0, -8}), 0.1f);
}

TEST_F(NavigationTest, WayLongerThanOneCorridorIsWalkedToTheEnd) {
    Game g(cache(), "");
    g.add("Lane", {0, -0.5f, 0}).add_component<BoxCollider>()->size = {400, 1, 3};
    auto* surface = g.add("Surface", {0, 0, 0}).add_component<NavMeshSurface>();
    surface->tile_size = 1;  // some 400 polygons in a row: more than a corridor holds
    surface->cell_size = 0.1f;
    surface->layers = 1;
    NavMeshAgent& fox = *g.add("Fox", {-195, 0, 0}, 8).add_component<NavMeshAgent>();
    fox.speed = 60;
    fox.acceleration = 200;
    fox.set_destination({195, 0, 0});
    g.until_still(fox);
    EXPECT_LT(flat_distance(object_at("Fox").transform().position(), {195, 0, 0}), 0.1f);
    EXPECT_GE(g.nav().stats().searches, 2u);
}

TEST_F(NavigationTest, DestinationMovingALittleStretchesTheCorridorInsteadOfSearching) {
    Game g(cache(), kMeadow);
    NavMeshAgent& fox = g.fox();
    for (int i = 0; i < 300; ++i) {  // the dog trots along; the fox is told every frame
        fox.set_destination({-5 + 0.05f * static_cast<float>(i), 0, 15});
        g.frames(1);
    }
    EXPECT_EQ(g.nav().stats().searches, 1u);
    EXPECT_GT(g.nav().stats().retargets, 250u);
    fox.set_destination({-5, 0, -15});  // the dog is somewhere else at once
    g.frames(1);
    EXPECT_EQ(g.nav().stats().searches, 2u);

    fox.set_destination({10, 0, 15});
    NavMeshPath path;
    fox.calculate_path({10, 0, 15}, path);
    g.until_still(fox);
    EXPECT_LT(flat_distance(object_at("Fox").transform().position(), {10, 0, 15}), 0.1f);
}

TEST_F(NavigationTest, BadBakeInputNamesSceneObjectAndFieldAndTheGameGoesOn) {
    struct Case {
        const char* field;  // empty: the fault lies in the scene
        void (*set)(NavMeshSurface&);
        bool ground;
        const char* says;
    } cases[] = {
        {"cell_size", [](NavMeshSurface& s) { s.cell_size = 0; }, true, "above 0"},
        {"cell_size",
         [](NavMeshSurface& s) {
             s.cell_size = 0.0015f;
             s.tile_size = 1;
             s.agent_radius = 0.1f;
         },
         true, "million cells"},
        {"cell_height", [](NavMeshSurface& s) { s.cell_height = -1; }, true, "above 0"},
        {"agent_radius", [](NavMeshSurface& s) { s.agent_radius = std::nanf(""); }, true, "number"},
        {"agent_slope", [](NavMeshSurface& s) { s.agent_slope = 95; }, true, "under 90"},
        {"agent_height", [](NavMeshSurface& s) { s.agent_height = 500; }, true, "255 cells"},
        {"tile_size", [](NavMeshSurface& s) { s.tile_size = 0.1f; }, true, "at least 4 cells"},
        {"", [](NavMeshSurface& s) { s.layers = 0; }, true, "nothing to walk on"},
        {"", [](NavMeshSurface&) {}, false, "nothing to walk on"},
        {"", [](NavMeshSurface& s) { s.agent_radius = 30; }, true, "flat and wide enough"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        log::clear();
        Game g(cache(), "");
        if (c.ground)
            g.add("Ground", {0, -0.5f, 0}).add_component<BoxCollider>()->size = {20, 1, 20};
        auto* surface = g.add("Surface", {0, 0, 0}).add_component<NavMeshSurface>();
        c.set(*surface);
        auto* agent = g.add("Fox", {0, 0, 0}, 8).add_component<NavMeshAgent>();
        g.frames(2);
        const std::string where =
            std::string("scene \"Nav\", object \"Surface\", component NavMeshSurface") +
            (*c.field ? std::string(", field ") + c.field : std::string(", during"));
        EXPECT_TRUE(has_error(where)) << all_errors();
        EXPECT_TRUE(has_error(c.says));
        EXPECT_TRUE(has_error("the scene has no navigation mesh"));
        EXPECT_FALSE(surface->has_mesh());
        NavMeshPath path;
        EXPECT_FALSE(agent->calculate_path({1, 0, 1}, path));
        EXPECT_EQ(path.status(), NavPathStatus::invalid);
        EXPECT_FALSE(agent->set_destination({1, 0, 1}));
        g.frames(5);
        EXPECT_EQ(g.engine.time().frame, 7);
    }
}

TEST_F(NavigationTest, ObjectWhosePlaceIsNotANumberIsLeftOutByName) {
    Game g(cache(), "");
    g.add("Ground", {0, -0.5f, 0}).add_component<BoxCollider>()->size = {20, 1, 20};
    g.add("Crate", {std::nanf(""), 0, 0}).add_component<BoxCollider>();
    auto* surface = g.add("Surface", {0, 0, 0}).add_component<NavMeshSurface>();
    g.frames(1);
    EXPECT_TRUE(
        has_error("Navigation bake of scene \"Nav\" leaves out object \"Crate\": its "
                  "position, rotation or scale is not a number"))
        << all_errors();
    EXPECT_TRUE(surface->has_mesh());
}

TEST_F(NavigationTest, AgentOffTheMeshStandsStillUntilPutOnIt) {
    Game g(cache(), kMeadow);
    NavMeshAgent& fox = g.fox();
    GameObject& body = object_at("Fox");
    body.transform().set_position({0, 0, 10});  // in the middle of the rock
    g.frames(1);
    EXPECT_FALSE(fox.is_on_navmesh());
    EXPECT_FALSE(fox.set_destination({15, 0, 15}));
    NavMeshPath path;
    EXPECT_FALSE(fox.calculate_path({15, 0, 15}, path));
    g.frames(10);
    EXPECT_EQ(body.transform().position(), Vec3(0, 0, 10));

    body.transform().set_position({5, 1.5f, 5});  // dropped just above the meadow
    g.frames(1);
    EXPECT_TRUE(fox.is_on_navmesh());
    EXPECT_NEAR(body.transform().position().y, 0.0f, 0.25f);
    EXPECT_TRUE(fox.calculate_path({15, 0, 15}, path));
}

// An agent off every mesh does not look again while it stands still, but a mesh baked under
// it since puts it on.
TEST_F(NavigationTest, AgentStandingOffTheMeshIsPutOnAMeshBakedUnderIt) {
    Game g(cache(), kMeadow);
    NavMeshAgent& fox = g.fox();
    GameObject& body = object_at("Fox");
    body.transform().set_position({0, 0, 10});  // in the middle of the rock
    g.frames(5);
    ASSERT_FALSE(fox.is_on_navmesh());
    destroy(object_at("Rock"));
    g.frames(1);
    component_at<NavMeshSurface>("Nav").bake();  // the rock rolled away
    g.frames(1);
    EXPECT_TRUE(fox.is_on_navmesh());
    EXPECT_NEAR(flat_distance(body.transform().position(), {0, 0, 10}), 0.0f, 0.25f);
    EXPECT_TRUE(fox.set_destination({15, 0, 15}));
}

TEST_F(NavigationTest, AgentThatDoesNotMoveItsObjectFollowsWhoeverDoes) {
    Game g(cache(), kMeadow);
    NavMeshAgent& fox = g.fox();
    GameObject& body = object_at("Fox");
    fox.update_position = false;
    fox.set_destination({-10, 0, 10});
    g.frames(2);
    const Vec3 start = body.transform().position();
    for (int i = 0; i < 60 * 6; ++i) {  // an animal controller walks where the agent wants
        body.transform().translate(fox.desired_velocity() * (1.0f / 60));
        g.frames(1);
    }
    EXPECT_LT(flat_distance(body.transform().position(), {-10, 0, 10}), 0.5f);
    EXPECT_NE(body.transform().position(), start);
}

TEST_F(NavigationTest, SecondLoadReusesTheBakeAndAChangedSceneBakesAgain) {
    {
        Game first(cache(), kMeadow);
        EXPECT_EQ(first.nav().stats().bakes, 1u);
        EXPECT_EQ(files_in(cache()), 1u);
        // The same scene loaded again in the same run: nothing read, nothing baked.
        first.engine.scenes().load_file_now(engine::default_content_root() + "/" + kMeadow,
                                            LoadMode::single);
        first.frames(1);
        EXPECT_EQ(first.nav().stats().bakes, 1u);
        EXPECT_EQ(first.nav().stats().memory_hits, 1u);
    }
    NavMeshPath path;
    {
        Game second(cache(), kMeadow);
        EXPECT_EQ(second.nav().stats().bakes, 0u);
        EXPECT_EQ(second.nav().stats().file_hits, 1u);
        EXPECT_TRUE(second.fox().calculate_path({15, 0, 15}, path));
        EXPECT_EQ(path.status(), NavPathStatus::complete);
    }
    // The rock moved: another bake, kept beside the first.
    std::string text = read_text(engine::default_content_root() + "/" + kMeadow);
    const std::string rock = "\"position\": [0, 1, 10]";
    ASSERT_NE(text.find(rock), std::string::npos);
    text.replace(text.find(rock), rock.size(), "\"position\": [0, 1, 5]");
    const std::string moved = dir_.write("moved.json", text);
    {
        Game third(cache(), moved);
        EXPECT_EQ(third.nav().stats().bakes, 1u);
        EXPECT_EQ(files_in(cache()), 2u);
        third.fox().calculate_path({0, 0, 5}, path);
        EXPECT_EQ(path.status(), NavPathStatus::invalid) << "the rock is carved out where it is";
        third.fox().calculate_path({0, 0, 10}, path);
        EXPECT_EQ(path.status(), NavPathStatus::complete) << "and not where it was";
    }
}

TEST_F(NavigationTest, DamagedOrForeignBakeFilesAreBakedAgain) {
    { Game first(cache(), kMeadow); }
    ASSERT_EQ(files_in(cache()), 1u);
    const auto file = std::filesystem::directory_iterator(cache())->path();
    const std::string good = read_text(file);
    const std::string damages[] = {
        good.substr(0, good.size() / 2),                        // torn
        std::string(good).replace(good.size() / 2, 1, "\x7f"),  // a byte changed
        std::string(good).replace(0, 8, "NOTAMESH"),            // not ours at all
        "",                                                     // empty
    };
    for (const std::string& damage : damages) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damage;
        Game again(cache(), kMeadow);
        EXPECT_EQ(again.nav().stats().bakes, 1u);
        EXPECT_TRUE(again.fox().is_on_navmesh());
        EXPECT_EQ(read_text(file), good) << "the damaged file is replaced by the bake";
    }
}

TEST_F(NavigationTest, DeactivatedOrDestroyedAgentLeavesNothingBehind) {
    Game g(cache(), kMeadow);
    NavMeshAgent& fox = g.fox();
    GameObject& body = object_at("Fox");
    fox.set_destination({15, 0, 15});
    g.frames(10);
    std::vector<engine::NavDebugPath> paths;
    g.nav().debug_paths(paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(g.nav().agent_count(), 1u);

    body.set_active(false);
    EXPECT_EQ(g.nav().agent_count(), 0u);
    EXPECT_FALSE(fox.has_path());
    EXPECT_FALSE(fox.is_on_navmesh());
    g.nav().debug_paths(paths);
    EXPECT_TRUE(paths.empty());
    g.frames(10);

    body.set_active(true);  // shown again, it sets off for the destination it was given
    g.until_still(fox);
    EXPECT_LT(flat_distance(body.transform().position(), {15, 0, 15}), 0.1f);

    destroy(body);
    g.frames(1);
    EXPECT_EQ(g.nav().agent_count(), 0u);
    g.nav().debug_paths(paths);
    EXPECT_TRUE(paths.empty());
    g.frames(10);
}

TEST_F(NavigationTest, SurfaceGoingAwayStopsItsAgentsAndEmptiesKeptPaths) {
    Game g(cache(), kMeadow);
    NavMeshAgent& fox = g.fox();
    NavMeshPath path;
    fox.set_destination({15, 0, 15});
    ASSERT_TRUE(fox.calculate_path({15, 0, 15}, path));
    g.frames(10);
    destroy(object_at("Nav"));
    g.frames(2);
    EXPECT_EQ(g.nav().mesh_count(), 0u);
    EXPECT_FALSE(fox.is_on_navmesh());
    EXPECT_EQ(glm::length(fox.velocity()), 0.0f);
    EXPECT_TRUE(path.corners().empty()) << "a path over a mesh that is gone has no corners";
    EXPECT_FALSE(fox.calculate_path({15, 0, 15}, path));
    g.frames(10);
}

TEST_F(NavigationTest, MeshRenderersAreGroundAsTheyAreDrawn) {
    Game g(cache(), "");
    GameObject& floor = g.add("Floor", {0, 0, 0});
    floor.transform().set_local_scale({3, 1, 3});  // a plane of 30 x 30
    floor.add_component<MeshRenderer>()->shape = Shape::plane;
    GameObject& crate = g.add("Crate", {5, 1.5f, 5});
    crate.transform().set_local_scale({3, 3, 3});
    crate.add_component<MeshRenderer>();  // a box, too high to climb
    g.add("Surface", {0, 0, 0}).add_component<NavMeshSurface>();
    auto* agent = g.add("Fox", {-10, 0, -10}, 8).add_component<NavMeshAgent>();
    g.frames(1);
    EXPECT_EQ(all_errors(), "");
    NavMeshPath path;
    agent->calculate_path({10, 0, 10}, path);
    EXPECT_EQ(path.status(), NavPathStatus::complete);
    agent->calculate_path({5, 0, 5}, path);
    EXPECT_EQ(path.status(), NavPathStatus::invalid) << "under the crate";
}

}  // namespace
