// Scene loading as the game sees it: build lists, single and additive loads, unloads,
// asynchronous loads, persistent objects, and the order of calls on a load.
#include <gmock/gmock.h>

#include <algorithm>
#include <functional>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "test_support.h"

using ::testing::ElementsAre;
using namespace pt;
using pt::testing::events;

namespace {

// Writes each lifecycle call into the shared event list as the object's name plus a word for the
// call, so a test can compare the order across several objects as plain strings. On object "A1",
// awake gives "A1.create", on_enable "A1.activate", start "A1.first" and on_destroy "A1.destroy".
class SceneProbe : public Behaviour {
  public:
    std::string n() const { return game_object().name(); }
    void awake() override { events().push_back(n() + ".create"); }
    void on_enable() override { events().push_back(n() + ".activate"); }
    void start() override { events().push_back(n() + ".first"); }
    void on_destroy() override { events().push_back(n() + ".destroy"); }
};
OWN_COMPONENT(SceneProbe)

class Loader : public Behaviour {
  public:
    std::vector<float> seen;
    bool finished = false;
    std::string load_in_update;  // a scene to load from the next per-frame call
    // Starts one load per request: the name is cleared once the routine has begun, otherwise the
    // next frame would start a second load of the same scene.
    void update() override {
        if (load_in_update.empty()) return;
        start_routine(Load(load_in_update));
        load_in_update.clear();
    }
    // The name is taken by value so that the coroutine keeps its own copy. update() clears
    // load_in_update right after starting it, and a reference would then read an empty string.
    Routine Load(std::string name) {
        AsyncOperation op = scenes::load_async(name, LoadMode::additive);
        while (!op.done()) {
            seen.push_back(op.progress());
            co_await next_frame();
        }
        // The loop ends before it can record the finished state, so the last value is taken here.
        // This is where the closing 1.0 in `seen` comes from.
        seen.push_back(op.progress());
        finished = true;
    }
    // Waits on the operation itself instead of polling it, which tests the other way for a routine
    // to follow a load. `seen` stays empty here.
    Routine Await(std::string name) {
        co_await scenes::load_async(name, LoadMode::additive);
        finished = true;
    }
};
OWN_COMPONENT(Loader)

std::string scene_with(const std::string& root, const std::string& child) {
    // Builds a scene of one root with one child, each carrying a SceneProbe. scene_with("A", "A1")
    // gives objects found under the paths "A" and "A/A1".
    return R"({"objects": [{"name": ")" + root +
           R"(", "components": [{"type": "SceneProbe"}], "children": [{"name": ")" + child +
           R"(", "components": [{"type": "SceneProbe"}]}]}]})";
}

class SceneLoadingTest : public pt::testing::EngineTest {
  protected:
    // The order of entries in the flow fixes the build indexes the tests use: First is 0, Second
    // is 1, Extra is 2. The checks are EXPECT because gtest's ASSERT macros return from the
    // function and cannot be used in a constructor.
    SceneLoadingTest() {
        write_content("scenes/a.json", scene_with("A", "A1"));
        write_content("scenes/b.json", scene_with("B", "B1"));
        write_content("scenes/c.json", scene_with("C", "C1"));
        write_content("flows/test.json", R"({"scenes": [
            {"name": "First", "file": "scenes/a.json"},
            {"name": "Second", "file": "scenes/b.json"},
            {"name": "Extra", "file": "scenes/c.json"}]})");
        EXPECT_TRUE(engine_.scenes().use_flow("test"));
        engine_.world().remove_scene(*scene_);  // start with nothing loaded
        engine_.scenes().load(0, LoadMode::single);
        // Puts the load into effect without running a frame. Scene A is thus created and active
        // but has not had its first frame, which is why the event lists below begin with
        // "A.first".
        engine_.scenes().end_of_frame();
        // Drops the create and activate events of A, so that each test sees just what happens from
        // its own calls on.
        events().clear();
    }
};

