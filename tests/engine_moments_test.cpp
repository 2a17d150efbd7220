// The engine's moments, routines, delayed calls, time and destruction, on objects made in code.
#include <gmock/gmock.h>

#include <functional>
#include <utility>

#include "platform/editor_array.h"
#include "platform/fault.h"
#include "platform/time.h"
#include "test_support.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace pt;
using pt::testing::events;

namespace {

// Writes the object's name and the moment into one list shared by all probes, so the order between
// objects can be compared as well as the order within one. It records nothing per frame, which
// lets a test run extra frames without adding entries.
class MomentProbe : public Behaviour {
  public:
    std::string n() const { return game_object().name(); }
    void awake() override { events().push_back(n() + ".create"); }
    void on_enable() override { events().push_back(n() + ".activate"); }
    void start() override { events().push_back(n() + ".first"); }
    void on_disable() override { events().push_back(n() + ".deactivate"); }
    void on_destroy() override { events().push_back(n() + ".destroy"); }
};
OWN_COMPONENT(MomentProbe)

class Ticker : public Behaviour {
  public:
    // Counts the passes of the Count routine, while frames_seen counts update calls. They are kept
    // apart because disabling the behaviour stops the second and not the first.
    int ticks = 0;
    int frames_seen = 0;
    EditorArray<int> values;
    int index = 0;
    void update() override { ++frames_seen; }
    void Ping() { events().push_back(game_object().name() + ".Ping"); }
    void Pong() { events().push_back(game_object().name() + ".Pong"); }
    // The indexed read sits between two entries, so the list tells whether the method got past it:
    // a fault at the read leaves "before" without an "after".
    void ReadValue() {
        events().push_back("before");
        events().push_back(std::to_string(values[index]));
        events().push_back("after");
    }
    // The count goes up before the wait, so starting the routine gives one tick at once and each
    // later frame gives one more. The loop has no exit; the routine ends when the engine drops it.
    Routine Count() {
        for (;;) {
            ++ticks;
            co_await next_frame();
        }
    }
    // The label is taken by value because the routine outlives the call that made it. A reference
    // would point to the caller's temporary string, gone by the time the wait ends.
    Routine Mark(std::string label, double seconds) {
        co_await wait_seconds(seconds);
        events().push_back(label);
    }
    // The operation names are the strings that the tests pass to invoke, cancel_invoke and
    // is_invoking, and "values" is the name a fault line prints for the array.
    static void reflect(TypeBuilder<Ticker>& t) {
        t.field("values", &Ticker::values)
            .op("Ping", &Ticker::Ping)
            .op("Pong", &Ticker::Pong)
            .op("ReadValue", &Ticker::ReadValue);
    }
};
OWN_COMPONENT(Ticker)

class MomentsTest : public pt::testing::EngineTest {};

// Two different orders are checked. Creation and activation walk the object tree from the parent
// down, while the first-frame call follows the order in which the behaviours were added.
TEST_F(MomentsTest,
       ActivationRunsCreationThenActivationPerBehaviourAndFirstFrameNextInCreationOrder) {
    // The root starts inactive, which holds back its children too, so behaviours can be added in a
    // chosen order before anything is called.
    GameObject& root = object("Root", nullptr, false);
    GameObject& a = object("A", &root);
    GameObject& b = object("B", &root);
    // Behaviours created in the order B, Root, A.
    b.add_component<MomentProbe>();
    root.add_component<MomentProbe>();
    a.add_component<MomentProbe>();
    EXPECT_TRUE(events().empty()) << "nothing is called while the object is inactive";

    root.set_active(true);
    // Each behaviour gets its creation and activation as a pair before the next one gets either,
    // and both happen inside set_active, with no frame run.
    EXPECT_THAT(events(), ElementsAre("Root.create", "Root.activate", "A.create", "A.activate",
                                      "B.create", "B.activate"));
    events().clear();
    frames(1);
    EXPECT_THAT(events(), ElementsAre("B.first", "Root.first", "A.first"));

    events().clear();
    // Off and on again with no frame between: both sets of calls still arrive. The frame that
    // follows gives a wrongly repeated first-frame call the chance to show up in the list.
    root.set_active(false);
    root.set_active(true);
    frames(1);
    EXPECT_THAT(events(), ElementsAre("Root.deactivate", "A.deactivate", "B.deactivate",
                                      "Root.activate", "A.activate", "B.activate"))
        << "creation and first frame happen once in a behaviour's life";
}

TEST_F(MomentsTest, DisabledBehaviourIsCreatedButNotActivatedOrStartedUntilEnabled) {
    GameObject& o = object("O", nullptr, false);
    auto* p = o.add_component<MomentProbe>();
    // Disabled before the object is ever active, so the creation call is the one moment that does
    // not depend on the enabled flag.
    p->set_enabled(false);
    o.set_active(true);
    frames(2);
    EXPECT_THAT(events(), ElementsAre("O.create"));
    p->set_enabled(true);
    frames(1);
    EXPECT_THAT(events(), ElementsAre("O.create", "O.activate", "O.first"));
}

TEST_F(MomentsTest, RoutineRunsAtOnceUpToItsFirstWait) {
    auto* t = object("O").add_component<Ticker>();
    t->start_routine(t->Count());
    // No frame has run yet: start_routine itself ran the body as far as its first co_await. Three
    // frames then resume it three times, 1 + 3 = 4.
    EXPECT_EQ(t->ticks, 1);
    frames(3);
    EXPECT_EQ(t->ticks, 4);
}

TEST_F(MomentsTest, RoutinesEndWithDeactivationAndDestructionButNotWithDisabling) {
    GameObject& o = object("O");
    auto* t = o.add_component<Ticker>();
    t->start_routine(t->Count());
    t->set_enabled(false);
    frames(2);
    // One tick from the start and one for each of the two frames make 3, though the behaviour was
    // disabled the whole time.
    EXPECT_EQ(t->ticks, 3) << "a disabled behaviour keeps its routines";
    EXPECT_EQ(t->frames_seen, 0) << "but loses its per-frame calls";

    o.set_active(false);
    // Switching the object back on does not bring the routine back. Had it survived, the two
    // frames would have taken the count from 3 to 5.
    o.set_active(true);
    frames(2);
    EXPECT_EQ(t->ticks, 3) << "deactivation ended the routine for good";

    // A second routine is started so that destruction has something to end; the earlier one is
    // already gone and would prove nothing.
    t->start_routine(t->Count());
    destroy(o);
    frames(2);
    EXPECT_EQ(engine_.scheduler().routine_count(), 0u);
}

TEST_F(MomentsTest, DelayedCallsSurviveDeactivationAndEndWithDestruction) {
    GameObject& a = object("A");
    GameObject& b = object("B");
    // The same operation is scheduled once by its registered name and once by member pointer, so
    // both forms of invoke are covered.
    a.add_component<Ticker>()->invoke("Ping", 0.1);
    b.add_component<Ticker>()->invoke(&Ticker::Ping, 0.1);
    // A is switched off and stays off, yet its call is still expected at 0.1 s. B's call goes with
    // its object, which is destroyed at the end of the first frame, before the delay has run out.
    a.set_active(false);
    destroy(b);
    engine_.run_seconds(0.5);
    EXPECT_THAT(events(), ElementsAre("A.Ping"));
}

TEST_F(MomentsTest, EqualDueTimesRunInSchedulingOrderAndShorterDelaysFirst) {
    auto* t = object("T").add_component<Ticker>();
    t->invoke("Ping", 0.5);
    t->start_routine(t->Mark("routine", 0.5));
    t->invoke("Pong", 0.5);
    t->start_routine(t->Mark("short", 0.25));
    engine_.run_seconds(1);
    // "short" was scheduled last but is due at 0.25 s, so it comes first. The other three are all
    // due at 0.5 s and keep the order they were scheduled in, which shows that delayed calls and
    // waiting routines share one order.
    EXPECT_THAT(events(), ElementsAre("short", "T.Ping", "routine", "T.Pong"));
}

TEST_F(MomentsTest, CancelledDelayedCallDoesNotRun) {
    auto* t = object("T").add_component<Ticker>();
    t->invoke("Ping", 0.1);
    t->invoke("Pong", 0.1);
    EXPECT_TRUE(t->is_invoking("Ping"));
    // Cancelling by name leaves the other operation on the same behaviour scheduled, even though
    // it has the same due time.
    t->cancel_invoke("Ping");
    engine_.run_seconds(0.5);
    EXPECT_THAT(events(), ElementsAre("T.Pong"));
    // Once a delayed call has run it no longer counts as pending.
    EXPECT_FALSE(t->is_invoking("Pong"));
}

// Starts a zero wait and a zero delay from inside a frame's call and notes the frame number at
// each point. A value of -1 means that point was not reached.
class ZeroWaiter : public Behaviour {
  public:
    std::int64_t started = -1, resumed = -1;
    bool begun = false;
    void update() override {
        if (begun) return;
        // Set before anything is started, so later frames return early and cannot overwrite the
        // recorded numbers.
        begun = true;
        start_routine(Wait0());
        invoke("Call", 0);
    }
    Routine Wait0() {
        // This part runs inside start_routine, so it records the frame of the update call that
        // started the routine.
        started = time::frame_count();
        co_await wait_seconds(0);
        resumed = time::frame_count();
    }
    std::int64_t called = -1;
    void Call() { called = time::frame_count(); }
    static void reflect(TypeBuilder<ZeroWaiter>& t) { t.op("Call", &ZeroWaiter::Call); }
};
OWN_COMPONENT(ZeroWaiter)

TEST_F(MomentsTest, WaitOfZeroAndDelayOfZeroRunInTheNextFrame) {
    auto* z = object("Z").add_component<ZeroWaiter>();
    frames(3);
    ASSERT_GE(z->started, 1);
    // Both resume exactly one frame later. Resuming in the same frame would let a loop around a
    // zero wait run without end inside that frame.
    EXPECT_EQ(z->resumed, z->started + 1);
    EXPECT_EQ(z->called, z->started + 1);
}

// Both routines note the real clock when they resume, whichever clock they waited on, so the two
// waits can be compared directly.
class Waiter : public Behaviour {
  public:
    double done_scaled = -1, done_real = -1;
    Routine Scaled() {
        co_await wait_seconds(1);
        done_scaled = time::real_since_start();
    }
    Routine Real() {
        co_await wait_real_seconds(1);
        done_real = time::real_since_start();
    }
};
OWN_COMPONENT(Waiter)

TEST_F(MomentsTest, PauseAtOneHundredthStretchesScaledWaitsHundredfoldButNotRealWaits) {
    auto* w = object("W").add_component<Waiter>();
    time::set_scale(0.01f);
    w->start_routine(w->Scaled());
    w->start_routine(w->Real());
    // At a scale of 0.01, one scaled second takes 1 / 0.01 = 100 real seconds, so 120 is long
    // enough for the slower wait to finish.
    engine_.run_seconds(120);
    // The tolerance is needed because a wait ends on a frame, not at the exact moment it falls
    // due.
    EXPECT_NEAR(w->done_real, 1.0, 1.0 / 30);
    EXPECT_NEAR(w->done_scaled, 100.0, 0.1);
}

TEST_F(MomentsTest, FrameTimesFollowScaleAndCap) {
    time::set_scale(0.5f);
    engine_.step(1.0);  // a long frame is capped at a third of a second
    EXPECT_FLOAT_EQ(time::unscaled_delta(), 1.0f);
    // The cap comes before the scale: 1 s is cut to 1/3 s and then halved to 1/6 s. Scaling first
    // would give 0.5 s, cut to 1/3 s. The unscaled delta and the real clock keep the full second.
    EXPECT_FLOAT_EQ(time::delta(), 0.5f / 3.0f);
    EXPECT_NEAR(time::since_start(), 0.5 / 3.0, 1e-6);
    EXPECT_NEAR(time::real_since_start(), 1.0, 1e-6);
    EXPECT_EQ(time::frame_count(), 1);
}

class FixedCounter : public Behaviour {
  public:
    int steps = 0;
    float seen_delta = 0;
    void fixed_update() override {
        ++steps;
        // Inside a fixed step the delta is expected to be the length of the step, 0.02 s, and not
        // the length of the frame around it.
        seen_delta = time::delta();
    }
};
OWN_COMPONENT(FixedCounter)

TEST_F(MomentsTest, FixedStepsComeFromScaledTime) {
    auto* f = object("F").add_component<FixedCounter>();
    frames(1);  // first frame: the behaviour starts before its first fixed step
    // Counting from here leaves out any step taken during the starting frame. One second of scaled
    // time then holds 1 / 0.02 = 50 steps.
    int before = f->steps;
    engine_.run_seconds(1);
    EXPECT_EQ(f->steps - before, 50);
    EXPECT_FLOAT_EQ(f->seen_delta, 0.02f);
    time::set_scale(0.01f);
    before = f->steps;
    // Ten real seconds at a scale of 0.01 are 0.1 s of scaled time, which holds 0.1 / 0.02 = 5
    // steps. One real second would have held less than one.
    engine_.run_seconds(10);
    EXPECT_EQ(f->steps - before, 5) << "a hundred times less often";
}

TEST_F(MomentsTest, DestroyHappensAtTheEndOfTheFrameAndHandlesReadEmptyAfter) {
    GameObject& o = object("O");
    // The child's probe is added before the parent's, which is why "Child.first" precedes
    // "O.first" below, while the deactivate and destroy calls run from the parent down.
    object("Child", &o).add_component<MomentProbe>();
    auto* p = o.add_component<MomentProbe>();
    Ref<GameObject> handle(o);
    Ref<MomentProbe> probe(p);
    // Drops the creation and activation entries, which were made as soon as the probes were added
    // to active objects.
    events().clear();
    destroy(o);
    EXPECT_TRUE(handle) << "still there until the end of the frame";
    frames(1);
    EXPECT_FALSE(handle);
    EXPECT_FALSE(probe);
    EXPECT_EQ(probe.get(), nullptr);
    // An object marked for destruction still lives through its last frame, including a first-frame
    // call it had not had yet. All deactivations come before any destroy call.
    EXPECT_THAT(events(), ElementsAre("Child.first", "O.first", "O.deactivate", "Child.deactivate",
                                      "O.destroy", "Child.destroy"));
}

TEST_F(MomentsTest, DelayedDestroyWaitsScaledSeconds) {
    Ref<GameObject> h(object("O"));
    destroy(*h, 0.5);
    // Stops at 0.45 s, short of the 0.5 s delay; the next run reaches 0.55 s, past it.
    engine_.run_seconds(0.45);
    EXPECT_TRUE(h);
    engine_.run_seconds(0.1);
    EXPECT_FALSE(h);
}

TEST_F(MomentsTest, IndexOutsideAnEditorArrayIsAFaultNamingTheFieldAndTheGameGoesOn) {
    expect_error("field values[5]");
    // The object gets a parent so that the fault line has to print the full path "Level/Counter"
    // and not just the name.
    GameObject& parent = object("Level");
    auto* t = object("Counter", &parent).add_component<Ticker>();
    t->values = {7, 8};
    // The array holds two values, so 5 is out of range, while the later index 1 reads the 8.
    t->index = 5;
    t->invoke("ReadValue", 0);
    frames(2);
    t->index = 1;
    t->invoke("ReadValue", 0);
    frames(2);
    // The first "before" has no "after" because the fault ended that call at the read. The second
    // call on the same behaviour runs to its end, so the fault did not disable it.
    EXPECT_THAT(events(), ElementsAre("before", "before", "8", "after"));
    EXPECT_EQ(log::count("Scene fault: scene \"Test\", object \"Level/Counter\", component Ticker, "
                         "field values[5], "
                         "during ReadValue: index outside the array (size 2)"),
              1u);
}

// Uses its reference on each update without checking it, so an empty one faults there. The field
// is registered under its name, which the fault line prints and which lets a copy carry the
// reference over.
class RefHolder : public Behaviour {
  public:
    Ref<GameObject> target;
    void update() override { target->set_active(false); }
    static void reflect(TypeBuilder<RefHolder>& t) { t.field("target", &RefHolder::target); }
};
OWN_COMPONENT(RefHolder)

TEST_F(MomentsTest, EmptyRequiredReferenceIsAFaultNamingTheField) {
    expect_error("component RefHolder, field target");
    object("Holder").add_component<RefHolder>();
    frames(3);
    // Three frames give three lines: the fault ends that frame's call but leaves the behaviour
    // running, and repeats are not merged.
    EXPECT_EQ(log::count("Scene fault: scene \"Test\", object \"Holder\", component RefHolder, "
                         "field target, during "
                         "frame: required reference is empty or destroyed"),
              3u);
}

TEST_F(MomentsTest, CopyRemapsReferencesInsideAndKeepsThoseOutside) {
    GameObject& outside = object("Outside");
    GameObject& original = object("Original");
    GameObject& inner = object("Inner", &original);
    auto* h = original.add_component<RefHolder>();
    // One reference points inside the tree that is copied and the other, set below, points outside
    // it; the two must be treated differently.
    h->target = inner;
    auto* h2 = inner.add_component<RefHolder>();
    h2->target = outside;
    h->set_enabled(false);
    h2->set_enabled(false);

    GameObject& copy = instantiate(original);
    auto* ch = copy.get_component<RefHolder>();
    ASSERT_NE(ch, nullptr);
    // The copied reference must lead to the copy's own child. If it still led to the original
    // "Inner", the copy would switch off an object that belongs to another tree.
    EXPECT_EQ(ch->target.get(), &copy.transform().child(0).game_object());
    EXPECT_EQ(copy.transform().child(0).game_object().get_component<RefHolder>()->target.get(),
              &outside);
    EXPECT_FALSE(ch->enabled()) << "the enabled flag is copied too";
}

// ---- which behaviours get a frame's call when an earlier call changes them ----

class MomentFlipper : public Behaviour {
  public:
    std::function<void()> act;  // run once, at the next per-frame call
    // The entry is written before the change is made, so the call is on record even when the
    // change ends it with a fault.
    void update() override {
        events().push_back(game_object().name() + ".update");
        // The function is taken out of the field before it runs. If it faults, the field is
        // already empty and the next frame does not repeat the change.
        if (auto a = std::exchange(act, nullptr)) a();
    }
};
OWN_COMPONENT(MomentFlipper)

using Change = std::function<void(MomentFlipper& a, MomentFlipper& b, MomentFlipper& c)>;

// One change made during a frame, with the calls expected in that same frame and in the one after
// it.
struct FrameCase {
    const char* name;
    Change before;  // done a few frames ahead, when given
    char actor;     // 'A' or 'C': whose next per-frame call makes the change
    Change change;
    std::vector<std::string> this_frame, next_frame;
    const char* error = nullptr;  // the error line the change provokes, if any
};

// GoogleTest finds this by its name and argument type and prints the case name in messages in
// place of the raw bytes of the struct.
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameCallsTest : public MomentsTest, public ::testing::WithParamInterface<FrameCase> {};

const std::vector<std::string> all_three{"A.update", "B.update", "C.update"};

// The cases rest on one rule: a frame goes through the behaviours in order and looks at each when
// its turn comes. A change to one further on counts at once; a change to one already passed counts
// from the next frame.
const FrameCase frame_cases[] = {
    {"DisablingALaterOneSkipsIt",
     nullptr,
     'A',
     [](MomentFlipper&, MomentFlipper& b, MomentFlipper&) { b.set_enabled(false); },
     {"A.update", "C.update"},
     {"A.update", "C.update"}},
    {"DisablingAndEnablingALaterOneKeepsItsCall", nullptr, 'A',
     [](MomentFlipper&, MomentFlipper& b, MomentFlipper&) {
         b.set_enabled(false);
         // B is back on before its turn comes, so it must neither lose its call nor move behind C.
         b.set_enabled(true);
     },
     all_three, all_three},
    {"EnablingLaterOnesLongDisabledGivesThemTheirCallsInOrder",
     [](MomentFlipper&, MomentFlipper& b, MomentFlipper& c) {
         b.set_enabled(false);
         c.set_enabled(false);
     },
     'A',
     [](MomentFlipper&, MomentFlipper& b, MomentFlipper& c) {
         // C is enabled before B on purpose. The calls still come as B, then C, so the order
         // follows the behaviours' places and not the order of enabling.
         c.set_enabled(true);
         b.set_enabled(true);
     },
     all_three, all_three},
    {"EnablingAnEarlierOneWaitsForTheNextFrame",
     [](MomentFlipper& a, MomentFlipper&, MomentFlipper&) { a.set_enabled(false); },
     'C',
     [](MomentFlipper& a, MomentFlipper&, MomentFlipper&) { a.set_enabled(true); },
     {"B.update", "C.update"},
     all_three},
    {"ReactivatingALaterObjectKeepsItsCall", nullptr, 'A',
     [](MomentFlipper&, MomentFlipper& b, MomentFlipper&) {
         // The same off and on as with the enabled flag, but through the object, which takes the
         // behaviour out and back by another route.
         b.game_object().set_active(false);
         b.game_object().set_active(true);
     },
     all_three, all_three},
    {"DestroyingALaterOneLeavesItThisFrame",
     nullptr,
     'A',
     [](MomentFlipper&, MomentFlipper& b, MomentFlipper&) { destroy(b.game_object()); },
     all_three,
     {"A.update", "C.update"}},
    {"ANewOneStartsInTheNextFrame",
     nullptr,
     'A',
     [](MomentFlipper&, MomentFlipper&, MomentFlipper&) {
         // D is made in the middle of a frame. It is absent from that frame's list and comes last
         // in the next, after the three older ones.
         create_object("D").add_component<MomentFlipper>();
     },
     all_three,
     {"A.update", "B.update", "C.update", "D.update"}},
    {"AFaultEndsOnlyTheCallThatHitIt", nullptr, 'A',
     [](MomentFlipper&, MomentFlipper&, MomentFlipper&) { scene_fault("the test's own fault"); },
     all_three, all_three,
     "object \"A\", component MomentFlipper, during frame: the test's own fault"},
};

TEST_P(FrameCallsTest, LaterBehavioursSeeTheChangeInTheSameFrameEarlierOnesInTheNext) {
    if (GetParam().error) expect_error(GetParam().error);
    auto* a = object("A").add_component<MomentFlipper>();
    auto* b = object("B").add_component<MomentFlipper>();
    auto* c = object("C").add_component<MomentFlipper>();
    // Gets creation, activation and the first frame over with, so that later frames show nothing
    // but the effect of the change.
    frames(2);
    if (GetParam().before) GetParam().before(*a, *b, *c);
    frames(2);  // the lists settle on what `before` changed
    // Copied into a local variable so that the lambda, which captures by value, holds its own copy
    // of the change and of the three pointers.
    Change change = GetParam().change;
    (GetParam().actor == 'A' ? a : c)->act = [=] { change(*a, *b, *c); };
    events().clear();
    frames(1);
    EXPECT_THAT(events(), ElementsAreArray(GetParam().this_frame));
    events().clear();
    frames(1);
    EXPECT_THAT(events(), ElementsAreArray(GetParam().next_frame));
}

// GoogleTest accepts letters, digits and underscores in a generated test name and needs each to be
// unique, which is why the case names are written as one word.
INSTANTIATE_TEST_SUITE_P(EarlierCallChangesOthers, FrameCallsTest, ::testing::ValuesIn(frame_cases),
                         [](const auto& test) { return std::string(test.param.name); });

// What makes tweens and other records belong to the behaviour that made them.
class CurrentWitness : public Behaviour {
  public:
    // Set on one of the two witnesses. Left null, update notes its own moments and changes nobody.
    CurrentWitness* other = nullptr;
    std::vector<std::string> seen;
    // Asks the world which behaviour is running now and writes whether it is this one, another one
    // or none.
    void note(const char* moment) {
        Behaviour* c = engine::current_world().current();
        seen.push_back(std::string(moment) + (c == this ? ":self" : c ? ":other" : ":none"));
    }
    void awake() override { note("create"); }
    void on_enable() override { note("enable"); }
    void update() override {
        note("frame");
        // Enabling the other behaviour runs its on_enable right here, inside this update. The note
        // after it shows whether the current behaviour is set back to this one once the nested
        // call returns.
        if (other) other->set_enabled(!other->enabled());
        note("frame after");
    }
    void Later() { note("later"); }
    static void reflect(TypeBuilder<CurrentWitness>& t) { t.op("Later", &CurrentWitness::Later); }
};
OWN_COMPONENT(CurrentWitness)

TEST_F(MomentsTest, TheRunningBehaviourIsKnownInEveryMomentAndNestedCall) {
    auto* a = object("A").add_component<CurrentWitness>();
    auto* b = object("B").add_component<CurrentWitness>();
    a->other = b;
    // B has had its creation and first activation by now, so its second "enable" entry can come
    // only from A's update.
    b->set_enabled(false);
    a->invoke("Later", 0);
    frames(2);
    // A delay of zero puts "later" between the two frames' updates.
    EXPECT_THAT(a->seen, ElementsAre("create:self", "enable:self", "frame:self", "frame after:self",
                                     "later:self", "frame:self", "frame after:self"));
    // A switches B on in the first frame, before B has started, and off again in the second before
    // B's turn, so B's list holds no "frame" entry.
    EXPECT_THAT(b->seen, ElementsAre("create:self", "enable:self", "enable:self"))
        << "B's activation, made from A's frame, runs as B";
    // Outside any behaviour's call there is no current one; a leftover here would tie records made
    // later to the wrong behaviour.
    EXPECT_EQ(engine_.world().current(), nullptr);
}

// get_component keeps its last answers; these must never outlive a change of the object's list.
TEST_F(MomentsTest, ComponentLookupsSeeEveryAdditionAndStayRightPastTheKeptAnswers) {
    GameObject& o = object("Dog");
    // Asking before anything is added makes the lookup keep a miss, both for an exact type and for
    // a base class, which the additions below must clear.
    EXPECT_EQ(o.get_component<Ticker>(), nullptr);
    EXPECT_EQ(o.get_component<Behaviour>(), nullptr);
    auto* probe = o.add_component<MomentProbe>();
    EXPECT_EQ(o.get_component<Behaviour>(), probe) << "a kept miss is forgotten on addition";
    EXPECT_EQ(o.get_component<Ticker>(), nullptr);
    auto* ticker = o.add_component<Ticker>();
    auto* holder = o.add_component<RefHolder>();
    // Lookups find a disabled component too, so the holder is still expected below.
    holder->set_enabled(false);
    EXPECT_EQ(o.get_component<Ticker>(), ticker);

    // More types asked in turn than answers are kept, twice over, from the object and from one
    // of its components.
    for (int round = 0; round < 2; ++round) {
        // The second round asks again for types whose answers have since been pushed out by
        // others, so a wrongly reused place would return the wrong component.
        EXPECT_EQ(o.get_component<MomentProbe>(), probe);
        EXPECT_EQ(ticker->get_component<Ticker>(), ticker);
        EXPECT_EQ(o.get_component<RefHolder>(), holder);
        EXPECT_EQ(o.get_component<Waiter>(), nullptr);
        EXPECT_EQ(o.get_component<ZeroWaiter>(), nullptr);
        EXPECT_EQ(o.get_component<Component>(), probe) << "the first of the list";
        // Asking for the const type must give the same component as asking for the plain one.
        EXPECT_EQ(o.get_component<const RefHolder>(), holder);
        EXPECT_EQ(object("Other").get_component<Ticker>(), nullptr) << "answers are per object";
    }
    // The rounds above left a miss for this type. Adding the component must clear it, and must not
    // disturb what is found for the others.
    auto* waiter = o.add_component<Waiter>();
    EXPECT_EQ(o.get_component<Waiter>(), waiter);
    EXPECT_EQ(o.get_component<MomentProbe>(), probe);
}

}  // namespace
