// Moments that change the tree under the engine's feet: components added, behaviours enabled and
// disabled, objects moved, spawned and destroyed from inside creation, activation, deactivation
// and destruction calls; and the schedule, the clock and scene loads pushed to their edges.
#include <gmock/gmock.h>

#include <functional>
#include <limits>
#include <map>

#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "test_support.h"

using ::testing::ElementsAreArray;
using namespace pt;
using pt::testing::events;

namespace {

class FaultScript;
// What the running test does at a moment of a behaviour ("O#1", "disable").
using Script = std::function<void(FaultScript&, const std::string& moment)>;
// One script is shared by all FaultScript objects, so its conditions must pick out the object and
// moment it wants. While it is empty, moments are recorded and nothing else happens.
Script& script() {
    static Script s;
    return s;
}
// Every moment seen since the test began (events() is cleared by tests to look at a part).
std::vector<std::string>& seen() {
    static std::vector<std::string> all;
    return all;
}

// Records its moments as "Object#index.moment" and runs the test's script at each.
class FaultScript : public Behaviour {
  public:
    int updates = 0;  // it takes per-frame calls, so a survivor would show in the update list
    // The index is the behaviour's present position among all components of its object, whatever
    // their types, worked out anew at each call. If the list does not hold it, the bare name is
    // returned, without "#".
    std::string label() const {
        const auto& all = game_object().components();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].get() == this) return game_object().name() + "#" + std::to_string(i);
        return game_object().name();
    }
    void awake() override { moment("create"); }
    void on_enable() override { moment("enable"); }
    void on_disable() override { moment("disable"); }
    void on_destroy() override { moment("destroy"); }
    void update() override { ++updates; }

  private:
    void moment(const std::string& m) {
        // Recorded before the script runs, so moments that the script causes come after the one
        // that caused them. The expected lists in the tests depend on this order.
        events().push_back(label() + "." + m);
        seen().push_back(events().back());
        // The check is needed because calling an empty std::function throws.
        if (script()) script()(*this, m);
    }
};
OWN_COMPONENT(FaultScript)

// A script that does `action` the first time `label` reaches `moment`.
Script once(std::string label, std::string moment, std::function<void(FaultScript&)> action) {
    // The flag is shared because the lambda is const inside and std::function may copy it: all
    // copies must agree on whether the action has run.
    auto done = std::make_shared<bool>(false);
    return [=](FaultScript& s, const std::string& m) {
        if (*done || m != moment || s.label() != label) return;
        *done = true;
        action(s);
    };
}

class FaultsTest : public pt::testing::EngineTest {
  protected:
    // Both are statics that outlive a test, so what an earlier test left must go before this one
    // records anything.
    FaultsTest() {
        script() = nullptr;
        seen().clear();
    }
    // Scripts hold references to locals of the test body, which are gone by now. Clearing here
    // comes before the base fixture's destructor, so no moment after this can reach them.
    ~FaultsTest() override { script() = nullptr; }

    // The flag is set after the component is added. Callers that pass false use an object that is
    // not active yet, so that activation finds the behaviour already disabled.
    FaultScript& add(GameObject& o, bool enabled = true) {
        auto* s = o.add_component<FaultScript>();
        s->set_enabled(enabled);
        return *s;
    }

    // Every behaviour's activation and deactivation calls alternate, starting with activation,
    // and the last of them says whether it is active and enabled now.
    void expect_calls_alternate() {
        // Keyed by label, so objects in one test need different names and a behaviour must keep
        // its index. A missing key reads false, which makes "enable" the only valid first call.
        std::map<std::string, bool> on;
        for (const std::string& e : seen()) {
            // Splits at the last dot, so "O#0.enable" gives "O#0" and "enable" even if an object's
            // name has dots. Creation and destruction moments match neither branch below.
            const std::size_t dot = e.rfind('.');
            const std::string who = e.substr(0, dot), what = e.substr(dot + 1);
            if (what == "enable") {
                EXPECT_FALSE(on[who]) << who << " activated twice in a row";
                on[who] = true;
            } else if (what == "disable") {
                EXPECT_TRUE(on[who]) << who << " deactivated without being active";
                on[who] = false;
            }
        }
        // The final state is compared just for behaviours still in the scene; for destroyed ones
        // the alternation above is the whole check.
        for (GameObject* root : scene_->roots) check_state(*root, on);
    }