TEST_F(SceneLoadingTest, LoadRunsEveryCreationAndActivationBeforeAnyFirstFrame) {
    scenes::load("Second");
    EXPECT_EQ(scenes::active_name(), "First")
        << "an immediate load takes effect at the end of the frame";
    // The first frame still belongs to A, which gets its first-frame calls and is replaced at the
    // end. B gets its first-frame calls in the second, so with one frame the list would stop at
    // "B1.activate".
    frames(2);
    EXPECT_EQ(scenes::active_name(), "Second");
    EXPECT_EQ(scenes::active_index(), 1);
    EXPECT_THAT(events(),
                ElementsAre("A.first", "A1.first", "A.destroy", "A1.destroy", "B.create",
                            "B.activate", "B1.create", "B1.activate", "B.first", "B1.first"));
}

TEST_F(SceneLoadingTest, PersistentObjectsSurviveASingleLoad) {
    // Held as a Ref so the later check can tell whether the object lived through the load. The
    // child is marked, not the root, to show that the whole tree is kept.
    Ref<GameObject> child(find_object("A/A1"));
    dont_destroy_on_load(*child);  // marks its whole root
    scenes::load(1);
    frames(1);
    EXPECT_TRUE(child);
    EXPECT_EQ(child->scene_name(), "DontDestroyOnLoad");
    EXPECT_EQ(find_object("A/A1"), child.get());
    EXPECT_NE(find_object("B/B1"), nullptr);
    EXPECT_EQ(scenes::active_name(), "Second");
    // No destroy events for A, as it was kept, and no "B.first", as B arrived at the end of the
    // one frame that ran.
    EXPECT_THAT(events(), ElementsAre("A.first", "A1.first", "B.create", "B.activate", "B1.create",
                                      "B1.activate"));
}

TEST_F(SceneLoadingTest, AdditiveLoadKeepsTheActiveSceneAndUnloadRemovesOnlyItsObjects) {
    scenes::load("Extra", LoadMode::additive);
    frames(1);
    EXPECT_TRUE(scenes::is_loaded("Extra"));
    EXPECT_EQ(scenes::active_name(), "First");
    EXPECT_NE(find_object("A/A1"), nullptr);
    EXPECT_NE(find_object("C/C1"), nullptr);
    scenes::unload("Extra");
    frames(1);
    EXPECT_FALSE(scenes::is_loaded("Extra"));
    EXPECT_EQ(find_object("C"), nullptr);
    EXPECT_NE(find_object("A"), nullptr);
}

TEST_F(SceneLoadingTest, ANewScreenComesInFromBlackAnAddedSceneOrAFailedLoadDoesNot) {
    expect_error("is not in the build list");
    frames(30);  // the first screen has come in
    ASSERT_EQ(screen::dip_amount(), 0);
    scenes::load("Extra", LoadMode::additive);
    frames(1);
    EXPECT_EQ(screen::dip_amount(), 0) << "an added scene is no new screen";
    scenes::load("Nowhere");
    frames(1);
    EXPECT_EQ(screen::dip_amount(), 0) << "nor is a load that failed";
    scenes::load("Second");
    frames(1);
    ASSERT_EQ(scenes::active_name(), "Second");
    EXPECT_GT(screen::dip_amount(), 0.9f);
    // The fade length in seconds times 60 gives frames. The cast cuts off a fraction, and the
    // extra frame makes up for it: a fade of 0.25 would run 15 + 1 = 16 frames.
    frames(static_cast<int>(screen::new_screen_fade * 60) + 1);
    EXPECT_EQ(screen::dip_amount(), 0);
}

TEST_F(SceneLoadingTest, AsynchronousLoadReportsProgressThenDone) {
    GameObject& host = engine_.world().create_object("Host", *engine_.world().active_scene());
    engine_.world().activate_new(host);
    auto* loader = host.add_component<Loader>();
    loader->start_routine(loader->Load("Extra"));
    // The limit turns a load that does not finish into a failed assertion instead of a hang.
    for (int i = 0; i < 300 && !loader->finished; ++i) frames(1);
    ASSERT_TRUE(loader->finished);
    ASSERT_GE(loader->seen.size(), 2u);
    EXPECT_FLOAT_EQ(loader->seen.front(), 0.0f);
    EXPECT_FLOAT_EQ(loader->seen.back(), 1.0f);
    for (std::size_t i = 1; i < loader->seen.size(); ++i)
        EXPECT_GE(loader->seen[i], loader->seen[i - 1]);
    // Only the last value may be 1.0, so the loop stops one short of the end. Writing the bound as
    // i + 1 < size avoids the unsigned wrap that size - 1 would give on an empty list.
    for (std::size_t i = 0; i + 1 < loader->seen.size(); ++i) EXPECT_LT(loader->seen[i], 1.0f);
    EXPECT_NE(find_object("C/C1"), nullptr);
}

// Asked for between frames or from a per-frame call (before the frame's own polling of loads),
// a load shows 0.3, 0.6 and 0.9 in the three frames after the one it was asked in, then is done.
TEST_F(SceneLoadingTest, AnAsynchronousLoadShowsTheSameProgressWhereverItWasAsked) {
    GameObject& host = engine_.world().create_object("Host", *engine_.world().active_scene());
    engine_.world().activate_new(host);
    for (const bool in_frame : {false, true}) {
        SCOPED_TRACE(in_frame ? "in a per-frame call" : "between frames");
        // The second pass finds Extra still loaded from the first, and it has to be gone before
        // the same load can be measured again.
        if (scenes::is_loaded("Extra")) {
            scenes::unload("Extra");
            frames(1);
        }
        // A fresh Loader per pass starts with an empty `seen`. The one from the first pass stays
        // on the host but does nothing more, since its load_in_update is empty.
        auto* loader = host.add_component<Loader>();
        if (in_frame) {
            loader->load_in_update = "Extra";
            frames(1);  // asked for, and its first progress seen, in this frame
        } else {
            // The routine runs up to its first wait at once, so 0.0 is recorded before any frame
            // is counted. The per-frame case uses up its asking frame above, which lets both
            // passes expect the same count of 4.
            loader->start_routine(loader->Load("Extra"));
        }
        int frames_run = 0;
        for (; frames_run < 10 && !loader->finished; ++frames_run) frames(1);
        EXPECT_THAT(loader->seen, ElementsAre(0.0f, 0.3f, 0.6f, 0.9f, 1.0f));
        EXPECT_EQ(frames_run, 4) << "in place at the end of its third frame, done in the fourth";
    }
}

TEST_F(SceneLoadingTest, RoutineAwaitingAnAsynchronousLoadResumesWhenItIsDone) {
    GameObject& host = engine_.world().create_object("Host", *engine_.world().active_scene());
    engine_.world().activate_new(host);
    auto* loader = host.add_component<Loader>();
    loader->start_routine(loader->Await("Extra"));
    int waited = 0;
    for (; waited < 300 && !loader->finished; ++waited) {
        frames(1);
        // Checked inside the loop, in the very frame the routine resumed. After the loop, a scene
        // that arrived late could no longer be told from one that was there in time.
        if (loader->finished) {
            EXPECT_NE(find_object("C"), nullptr) << "resumed before the scene was there";
        }
    }
    EXPECT_TRUE(loader->finished);
    // The counter also goes up for the iteration in which the routine finishes, so resuming in the
    // fourth frame gives 4.
    EXPECT_EQ(waited, 4)
        << "three frames of reading, the objects at the end of the third, resumed in the fourth";
}

TEST_F(SceneLoadingTest, UnknownScenesAreReportedAndChangeNothing) {
    expect_error("is not in the build list");
    expect_error("Cannot unload scene \"Extra\": it is not loaded");
    scenes::load(7);
    scenes::load("Nowhere");
    // A failed asynchronous load hands back an operation that is already done, so code waiting on
    // it goes on instead of waiting forever.
    EXPECT_TRUE(scenes::load_async("Elsewhere").done());
    scenes::unload("Extra");
    frames(1);
    EXPECT_EQ(scenes::active_name(), "First");
    EXPECT_EQ(log::count("Scene 7 is not in the build list (3 scenes)"), 1u);
    EXPECT_EQ(log::count("Scene \"Nowhere\" is not in the build list"), 1u);
    EXPECT_EQ(log::count("Scene \"Elsewhere\" is not in the build list"), 1u);
    // An unknown name must be reported by name alone, not a second time as index -1.
    EXPECT_EQ(log::count("Scene -1 is not in the build list (3 scenes)"), 0u);
    EXPECT_EQ(log::count("Cannot unload scene \"Extra\": it is not loaded"), 1u);
}