  private:
    void check_state(GameObject& o, std::map<std::string, bool>& on) {
        for (const auto& c : o.components()) {
            if (auto* s = dynamic_cast<FaultScript*>(c.get())) {
                // A behaviour with no recorded activation reads false here, so one that is active
                // but was not told so fails too.
                EXPECT_EQ(on[s->label()], s->is_active_and_enabled())
                    << s->label() << ": its last call does not match its state";
            }
        }
        for (int i = 0; i < o.transform().child_count(); ++i)
            check_state(o.transform().child(i).game_object(), on);
    }
};

// ---- activation and deactivation ----

class ActivationTest;

struct ActivationCase {
    // Also becomes the test's name through INSTANTIATE_TEST_SUITE_P, so it must be unique in the
    // table and free of spaces and punctuation.
    const char* name;
    // Builds the objects, sets the script and makes the change; returns what must be seen.
    std::function<std::vector<std::string>(ActivationTest&)> run;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in failures instead of the
// raw bytes of the struct.
void PrintTo(const ActivationCase& c, std::ostream* os) {
    *os << c.name;
}

// The using-declarations make the fixture's helpers public, because the lambdas in the table are
// not members and could not call them otherwise.
class ActivationTest : public FaultsTest, public ::testing::WithParamInterface<ActivationCase> {
  public:
    using FaultsTest::add;
    using FaultsTest::object;
};

const ActivationCase activation_cases[] = {
    {"CreationAddsAComponentToItsOwnObject",
     [](ActivationTest& self) -> std::vector<std::string> {
         GameObject& o = self.object("O", nullptr, false);
         self.add(o);
         // The added behaviour is created and enabled inside O#0's creation call, so both its
         // moments come before O#0's own activation.
         script() = once("O#0", "create", [&o](FaultScript&) { o.add_component<FaultScript>(); });
         o.set_active(true);
         return {"O#0.create", "O#1.create", "O#1.enable", "O#0.enable"};
     }},
    {"ParentsCreationEnablesAChildsDisabledBehaviour",
     [](ActivationTest& self) -> std::vector<std::string> {
         GameObject& p = self.object("P", nullptr, false);
         self.add(p);
         GameObject& c = self.object("C", &p);
         FaultScript& child = self.add(c, false);
         // Both of the child's calls must fall between the parent's creation and activation, and
         // happen once, although the activation of P also covers C.
         script() = once("P#0", "create", [&child](FaultScript&) { child.set_enabled(true); });
         p.set_active(true);
         return {"P#0.create", "C#0.create", "C#0.enable", "P#0.enable"};
     }},
    {"ParentsActivationAddsAComponentToAChild",
     [](ActivationTest& self) -> std::vector<std::string> {
         GameObject& p = self.object("P", nullptr, false);
         self.add(p);
         GameObject& c = self.object("C", &p);
         script() = once("P#0", "enable", [&c](FaultScript&) { c.add_component<FaultScript>(); });
         p.set_active(true);
         return {"P#0.create", "P#0.enable", "C#0.create", "C#0.enable"};
     }},
    {"ActivationEnablesALaterDisabledBehaviourOnTheSameObject",
     [](ActivationTest& self) -> std::vector<std::string> {
         GameObject& o = self.object("O", nullptr, false);
         self.add(o);
         FaultScript& later = self.add(o, false);
         script() = once("O#0", "enable", [&later](FaultScript&) { later.set_enabled(true); });
         o.set_active(true);
         return {"O#0.create", "O#0.enable", "O#1.create", "O#1.enable"};
     }},
    {"DeactivationDisablesALaterSibling",
     [](ActivationTest& self) -> std::vector<std::string> {
         GameObject& o = self.object("O");
         self.add(o);
         FaultScript& later = self.add(o);
         // Drops the creation and activation moments of the setup from the expected list. seen()
         // keeps them, so the alternation check still starts from the first activation.
         events().clear();
         script() = once("O#0", "disable", [&later](FaultScript&) { later.set_enabled(false); });
         o.set_active(false);
         return {"O#0.disable", "O#1.disable"};
     }},
    {"DeactivationReactivatesItsOwnObject",
     [](ActivationTest& self) -> std::vector<std::string> {
         GameObject& o = self.object("O");
         self.add(o);
         self.add(o);
         events().clear();
         // O#0 is the one behaviour already told of the deactivation, so it alone is activated
         // again. O#1 was still active and must get neither call.
         script() = once("O#0", "disable", [&o](FaultScript&) { o.set_active(true); });
         o.set_active(false);
         return {"O#0.disable", "O#0.enable"};
     }},
    {"DeactivationOfAParentReactivatesIt",
     [](ActivationTest& self) -> std::vector<std::string> {
         GameObject& p = self.object("P");
         self.add(p);
         GameObject& c = self.object("C", &p);
         self.add(c);
         events().clear();
         // By now P#0 and C#0 have both had their deactivation call, so both must be activated
         // again, parent first.
         script() = once("C#0", "disable", [&p](FaultScript&) { p.set_active(true); });
         p.set_active(false);
         return {"P#0.disable", "C#0.disable", "P#0.enable", "C#0.enable"};
     }},
};

TEST_P(ActivationTest, EveryBehaviourSeesActivationAndDeactivationExactlyInTurn) {
    // Running the case makes the change and fills events(), so it has to come before the
    // comparison.
    const std::vector<std::string> expected = GetParam().run(*this);
    EXPECT_THAT(events(), ElementsAreArray(expected));
    // Gives a late or repeated call time to appear in seen() before the alternation is checked.
    frames(2);
    expect_calls_alternate();
}

INSTANTIATE_TEST_SUITE_P(ChangesDuringTheCalls, ActivationTest,
                         ::testing::ValuesIn(activation_cases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FaultsTest, ColliderDisabledWhileItsObjectGoesInactiveLeavesThePhysicsWorld) {
    GameObject& o = object("Wall");
    // Added before the collider so that it is "Wall#0", the label the script waits for.
    add(o);
    auto* box = o.add_component<BoxCollider>();
    physics::RaycastHit hit;
    // The ray goes from z = -5 to z = 5. It must hit at first, or the misses expected below would
    // prove nothing.
    ASSERT_TRUE(physics::raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 10, hit));
    script() = once("Wall#0", "disable", [box](FaultScript&) { box->set_enabled(false); });
    o.set_active(false);
    EXPECT_FALSE(physics::raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 10, hit))
        << "a ray hit the collider of an inactive object";
    // The object is active again but the collider's own flag is still off, so activation must not
    // put it back in the physics world.
    o.set_active(true);
    EXPECT_FALSE(physics::raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 10, hit)) << "it is disabled";
    box->set_enabled(true);
    EXPECT_TRUE(physics::raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 10, hit));
}