TEST_F(SceneLoadingTest, InvalidSceneFileLeavesTheCurrentSceneInPlace) {
    expect_error("b.json: object \"B\", component \"NoSuchThing\": unknown component type");
    // Replaces the file after the flow was taken up. The load has to read it from the disk at that
    // point for the error to appear.
    write_content("scenes/b.json",
                  R"({"objects": [{"name": "B", "components": [{"type": "NoSuchThing"}]}]})");
    // Lets the fade of the first screen run out, so that a dip of 0 at the end says something
    // about the failed load.
    frames(30);
    scenes::load("Second");
    frames(1);
    EXPECT_EQ(scenes::active_name(), "First");
    EXPECT_NE(find_object("A"), nullptr);
    EXPECT_EQ(find_object("B"), nullptr);
    EXPECT_EQ(screen::dip_amount(), 0) << "the screen stays as it was, not dipped";
}

// ---- loads and removals that calls of the scenes themselves get in the way of ----

// Copies itself when destroyed: without a place to go that stays, it would do so forever.
class LoadingRespawner : public Behaviour {
  public:
    // Shared by all instances, because each copy is a new component and a member would start again
    // at zero. It also outlives a test, so every case resets it first.
    static int& spawns() {
        static int n = 0;
        return n;
    }
    void on_destroy() override {
        if (++spawns() > 100) return;  // a removal that never ends is the fault under test
        // The copy carries this component too, so destroying the copy would make yet another one.
        instantiate(game_object());
    }
};
OWN_COMPONENT(LoadingRespawner)

struct RemovalCase {
    const char* name;
    // Each case runs one frame of its own to get the respawner's scene in place, then asks for its
    // removal. That removal happens in the frames the test runs afterwards.
    std::function<void()> act;  // runs with "R1" and "R2" holding a LoadingRespawner "R"
    const char* lands_in;       // scene of the one copy afterwards; null when there is none
    bool error_line;
};

// gtest calls this to print the parameter, which gives the case's name in messages instead of raw
// bytes.
void PrintTo(const RemovalCase& c, std::ostream* os) {
    *os << c.name;
}

class RemovalTest : public SceneLoadingTest, public ::testing::WithParamInterface<RemovalCase> {};

const RemovalCase removal_cases[] = {
    {"SingleSceneReplaced",
     [] {
         scenes::load("R1");
         pt::engine::Engine::current().run_frames(1);
         scenes::load("Second");
     },
     "Second", false},
    {"AdditiveSceneReplacedBySingleLoad",
     [] {
         // R2 stands beside First here, and the single load takes both away, so the copy has to
         // land in the incoming scene.
         scenes::load("R2", LoadMode::additive);
         pt::engine::Engine::current().run_frames(1);
         scenes::load("Second");
     },
     "Second", false},
    {"AdditiveSceneUnloaded",
     [] {
         // First stays loaded through the unload and is where the copy belongs.
         scenes::load("R2", LoadMode::additive);
         pt::engine::Engine::current().run_frames(1);
         scenes::unload("R2");
     },
     "First", false},
    {"LastSceneUnloaded",
     [] {
         // R1 replaces First, so unloading it leaves no scene for the copy to go to. It is removed
         // as well, with an error line.
         scenes::load("R1");
         pt::engine::Engine::current().run_frames(1);
         scenes::unload("R1");
     },
     nullptr, true},
};

TEST_P(RemovalTest, ObjectsMadeWhileASceneIsRemovedGoToASceneThatStays) {
    write_content("scenes/r.json",
                  R"({"objects": [{"name": "R", "components": [{"type": "LoadingRespawner"}]}]})");
    // R1 and R2 share one file, so the same respawner can be loaded alone or beside another scene
    // under separate names.
    write_content("flows/respawn.json", R"({"scenes": [
        {"name": "R1", "file": "scenes/r.json"},
        {"name": "Second", "file": "scenes/b.json"},
        {"name": "R2", "file": "scenes/r.json"}]})");
    ASSERT_TRUE(engine_.scenes().use_flow("respawn"));
    if (GetParam().error_line) expect_error("made while scene \"R1\" is unloaded");
    LoadingRespawner::spawns() = 0;
    GetParam().act();
    frames(2);
    // One destruction of "R" and one copy. The count stays at 1 even where the copy itself is
    // removed with the last scene.
    EXPECT_EQ(LoadingRespawner::spawns(), 1) << "the removal kept destroying what it spawned";
    GameObject* copy = find_object("R");
    if (GetParam().lands_in) {
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->scene_name(), GetParam().lands_in);
        EXPECT_TRUE(copy->active_in_hierarchy());
    } else {
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(engine_.world().object_count(), 0u);
    }
    EXPECT_EQ(log::count("Object \"R\" made while scene \"R1\" is unloaded, with no other scene "
                         "loaded: it is removed with that scene"),
              GetParam().error_line ? 1u : 0u);
    // The copy must not be saved by moving it among the persistent objects, where it would outlive
    // later loads.
    EXPECT_EQ(engine_.world().persistent().roots.size(), 0u);
}

// The case name becomes part of the test's name, where gtest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(DestructionCallSpawns, RemovalTest, ::testing::ValuesIn(removal_cases),
                         [](const auto& test) { return std::string(test.param.name); });

class LoadingAddsExtra : public Behaviour {
  public:
    // Leaves a trace that outlasts its own scene: if that scene were built even briefly, Extra
    // would end up loaded.
    void awake() override { scenes::load("Extra", LoadMode::additive); }
};
OWN_COMPONENT(LoadingAddsExtra)

TEST_F(SceneLoadingTest, OfTwoSingleLoadsInOneFrameOnlyTheLastIsBuilt) {
    write_content("scenes/q.json", R"({"objects": [{"name": "Q", "components": [
        {"type": "SceneProbe"}, {"type": "LoadingAddsExtra"}]}]})");
    write_content("flows/queue.json", R"({"scenes": [
        {"name": "First", "file": "scenes/a.json"},
        {"name": "Second", "file": "scenes/b.json"},
        {"name": "Extra", "file": "scenes/c.json"},
        {"name": "Queuer", "file": "scenes/q.json"}]})");
    ASSERT_TRUE(engine_.scenes().use_flow("queue"));
    scenes::load("Queuer");
    scenes::load("Second");
    frames(1);
    EXPECT_EQ(scenes::active_name(), "Second");
    // An asynchronous load that lands in the frame of a later single load is passed over too.
    AsyncOperation passed_over = scenes::load_async("Queuer");
    // Two of the three reading frames pass, so the asynchronous load falls due at the end of the
    // next one, the same moment as the single load asked for below.
    frames(2);
    scenes::load("First");
    frames(2);
    // A load that is passed over still counts as done, or a routine awaiting it would hang.
    EXPECT_TRUE(passed_over.done());
    EXPECT_EQ(scenes::active_name(), "First");
    EXPECT_FALSE(scenes::is_loaded("Extra")) << "a scene that was never built asked for it";
    EXPECT_EQ(std::count(events().begin(), events().end(), "Q.create"), 0);
    EXPECT_EQ(std::count(events().begin(), events().end(), "B.create"), 1);
    // The creation of A during setup was cleared from the list, so this one comes from the load of
    // First above.
    EXPECT_EQ(std::count(events().begin(), events().end(), "A.create"), 1);
}

TEST_F(SceneLoadingTest, LoadAskedForBeforeTheFlowChangesBuildsTheSceneItNamed) {
    write_content("flows/short.json", R"({"scenes": [{"name": "Only", "file": "scenes/c.json"}]})");
    scenes::load("Second");
    AsyncOperation extra = scenes::load_async("Extra", LoadMode::additive);
    // The new list has one entry and neither of the scenes asked for. Looking them up again when
    // they land would fail, so each request has to keep what it found when it was made.
    ASSERT_TRUE(engine_.scenes().use_flow("short"));
    // The single load lands at the end of the first frame and the additive one two frames later,
    // so Extra joins Second instead of being replaced by it. Done shows in the fourth frame,
    // within the limit of five.
    for (int i = 0; i < 5 && !extra.done(); ++i) frames(1);
    EXPECT_EQ(scenes::active_name(), "Second");
    EXPECT_NE(find_object("B/B1"), nullptr);
    EXPECT_TRUE(scenes::is_loaded("Extra"));
    EXPECT_NE(find_object("C/C1"), nullptr);
}

}  // namespace