// ---- destruction ----

struct DestructionCase {
    const char* name;
    // What the parent's destruction call does with the child (or with an outsider).
    std::function<void(GameObject& parent, GameObject& child, GameObject& outsider)> action;
    // True just where the action brings the outsider into the subtree being destroyed.
    bool outsider_dies;
};

void PrintTo(const DestructionCase& c, std::ostream* os) {
    *os << c.name;
}

class DestructionTest : public FaultsTest, public ::testing::WithParamInterface<DestructionCase> {};

const DestructionCase destruction_cases[] = {
    {"AddsComponentsToItsOwnObject",
     [](GameObject& p, GameObject&, GameObject&) {
         for (int i = 0; i < 40; ++i) p.add_component<FaultScript>();  // the list must move
     },
     false},
    {"UnparentsTheChild",
     [](GameObject&, GameObject& c, GameObject&) { c.transform().set_parent(nullptr); }, false},
    {"MovesTheChildUnderAnotherObject",
     [](GameObject&, GameObject& c, GameObject& out) {
         c.transform().set_parent(&out.transform());
     },
     false},
    {"KeepsTheChildAcrossSceneChanges",
     [](GameObject&, GameObject& c, GameObject&) { dont_destroy_on_load(c); }, false},
    {"AdoptsAnotherObject",
     [](GameObject& p, GameObject&, GameObject& out) {
         out.transform().set_parent(&p.transform());
     },
     true},
    {"MakesAChildUnderItself",
     [](GameObject& p, GameObject&, GameObject&) {
         // No handle refers to this object, so a survivor would show only in the object and update
         // counts at the end of the test.
         create_object("Late", &p.transform()).add_component<FaultScript>();
     },
     false},
};

TEST_P(DestructionTest, DestroyedSubtreeGoesWhateverItsDestructionCallsDo) {
    GameObject& parent = object("P");
    add(parent);
    add(parent);  // what the destruction loop reaches after the first one's call
    GameObject& child = object("C", &parent);
    FaultScript& child_probe = add(child);
    GameObject& outsider = object("Out");
    add(outsider);
    // Handles are used because they read empty once their target is gone, while the plain
    // references above would dangle.
    Ref<GameObject> p(parent), c(child), out(outsider);
    Ref<FaultScript> probe(child_probe);
    frames(1);
    const auto action = GetParam().action;
    script() = once("P#0", "destroy", [&](FaultScript&) { action(*p, *c, *out); });
    events().clear();
    destroy(parent);
    frames(1);
    EXPECT_FALSE(p);
    EXPECT_FALSE(c) << "the child survived its own destruction";
    EXPECT_FALSE(probe);
    EXPECT_EQ(bool(out), !GetParam().outsider_dies);
    // Exactly one: zero means that the child escaped by being moved, two that it was reached both
    // by the old path and by the new one.
    EXPECT_EQ(std::count(events().begin(), events().end(), "C#0.destroy"), 1);
    EXPECT_EQ(std::count(events().begin(), events().end(), "Out#0.destroy"),
              GetParam().outsider_dies ? 1 : 0);
    frames(2);
    expect_calls_alternate();
    // The outsider is the only object that may be left, and it has one behaviour, so both counts
    // are 1 or 0.
    EXPECT_EQ(engine_.world().object_count(), out ? 1u : 0u);
    EXPECT_EQ(engine_.world().updating_count(), out ? 1u : 0u) << "a dead behaviour still updates";
}

INSTANTIATE_TEST_SUITE_P(ParentsDestructionCall, DestructionTest,
                         ::testing::ValuesIn(destruction_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- the schedule ----

class FaultCaller : public Behaviour {
  public:
    void Later() {}
    Routine Sleep() { co_await wait_seconds(100); }
    Routine SleepReal() { co_await wait_real_seconds(100); }
    Routine NextStep() { co_await next_fixed_step(); }
    Routine NextFrame() { co_await next_frame(); }
    // Registers the name by which the string forms of invoke and cancel_invoke refer to the
    // method.
    static void reflect(TypeBuilder<FaultCaller>& t) { t.op("Later", &FaultCaller::Later); }
};
OWN_COMPONENT(FaultCaller)

struct ChurnCase {
    const char* name;
    float time_scale;
    std::function<void(FaultCaller&)> every_frame;
    std::size_t timed;  // entries waiting for a time that are live at the end
};

TEST_F(FaultsTest, ScheduleHoldsWhatIsLiveNotWhatWasOnceAskedFor) {
    const ChurnCase cases[] = {
        {"cancel and ask again for a call in 100 s", 1,
         [](FaultCaller& c) {
             // Without the cancel, 300 frames would leave 300 pending calls. They last about 5 s,
             // so no 100 s wait ends by itself.
             c.cancel_invoke("Later");
             c.invoke("Later", 100);
         },
         1},
        {"cancel every call and ask again", 1,
         [](FaultCaller& c) {
             c.cancel_invoke();
             c.invoke(&FaultCaller::Later, 100);
         },
         1},
        {"stop a routine waiting 100 s", 1,
         [](FaultCaller& c) { c.stop_routine(c.start_routine(c.Sleep())); }, 0},
        {"stop a routine waiting 100 real seconds", 1,
         [](FaultCaller& c) { c.stop_routine(c.start_routine(c.SleepReal())); }, 0},
        {"stop a routine waiting for a fixed step while paused", 0,
         [](FaultCaller& c) { c.stop_routine(c.start_routine(c.NextStep())); }, 0},
        {"stop all routines waiting for a frame", 1,
         [](FaultCaller& c) {
             c.start_routine(c.NextFrame());
             c.start_routine(c.Sleep());
             c.stop_all_routines();
         },
         0},
        {"destroy an object with a call pending", 1,
         [](FaultCaller& c) {
             auto* doomed = create_object("Doomed", &c.transform()).add_component<FaultCaller>();
             doomed->invoke("Later", 100);
             doomed->start_routine(doomed->Sleep());
             destroy(doomed->game_object());
         },
         0},
    };
    for (const ChurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        time::set_scale(c.time_scale);
        auto* caller = object("FaultCaller").add_component<FaultCaller>();
        for (int i = 0; i < 300; ++i) {
            c.every_frame(*caller);
            frames(1);
        }
        EXPECT_EQ(engine_.scheduler().timed_count(), c.timed);
        // Allows up to 16 dead entries that are not yet removed. One left behind per frame would
        // make 300 and fail.
        EXPECT_LE(engine_.scheduler().size(), c.timed + 16);
        EXPECT_EQ(engine_.scheduler().routine_count(), 0u);
        // Destroying the caller must also drop its pending call, which lets the next case start
        // from an empty schedule.
        destroy(caller->game_object());
        frames(1);
        EXPECT_EQ(engine_.scheduler().timed_count(), 0u);
    }
}

TEST_F(FaultsTest, RoutineStoppedWhileWaitingNeverResumes) {
    auto* caller = object("FaultCaller").add_component<FaultCaller>();
    int resumed = 0;
    // A coroutine lambda's captures live in the lambda object, not in the coroutine, so it must be
    // a named local that outlasts both routines.
    auto waiter = [&resumed]() -> Routine {
        co_await wait_seconds(0.1);
        ++resumed;
    };
    RoutineId first = caller->start_routine(waiter());
    caller->stop_routine(first);
    caller->start_routine(waiter());  // takes the stopped one's place
    engine_.run_seconds(0.5);
    // Two would mean that the stopped routine's wake-up was still delivered, perhaps to its
    // successor as well; zero that stopping it also lost the second one.
    EXPECT_EQ(resumed, 1);
}

// ---- the clock ----

class FaultStepCounter : public Behaviour {
  public:
    int steps = 0;
    void fixed_update() override { ++steps; }
};
OWN_COMPONENT(FaultStepCounter)

TEST_F(FaultsTest, LongFramesAtTimeScaleOneLoseNoFixedStep) {
    auto* counter = object("Counter").add_component<FaultStepCounter>();
    frames(1);
    const int before = counter->steps;
    // A frame of 1/3 s holds 16.67 steps, so the remainder must carry over: dropping it would give
    // 16 * 60 = 960 steps.
    for (int i = 0; i < 60; ++i) engine_.step(1.0 / 3.0);
    EXPECT_EQ(counter->steps - before, 1000) << "20 s of 0.02 s steps";
}

TEST_F(FaultsTest, FixedStepBacklogIsCarriedUpToOneSecondAndTheRestDropped) {
    auto* counter = object("Counter").add_component<FaultStepCounter>();
    frames(1);
    // Each frame adds about 83 steps and runs 17. After the first, some 66 are owed, which is cut
    // to 50, one second's worth.
    time::set_scale(100);  // 1.67 s a frame: far more than a frame runs
    for (int i = 0; i < 10; ++i) {
        const int before = counter->steps;
        frames(1);
        EXPECT_EQ(counter->steps - before, 17) << "a third of a second's worth, rounded up";
    }
    // At scale 0 no new time is added, so the steps counted from here come from the backlog alone:
    // 17 + 17 + 16 = 50, then none.
    time::set_scale(0);
    const int before = counter->steps;
    frames(10);
    EXPECT_EQ(counter->steps - before, 50) << "the carried second, over the next frames";
}

TEST_F(FaultsTest, TimeScaleThatIsNotAFiniteNumberOfAtLeastZeroIsRefused) {
    expect_error(" refused: it must be a finite number of at least 0; it stays ");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf, -1.0f, -0.001f}) {
        // A known good value is set before each bad one, and the log is cleared after it, so the
        // single line checked below belongs to the refusal.
        time::set_scale(0.5f);
        log::clear();
        time::set_scale(bad);
        EXPECT_EQ(time::scale(), 0.5f) << bad;
        // Stops the test here on a wrong count, since the next line indexes the first entry.
        ASSERT_EQ(log::lines().size(), 1u) << bad;
        EXPECT_EQ(log::lines()[0].level, log::Level::error);
    }
    // The log still holds the line from the last value of the loop, -0.001.
    EXPECT_EQ(log::lines()[0].text,
              "Time scale -0.001 refused: it must be a finite number of at least 0; it stays 0.5");
    for (float good : {0.0f, 0.01f, 2.5f}) {
        time::set_scale(good);
        EXPECT_EQ(time::scale(), good);
    }
    // Had NaN reached the clock, the sum of scaled time would stay NaN even after a good scale,
    // and the comparison below would fail.
    time::set_scale(nan);
    time::set_scale(1);
    const double before = time::since_start();
    frames(60);
    EXPECT_NEAR(time::since_start() - before, 1.0, 1e-4) << "scaled time goes on as before";
}

// ---- handles ----

TEST_F(FaultsTest, HandleToAComponentOfAnotherTypeReadsEmpty) {
    GameObject& o = object("O");
    auto* caller = o.add_component<FaultCaller>();
    // The id belongs to a live component, so the handle must read empty because of the type and
    // not because the target is gone.
    Ref<FaultScript> wrong = pt::detail::ref_from_id<FaultScript>(caller->id());
    EXPECT_EQ(wrong.get(), nullptr);
    EXPECT_FALSE(wrong);
    // A base type of the component is a valid match, so the check must accept derived objects and
    // not just the exact type.
    Ref<Component> any = pt::detail::ref_from_id<Component>(caller->id());
    EXPECT_EQ(any.get(), caller);
    Ref<Behaviour> base(caller);
    EXPECT_EQ(base.get(), caller);
    Ref<FaultCaller> right = pt::detail::ref_from_id<FaultCaller>(o.id());  // an object's id
    EXPECT_EQ(right.get(), nullptr);
}

}  // namespace
