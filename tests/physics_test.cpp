// Colliders in the engine: trigger and collision reports across fixed steps, ray casts, moving
// characters, the broad phase's cost, and colliders written in scene files.
#include "platform/physics.h"

#include <gmock/gmock.h>

#include <chrono>
#include <random>

#include "engine/broad_phase.h"
#include "engine/physics_shapes.h"
#include "engine/physics_world.h"
#include "platform/fault.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "test_support.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace pt;
using pt::testing::events;

namespace {

// Writes every trigger report it gets as "Self.enter(Other)".
class PhysicsTriggerLog : public Behaviour {
  public:
    // The other side's collider from the latest report of any kind, or null before the first.
    // Tests only compare this pointer, as the collider may be gone by then.
    Collider* last_other = nullptr;
    void on_trigger_enter(Collider& other) override { note("enter", other); }
    void on_trigger_stay(Collider& other) override { note("stay", other); }
    void on_trigger_exit(Collider& other) override { note("exit", other); }

  private:
    // Shared by the three handlers, so reports of every kind land in one list in the order they
    // were made. Gate hearing of Ball entering gives "Gate.enter(Ball)".
    void note(const char* what, Collider& other) {
        last_other = &other;
        events().push_back(game_object().name() + "." + what + "(" + other.game_object().name() +
                           ")");
    }
};
OWN_COMPONENT(PhysicsTriggerLog)

// Writes every collision report it gets as "Self.enter(Other)" and keeps the last one.
class PhysicsCollisionLog : public Behaviour {
  public:
    // A copy rather than a reference, so the point and normal can be read after the step that
    // reported them.
    Collision last;
    void on_collision_enter(const Collision& c) override { note("enter", c); }
    void on_collision_stay(const Collision& c) override { note("stay", c); }
    void on_collision_exit(const Collision& c) override { note("exit", c); }

  private:
    // The collider in a report is the other side's, so its object's name goes between the
    // brackets.
    void note(const char* what, const Collision& c) {
        last = c;
        events().push_back(game_object().name() + "." + what + "(" +
                           c.collider->game_object().name() + ")");
    }
};
OWN_COMPONENT(PhysicsCollisionLog)

// Ends its pair from inside the enter report, in the way `how` says.
class PhysicsPairEnder : public Behaviour {
  public:
    // Which side of the pair stops taking part: the one that got the report, or the one it was
    // told about.
    enum class How { own_collider, other_collider };
    How how = How::own_collider;
    // The event is written before the collider is switched off, so the list shows that the handler
    // ran even though nothing may follow it.
    void on_trigger_enter(Collider& other) override {
        events().push_back(game_object().name() + ".ends");
        switch (how) {
            case How::own_collider:
                get_component<Collider>()->set_enabled(false);
                break;
            case How::other_collider:
                other.set_enabled(false);
                break;
        }
    }
};
OWN_COMPONENT(PhysicsPairEnder)

// Deactivates its own object on entering a trigger.
class PhysicsShyOnEnter : public Behaviour {
  public:
    // Deactivating the object here takes its collider out while the engine is still handing out
    // the pair's reports.
    void on_trigger_enter(Collider&) override {
        events().push_back(game_object().name() + ".hides");
        game_object().set_active(false);
    }
};
OWN_COMPONENT(PhysicsShyOnEnter)

// Moves its object half a metre along x in every fixed step.
class PhysicsPusher : public Behaviour {
  public:
    // The distance is fixed and not scaled by the step's length, so a test can work out positions
    // by counting steps.
    void fixed_update() override { transform().translate(Vec3(0.5f, 0, 0)); }
};
OWN_COMPONENT(PhysicsPusher)

// A scene fault inside a trigger report.
class PhysicsFaultyOnEnter : public Behaviour {
  public:
    // Raises the fault from within the engine's call, so the engine has to catch it and go on with
    // the remaining reports.
    void on_trigger_enter(Collider&) override { scene_fault("the gate has no keeper"); }
};
OWN_COMPONENT(PhysicsFaultyOnEnter)

class PhysicsTest : public pt::testing::EngineTest {
  protected:
    // Exactly one fixed step per frame.
    void fixed_step() { engine_.step(static_cast<double>(time::fixed_delta())); }

    // The reports of one fixed step.
    std::vector<std::string> step_reports() {
        // Clearing first drops reports of earlier steps, so the result holds only what this step
        // made. It is returned as a copy, which a later step does not change.
        events().clear();
        fixed_step();
        return events();
    }

    // The object gets its place and layer before the collider is added, so the collider never
    // takes part from the origin or on the wrong layer. The order in which tests call this, box()
    // and sphere() is the creation order that reports follow.
    template <class C>
    C& with(const std::string& name, Vec3 position, int layer = 0) {
        GameObject& o = object(name);
        o.transform().set_position(position);
        o.set_layer(layer);
        return *o.add_component<C>();
    }
    // The size is the full extent, so a box of size 2 at the origin reaches from -1 to 1 on each
    // axis. Set after the collider is added, it counts from the next step or query.
    BoxCollider& box(const std::string& name, Vec3 position, Vec3 size = Vec3(1), int layer = 0) {
        auto& b = with<BoxCollider>(name, position, layer);
        b.size = size;
        return b;
    }
    // The radius is in the object's own units, so a scale on the object multiplies it.
    SphereCollider& sphere(const std::string& name, Vec3 position, float radius = 0.5f) {
        auto& s = with<SphereCollider>(name, position);
        s.radius = radius;
        return s;
    }
};

// ---------------------------------------------------------------------------------------------
// Trigger reports

TEST_F(PhysicsTest, SphereMovedThroughABoxTriggerEntersStaysAndExitsOnceOnBothObjects) {
    // The gate reaches x = -1 and 1 and the ball has a radius of 0.5, so they overlap while the
    // ball's centre is within 1.5 of the origin. At -1.2 the ball reaches -0.7 and is inside; at
    // -1.6 it reaches only -1.1.
    BoxCollider& gate = box("Gate", Vec3(0), Vec3(2));
    gate.is_trigger = true;
    auto* gate_log = gate.game_object().add_component<PhysicsTriggerLog>();
    SphereCollider& ball = sphere("Ball", Vec3(-3, 0, 0));
    auto* ball_log = ball.game_object().add_component<PhysicsTriggerLog>();

    struct Step {
        float x;
        std::vector<std::string> reports;
    };
    const std::vector<Step> steps = {
        {-3.0f, {}},
        {-1.2f, {"Gate.enter(Ball)", "Ball.enter(Gate)"}},
        {0.0f, {"Gate.stay(Ball)", "Ball.stay(Gate)"}},
        {1.2f, {"Gate.stay(Ball)", "Ball.stay(Gate)"}},
        {3.0f, {"Gate.exit(Ball)", "Ball.exit(Gate)"}},
        {4.0f, {}},
        {-1.6f, {}},  // jumped over the gate between two steps: never inside at a step
    };
    // The ball is placed directly, and each step compares only where things are at that moment.
    // Going from 4.0 to -1.6 crosses the whole gate without a report.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        ball.transform().set_position(Vec3(s.x, 0, 0));
        EXPECT_EQ(step_reports(), s.reports);
    }
    // The last real report was the exit, and it too carries the other side's collider.
    EXPECT_EQ(gate_log->last_other, &ball) << "each side receives the other's collider";
    EXPECT_EQ(ball_log->last_other, &gate);
}

TEST_F(PhysicsTest, PairsOfSolidsReportNothingButTriggerPairsDo) {
    // In creation order the pairs are Wall-Zone, Wall-Mist, Rock-Zone, Rock-Mist and Zone-Mist.
    // Only Rock and Mist carry a log, so Wall-Zone is a pair that nobody hears of, and Rock-Mist
    // is told twice.
    box("Wall", Vec3(0));
    sphere("Rock", Vec3(0.5f, 0, 0)).game_object().add_component<PhysicsTriggerLog>();
    auto& zone = sphere("Zone", Vec3(0, 0.5f, 0), 1.0f);
    zone.is_trigger = true;
    auto& mist = sphere("Mist", Vec3(0, 1.0f, 0), 1.0f);
    mist.is_trigger = true;
    mist.game_object().add_component<PhysicsTriggerLog>();
    // Wall and Rock overlap too, but neither takes collision reports: two such solids make no
    // pair.
    EXPECT_THAT(step_reports(),
                ElementsAre("Mist.enter(Wall)", "Rock.enter(Zone)", "Rock.enter(Mist)",
                            "Mist.enter(Rock)", "Mist.enter(Zone)"));
    // Four colliders that all overlap make six pairs. Without Wall and Rock, five are left,
    // counting the one between Wall and Zone although neither listens.
    EXPECT_EQ(engine_.physics().last_step().broad_pairs, 5u)
        << "the broad phase keeps no pair of two solids";
}

TEST_F(PhysicsTest, ReportsFollowTheOrderInWhichCollidersWereCreated) {
    // Two gates far apart, each with a ball in it. First is created first but joins the
    // physics world last, so the order of creation and the order of joining differ.
    BoxCollider& first = box("First", Vec3(0), Vec3(2));
    // Taken out at once and enabled again only before the step, so that First joins after both
    // balls and Second. If reports followed the order of joining, Second's pair would come first.
    first.set_enabled(false);
    BoxCollider& second = box("Second", Vec3(10, 0, 0), Vec3(2));
    sphere("BallOfFirst", Vec3(0)).game_object().add_component<PhysicsTriggerLog>();
    sphere("BallOfSecond", Vec3(10, 0, 0)).game_object().add_component<PhysicsTriggerLog>();
    for (BoxCollider* gate : {&first, &second}) {
        gate->is_trigger = true;
        gate->game_object().add_component<PhysicsTriggerLog>();
    }
    first.set_enabled(true);
    EXPECT_THAT(step_reports(),
                ElementsAre("First.enter(BallOfFirst)", "BallOfFirst.enter(First)",
                            "Second.enter(BallOfSecond)", "BallOfSecond.enter(Second)"));
}

TEST_F(PhysicsTest, PairEndsSilentlyWhenAColliderStopsTakingPart) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing and get the ball as
        // their argument.
        void (*end)(SphereCollider& ball);
    };
    const Case cases[] = {
        {"collider disabled", [](SphereCollider& b) { b.set_enabled(false); }},
        {"object deactivated", [](SphereCollider& b) { b.game_object().set_active(false); }},
        {"object destroyed",
         [](SphereCollider& b) {
             // destroy() only marks the object. Processing the destroys here makes the collider go
             // before the next physics step, as it would at the end of a frame.
             destroy(b.game_object());
             // What the end of this frame does.
             engine::Engine::current().world().process_destroys(time::since_start());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCollider& gate = box("Gate", Vec3(0), Vec3(2));
        gate.is_trigger = true;
        gate.game_object().add_component<PhysicsTriggerLog>();
        SphereCollider& ball = sphere("Ball", Vec3(0));
        ball.game_object().add_component<PhysicsTriggerLog>();
        // Turns false once the object is really gone, which tells the clean-up below whether there
        // is still a ball to destroy.
        Ref<GameObject> ball_object(ball.game_object());
        // The first step gives an enter on each side and the second a stay on each, so the pair is
        // well established before it is ended.
        ASSERT_EQ(step_reports().size(), 2u);
        ASSERT_EQ(step_reports().size(), 2u);

        c.end(ball);
        EXPECT_THAT(step_reports(), IsEmpty()) << "no exit, and no stay with a gone collider";
        EXPECT_THAT(step_reports(), IsEmpty());
        // Each case makes its own Gate and Ball under the same names. Both are destroyed and a
        // step is run, so that nothing of this pair reaches the next case.
        destroy(gate.game_object());
        if (ball_object) destroy(*ball_object);
        fixed_step();
    }
}

TEST_F(PhysicsTest, ReenabledColliderStartsANewPair) {
    BoxCollider& gate = box("Gate", Vec3(0), Vec3(2));
    gate.is_trigger = true;
    gate.game_object().add_component<PhysicsTriggerLog>();
    SphereCollider& ball = sphere("Ball", Vec3(0));
    // The enter of this first step is not looked at. It only sets up the pair that disabling the
    // ball then ends.
    fixed_step();
    ball.set_enabled(false);
    fixed_step();
    ball.set_enabled(true);
    EXPECT_THAT(step_reports(), ElementsAre("Gate.enter(Ball)"));
    // The ball overlaps the gate at both steps, so overlap alone would look like a stay. The pair
    // has to be forgotten when the collider leaves, not when the next step notices.
    ball.set_enabled(false);
    ball.set_enabled(true);
    EXPECT_THAT(step_reports(), ElementsAre("Gate.enter(Ball)"))
        << "off and on again between two steps: the old pair ended, a new one enters";
}

TEST_F(PhysicsTest, HandlerThatDeactivatesItsOwnObjectEndsThePairAndNothingCallsIntoIt) {
    // Ball is created first, so its side is reported first.
    SphereCollider& ball = sphere("Ball", Vec3(0));
    // Behaviours hear a report in the order they were added. Hiding comes first, so the log on the
    // same object must already be skipped.
    ball.game_object().add_component<PhysicsShyOnEnter>();
    ball.game_object()
        .add_component<PhysicsTriggerLog>();  // after the shy one, on an inactive object
    BoxCollider& gate = box("Gate", Vec3(0), Vec3(2));
    gate.is_trigger = true;
    gate.game_object().add_component<PhysicsTriggerLog>();

    EXPECT_THAT(step_reports(), ElementsAre("Ball.hides"))
        << "the pair ended inside the report: no more calls for it, on either side";
    EXPECT_THAT(step_reports(), IsEmpty());
    // The ball has not moved, but coming back makes a new pair, so the handler runs and hides the
    // ball once more.
    ball.game_object().set_active(true);
    EXPECT_THAT(step_reports(), ElementsAre("Ball.hides"));
}

TEST_F(PhysicsTest, PairEndedInsideAReportIsNotReportedFurther) {
    using How = PhysicsPairEnder::How;
    for (How how : {How::own_collider, How::other_collider}) {
        SCOPED_TRACE(static_cast<int>(how));
        SphereCollider& ball = sphere("Ball", Vec3(0));
        // The ending behaviour is added before the log, and the ball before the gate. Both the log
        // on the ball and the one on the gate would thus hear later than the handler that ends the
        // pair.
        ball.game_object().add_component<PhysicsPairEnder>()->how = how;
        ball.game_object().add_component<PhysicsTriggerLog>();
        BoxCollider& gate = box("Gate", Vec3(0), Vec3(2));
        gate.is_trigger = true;
        gate.game_object().add_component<PhysicsTriggerLog>();
        EXPECT_THAT(step_reports(), ElementsAre("Ball.ends"))
            << "neither the ball's next behaviour nor the gate hears of the ended pair";
        EXPECT_THAT(step_reports(), IsEmpty());
        // Both objects go before the other way of ending is tried, so each round starts from a
        // fresh pair.
        destroy(ball.game_object());
        destroy(gate.game_object());
        fixed_step();
    }
}

TEST_F(PhysicsTest, SceneFaultInAHandlerIsLoggedAndTheOtherBehavioursStillHear) {
    expect_error("the gate has no keeper");
    BoxCollider& gate = box("Gate", Vec3(0), Vec3(2));
    gate.is_trigger = true;
    // Added before the gate's log, so the fault happens while two more reports for this pair are
    // still to come: the gate's log and the ball's.
    gate.game_object().add_component<PhysicsFaultyOnEnter>();
    gate.game_object().add_component<PhysicsTriggerLog>();
    sphere("Ball", Vec3(0)).game_object().add_component<PhysicsTriggerLog>();
    EXPECT_THAT(step_reports(), ElementsAre("Gate.enter(Ball)", "Ball.enter(Gate)"));
    // The line names the scene, object, component and the call it happened in, and it is written
    // once for the single enter.
    EXPECT_EQ(
        log::count("Scene fault: scene \"Test\", object \"Gate\", component PhysicsFaultyOnEnter, "
                   "during trigger enter: the gate has no keeper"),
        1u);
}

TEST_F(PhysicsTest, TriggerFlagAndSizeChangesTakeEffectAtTheNextStep) {
    // The flag and the size are set directly, with no call to refresh anything, so each step has
    // to notice the changes itself. The ball never moves; its nearest point stays at x = 0.7.
    BoxCollider& gate = box("Gate", Vec3(0), Vec3(2));
    gate.game_object().add_component<PhysicsTriggerLog>();
    sphere("Ball", Vec3(1.2f, 0, 0));
    EXPECT_THAT(step_reports(), IsEmpty()) << "two solids";
    gate.is_trigger = true;
    EXPECT_THAT(step_reports(), ElementsAre("Gate.enter(Ball)"));
    gate.size = Vec3(1);  // now reaches x = 0.5; the ball starts at 0.7
    EXPECT_THAT(step_reports(), ElementsAre("Gate.exit(Ball)"));
    gate.game_object().transform().set_local_scale(Vec3(2));  // scaled: reaches x = 1 again
    EXPECT_THAT(step_reports(), ElementsAre("Gate.enter(Ball)"));
    // The two volumes still overlap here. Only the kind of the pair has changed, and that alone
    // ends it with an exit.
    gate.is_trigger = false;
    EXPECT_THAT(step_reports(), ElementsAre("Gate.exit(Ball)"))
        << "no longer a trigger pair: it ends like any pair that stops overlapping";
}

TEST_F(PhysicsTest, PhysicsRunsAfterTheFixedStepCallsOfTheSameStep) {
    BoxCollider& gate = box("Gate", Vec3(0), Vec3(2));
    gate.is_trigger = true;
    gate.game_object().add_component<PhysicsTriggerLog>();
    // The ball starts at -2.2 and gains 0.5 per step. After the first step it reaches only x =
    // -1.2, short of the gate's face at -1.
    SphereCollider& ball = sphere("Ball", Vec3(-2.2f, 0, 0));
    ball.game_object().add_component<PhysicsPusher>();
    fixed_step();  // the pusher starts before the frame's fixed step, which takes it to -1.7
    // If physics ran before the fixed-step calls, this step would still see the ball at -1.7 and
    // report nothing.
    EXPECT_THAT(step_reports(), ElementsAre("Gate.enter(Ball)"))
        << "pushed to -1.2 in this step's fixed-step call, and seen overlapping in this step";
}

// ---------------------------------------------------------------------------------------------
// Collision reports

TEST_F(PhysicsTest, BoxMovedIntoAWallEntersStaysAndExitsOnBothSidesFacingApart) {
    // Both orders of creation: the pair's sides, and Bullet's, may come either way round.
    for (bool wall_first : {true, false}) {
        SCOPED_TRACE(wall_first ? "wall created first" : "crate created first");
        BoxCollider* wall = nullptr;
        // Created through a lambda so that it can come before or after the crate, which is all
        // that differs between the two rounds.
        auto make_wall = [&] { wall = &box("Wall", Vec3(0), Vec3(1, 4, 4)); };  // faces x = ±0.5
        if (wall_first) make_wall();
        BoxCollider& crate = box("Crate", Vec3(-3, 0, 0));
        if (!wall_first) make_wall();
        auto* wall_log = wall->game_object().add_component<PhysicsCollisionLog>();
        auto* crate_log = crate.game_object().add_component<PhysicsCollisionLog>();
        // Expected reports of both sides, with the collider created first in front. With the wall
        // first, "enter" gives Wall.enter(Crate) and then Crate.enter(Wall).
        auto ordered = [&](const char* what) {
            std::string w = std::string("Wall.") + what + "(Crate)";
            std::string c = std::string("Crate.") + what + "(Wall)";
            return wall_first ? std::vector{w, c} : std::vector{c, w};
        };

        struct Step {
            float x;
            const char* report;  // nullptr: none
        };
        // Wall and crate are each half a metre deep along x, so their faces meet when the crate's
        // centre is at -1.0. At -1.1 there is a gap of 0.1, which is not a touch.
        const Step steps[] = {
            {-3.0f, nullptr}, {-1.1f, nullptr}, {-1.0f, "enter"},  // face to face: a touch
            {-0.7f, "stay"},  {-0.8f, "stay"},  {-3.0f, "exit"},  {-4.0f, nullptr},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.x);
            crate.transform().set_position(Vec3(s.x, 0, 0));
            EXPECT_EQ(step_reports(), s.report ? ordered(s.report) : std::vector<std::string>{});
        }
        EXPECT_EQ(crate_log->last.collider, wall) << "each side receives the other's collider";
        EXPECT_EQ(wall_log->last.collider, &crate);
        // The normal is given from the receiver's side and points away from the other collider, so
        // the two sides get opposite ones.
        EXPECT_NEAR(glm::distance(crate_log->last.normal, Vec3(-1, 0, 0)), 0.0f, 1e-4f)
            << "the crate's way out is back the way it came";
        EXPECT_NEAR(glm::distance(wall_log->last.normal, Vec3(1, 0, 0)), 0.0f, 1e-4f);
        // An exit has no overlap of its own and carries the last one. At x = -0.8 the crate
        // reaches -0.3 and the wall begins at -0.5, so the middle is -0.4.
        EXPECT_NEAR(crate_log->last.point.x, -0.4f, 1e-4f)
            << "on exit, the middle of the overlap where they last met (0.2 deep at x = -0.8)";
        EXPECT_EQ(crate_log->last.point, wall_log->last.point);
        // The names are used again in the second round, so both objects are destroyed and a step
        // is run first.
        destroy(wall->game_object());
        destroy(crate.game_object());
        fixed_step();
    }
}

TEST_F(PhysicsTest, SolidsMakePairsOnlyWhenOneOfThemTakesCollisionReports) {
    // Scenery resting on scenery, overlapping: nothing to tell, so nothing in the pair cache.
    BoxCollider& floor = box("Floor", Vec3(0), Vec3(10, 1, 10));
    BoxCollider& rock = box("Rock", Vec3(0, 0.6f, 0));
    // Listening for triggers does not count here: a solid with only a trigger log still makes no
    // pair with another solid.
    box("Stump", Vec3(2, 0.6f, 0)).game_object().add_component<PhysicsTriggerLog>();
    EXPECT_THAT(step_reports(), IsEmpty());
    // A reference, so the checks further down read the numbers of later steps through it.
    const auto& stats = engine_.physics().last_step();
    EXPECT_EQ(stats.broad_pairs, 0u);
    EXPECT_EQ(stats.narrow_checks, 0u);
    EXPECT_EQ(stats.touching, 0u);

    // A listener added to a rock already in place: it pairs from the next step, and only its
    // own object hears.
    rock.game_object().add_component<PhysicsCollisionLog>();
    EXPECT_THAT(step_reports(), ElementsAre("Rock.enter(Floor)"));
    EXPECT_EQ(stats.broad_pairs, 1u) << "the rock and the floor; never the floor and the stump";
    EXPECT_EQ(stats.touching, 1u);
    EXPECT_THAT(step_reports(), ElementsAre("Rock.stay(Floor)"));

    // Deactivated and back: it joins again still listening.
    rock.game_object().set_active(false);
    // Leaving by deactivation is silent, so even the listening rock hears no exit from the floor.
    EXPECT_THAT(step_reports(), IsEmpty());
    rock.game_object().set_active(true);
    EXPECT_THAT(step_reports(), ElementsAre("Rock.enter(Floor)"));

    // Made a trigger mid-contact: the collision ends and an overlap of a trigger begins.
    rock.is_trigger = true;
    // Each side now hears one half of the change. The floor listens for triggers and gets the
    // enter, while the rock listens for collisions and gets the exit.
    floor.game_object().add_component<PhysicsTriggerLog>();
    EXPECT_THAT(step_reports(), ElementsAre("Floor.enter(Rock)", "Rock.exit(Floor)"));
}

// A collider at rest that comes to listen, or becomes a trigger, is met by a quiet solid that
// moves into it afterwards, though the quiet solid looks only among what can report.
TEST_F(PhysicsTest, RestingColliderThatStartsReportingIsMetByQuietMovers) {
    BoxCollider& post = box("Post", Vec3(0), Vec3(1));
    BoxCollider& gate = box("Gate", Vec3(10, 0, 0), Vec3(1));
    gate.game_object().add_component<PhysicsTriggerLog>();
    BoxCollider& cart = box("Cart", Vec3(0, 0, 5));
    // These steps let everything come to rest. From here on, a change in what a collider can
    // report has to be noticed although the collider itself does not move.
    for (int i = 0; i < 3; ++i) EXPECT_THAT(step_reports(), IsEmpty());

    post.game_object().add_component<PhysicsCollisionLog>();
    // The post now listens, but the cart is still five metres away.
    EXPECT_THAT(step_reports(), IsEmpty());
    // The cart's near face is now at z = 0.4 and the post ends at 0.5, an overlap of 0.1.
    cart.transform().set_position(Vec3(0, 0, 0.9f));
    EXPECT_THAT(step_reports(), ElementsAre("Post.enter(Cart)"));

    gate.is_trigger = true;
    // Becoming a trigger reports nothing by itself, as nothing is in the gate yet.
    EXPECT_THAT(step_reports(), ElementsAre("Post.stay(Cart)"));
    cart.transform().set_position(Vec3(10, 0, 0.9f));
    // One jump ends the contact with the post and begins the overlap with the gate. The post was
    // created first, so its exit comes first; the cart has no log and says nothing.
    EXPECT_THAT(step_reports(), ElementsAre("Post.exit(Cart)", "Gate.enter(Cart)"));
}

TEST_F(PhysicsTest, ContactEndsSilentlyWhenAColliderStopsTakingPart) {
    struct Case {
        const char* name;
        void (*end)(BoxCollider& crate);
    };
    const Case cases[] = {
        {"collider disabled", [](BoxCollider& c) { c.set_enabled(false); }},
        {"object deactivated", [](BoxCollider& c) { c.game_object().set_active(false); }},
        {"object destroyed",
         [](BoxCollider& c) {
             destroy(c.game_object());
             engine::Engine::current().world().process_destroys(time::since_start());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCollider& wall = box("Wall", Vec3(0), Vec3(1, 4, 4));
        wall.game_object().add_component<PhysicsCollisionLog>();
        BoxCollider& crate = box("Crate", Vec3(-0.8f, 0, 0));
        crate.game_object().add_component<PhysicsCollisionLog>();
        // Empty after the case that destroys the crate, which can then not be brought back.
        Ref<GameObject> crate_object(crate.game_object());
        ASSERT_EQ(step_reports().size(), 2u);
        ASSERT_EQ(step_reports().size(), 2u);

        c.end(crate);
        EXPECT_THAT(step_reports(), IsEmpty()) << "no exit, and no stay with a gone collider";
        EXPECT_THAT(step_reports(), IsEmpty());
        // Both switches are turned on because the cases turn off different ones: one the collider,
        // another the whole object. Setting the one that is already on changes nothing.
        if (crate_object) {
            crate_object->set_active(true);
            crate.set_enabled(true);
            EXPECT_THAT(step_reports(), ElementsAre("Wall.enter(Crate)", "Crate.enter(Wall)"))
                << "back again: a new contact";
            destroy(*crate_object);
        }
        destroy(wall.game_object());
        fixed_step();
    }
}

// ---------------------------------------------------------------------------------------------
// Ray casts

TEST_F(PhysicsTest, RaycastTable) {
    // The front faces along the z axis are at 1.5 for Mist, 4.5 for Near and 9.5 for Far. Near is
    // the only one on layer 8, so a mask without that layer looks through it.
    box("Near", Vec3(0, 0, 5), Vec3(1), 8);
    box("Far", Vec3(0, 0, 10), Vec3(1), 0);
    box("Mist", Vec3(0, 0, 2), Vec3(1), 0).is_trigger = true;
    GameObject& wide = box("Wide", Vec3(10, 0, 0), Vec3(1)).game_object();
    wide.transform().set_local_scale(Vec3(4, 1, 1));  // spans x 8 to 12
    // Four long in y, then turned by 90 degrees about z, so it spans x from -2 to 2 and y from 9.5
    // to 10.5. A ray at x = 1.8 meets it only if the rotation is used.
    GameObject& turned = box("Turned", Vec3(0, 10, 0), Vec3(1, 4, 1)).game_object();
    turned.transform().set_euler_angles(Vec3(0, 0, 90));  // now long along x, 1 thick in y

    struct Case {
        const char* name;
        Vec3 origin, direction;
        // In metres, whatever the length of the direction: a direction 7 long still gives a
        // distance of 4.5. Infinity is allowed, and a limit of 4.4 falls just short of Near's
        // face.
        float max_distance;
        std::uint32_t mask;
        physics::Triggers triggers;
        const char* hits;  // nullptr: no hit
        float distance;
        Vec3 normal;
    };
    const auto all = physics::all_layers;
    const auto ignore = physics::Triggers::ignore;
    // A ray that starts inside a box does not hit that box. From z = 5, the middle of Near, the
    // first hit is Far, 4.5 further on.
    const Case cases[] = {
        {"nearest of two", Vec3(0), Vec3(0, 0, 1), 100, all, ignore, "Near", 4.5f, {0, 0, -1}},
        {"mask excludes the nearer",
         Vec3(0),
         Vec3(0, 0, 1),
         100,
         physics::layer_mask({0, 3}),
         ignore,
         "Far",
         9.5f,
         {0, 0, -1}},
        {"distance along a long direction",
         Vec3(0),
         Vec3(0, 0, 7),
         100,
         all,
         ignore,
         "Near",
         4.5f,
         {0, 0, -1}},
        {"miss beyond max distance", Vec3(0), Vec3(0, 0, 1), 4.4f, all, ignore, nullptr, 0, {}},
        {"trigger hit when asked",
         Vec3(0),
         Vec3(0, 0, 1),
         100,
         all,
         physics::Triggers::hit,
         "Mist",
         1.5f,
         {0, 0, -1}},
        {"origin inside a box",
         Vec3(0, 0, 5),
         Vec3(0, 0, 1),
         100,
         all,
         ignore,
         "Far",
         4.5f,
         {0, 0, -1}},
        {"scaled object", Vec3(0), Vec3(1, 0, 0), 100, all, ignore, "Wide", 8.0f, {-1, 0, 0}},
        {"rotated object",
         Vec3(1.8f, 0, 0),
         Vec3(0, 1, 0),
         100,
         all,
         ignore,
         "Turned",
         9.5f,
         {0, -1, 0}},
        {"from the far side",
         Vec3(0, 0, 20),
         Vec3(0, 0, -1),
         100,
         all,
         ignore,
         "Far",
         9.5f,
         {0, 0, 1}},
        {"zero direction", Vec3(0), Vec3(0), 100, all, ignore, nullptr, 0, {}},
        {"no layers", Vec3(0), Vec3(0, 0, 1), 100, 0, ignore, nullptr, 0, {}},
        {"endless ray",
         Vec3(0),
         Vec3(0, 0, 1),
         std::numeric_limits<float>::infinity(),
         all,
         ignore,
         "Near",
         4.5f,
         {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new hit for each case, so that a miss can be seen to leave it as it was.
        physics::RaycastHit hit;
        bool got = physics::raycast(c.origin, c.direction, c.max_distance, hit, c.mask, c.triggers);
        if (!c.hits) {
            EXPECT_FALSE(got);
            EXPECT_EQ(hit.collider, nullptr) << "a miss leaves the hit untouched";
            // The checks below need a hit, and normalising the direction would not work for the
            // case whose direction is zero.
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(hit.collider->game_object().name(), c.hits);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        // The point is worked out from the normalised direction, which ties the reported point and
        // distance to each other.
        Vec3 expected_point = c.origin + glm::normalize(c.direction) * c.distance;
        EXPECT_NEAR(glm::distance(hit.point, expected_point), 0.0f, 1e-3f);
        EXPECT_NEAR(glm::distance(hit.normal, c.normal), 0.0f, 1e-3f);
    }
}

// Rays and moving characters pass by spheres and capsules they clearly miss without an exact
// test: what they do touch, right at the edge, must still be met.
TEST_F(PhysicsTest, RaysAndCharactersMeetRoundVolumesRightAtTheirEdges) {
    // The cases on the hill work the surface out from the sphere's equation. At x = 12 it lies at
    // sqrt(6400 - 144) - 79, about 0.1, so a ray from y = 5 travels about 4.9.
    sphere("Hill", Vec3(0, -79, -200), 80);  // a sunk hill whose top is at y = 1
    // The default radius of 0.5 becomes 1.5 under the scale. The ray at x = 1.4 hits only if the
    // quick test uses the scaled radius.
    sphere("Boulder", Vec3(0, 0, 20)).game_object().transform().set_local_scale(Vec3(3));
    auto& log = with<CapsuleCollider>("Log", Vec3(0, 0, 40));
    log.direction = CapsuleCollider::Direction::x;  // x from -2 to 2
    // The height includes the round ends. The right cap is centred on x = 1.5, so at x = 1.8 the
    // surface is at y = sqrt(0.25 - 0.09) = 0.4 and the ray from y = 5 travels 4.6.
    log.height = 4;
    SphereCollider& ball = sphere("Ball", Vec3(100, 0, 100));

    struct Case {
        const char* name;
        Vec3 origin;
        const char* hits;  // nullptr: no hit
        float distance;
    };
    const Case cases[] = {
        {"on the hill's slope", Vec3(12, 5, -200), "Hill", 5 - (std::sqrt(6400.0f - 144) - 79)},
        {"by the hill's widest edge", Vec3(79.9f, 5, -200), "Hill",
         5 + 79 - std::sqrt(6400.0f - 6384.01f)},
        {"past the hill", Vec3(80.2f, 5, -200), nullptr, 0},
        {"inside a scaled sphere's edge", Vec3(1.4f, 5, 20), "Boulder",
         5 - std::sqrt(2.25f - 1.96f)},
        {"on a lying capsule's cap", Vec3(1.8f, 5, 40), "Log", 4.6f},
        {"past a lying capsule's cap", Vec3(2.1f, 5, 40), nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        physics::RaycastHit hit;
        const bool got = physics::raycast(c.origin, Vec3(0, -1, 0), 200, hit);
        ASSERT_EQ(got, c.hits != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.collider->game_object().name(), c.hits);
        // A looser limit than for boxes, because hits on round shapes are found less exactly.
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
    }

    // The ball was far away until now. The ray must use the new place at once, for the quick test
    // as well as for the exact one.
    ball.transform().set_position(Vec3(0, 0, 60));
    physics::RaycastHit hit;
    ASSERT_TRUE(physics::raycast(Vec3(0, 5, 60), Vec3(0, -1, 0), 10, hit)) << "moved, no step";
    EXPECT_EQ(hit.collider, &ball);

    // A standing capsule (straight part from y -0.5 to 0.5) meets the ball with its top only:
    // the ball's centre is farther from the capsule's centre than the two radii.
    GameObject& dog = object("Dog");
    auto* body = dog.add_component<CapsuleCollider>();
    body->radius = 0.5f;
    body->height = 2.0f;
    // The centres will be 1.2 apart in height, more than the two radii of 0.5 together. The end of
    // the capsule's straight part is at y = -0.7, only 0.7 below the ball, so they do meet.
    dog.transform().set_position(Vec3(-5, -1.2f, 60));
    const physics::MoveResult r = physics::move_character(dog, Vec3(10, 0, 0));
    EXPECT_TRUE(r.blocked);
    const Vec3 p = dog.transform().position();
    // The point of the capsule's straight part nearest to the ball's centre. Two volumes of radius
    // 0.5 stay apart while this point is at least 1 from that centre; the limit of 0.99 leaves a
    // centimetre.
    const Vec3 nearest(p.x, std::clamp(0.0f, p.y - 0.5f, p.y + 0.5f), p.z);
    EXPECT_GE(glm::distance(nearest, Vec3(0, 0, 60)), 0.99f) << "it slid past, never into it";
}

TEST_F(PhysicsTest, QueriesFollowMovingCollidersAndSeeOnlyThoseThatTakePart) {
    BoxCollider& crate = box("Crate", Vec3(0, 0, 5));
    GameObject& shelf = object("Shelf");
    GameObject& jar = object("Jar", &shelf);
    // The jar starts five metres above the ray and three along it, so it is out of the way until
    // its parent moves.
    jar.transform().set_local_position(Vec3(0, 5, 3));
    auto* jar_box = jar.add_component<BoxCollider>();
    physics::RaycastHit hit;
    // Casts from the origin along z and writes into the one shared hit, so each call replaces what
    // the last one found.
    auto along_z = [&hit] { return physics::raycast(Vec3(0), Vec3(0, 0, 1), 100, hit); };
    ASSERT_TRUE(along_z());
    EXPECT_EQ(hit.collider, &crate) << "a new collider is there at once, no step needed";

    // The places go outwards and back again, and the ray is cast before the step, so an answer
    // taken from the previous step would be wrong each time.
    for (float z : {8.0f, 7.0f, 9.0f}) {
        crate.transform().set_position(Vec3(0, 0, z));
        ASSERT_TRUE(along_z());
        EXPECT_NEAR(hit.distance, z - 0.5f, 1e-3f) << "a moving collider is found where it is now";
        fixed_step();
    }

    for (int i = 0; i < 100; ++i) fixed_step();      // everything at rest for two seconds
    // Only the parent is moved. The jar ends up in front of the crate, which now stands at z = 9,
    // so the nearest hit changes from one to the other.
    shelf.transform().set_position(Vec3(0, -5, 0));  // the jar follows its parent to z = 3
    ASSERT_TRUE(along_z());
    EXPECT_EQ(hit.collider, jar_box) << "moved from rest: seen at once, no step needed";

    jar_box->set_enabled(false);
    // The crate behind it is found again without a step in between.
    ASSERT_TRUE(along_z());
    EXPECT_EQ(hit.collider, &crate) << "a disabled collider is gone at once";
    crate.game_object().set_active(false);
    EXPECT_FALSE(along_z());
}

TEST_F(PhysicsTest, ColliderWithAPositionThatIsNotANumberIsLeftOutUntilMended) {
    expect_error("the collider of \"Ball\" has a position, rotation or size that is not a number");
    BoxCollider& gate = box("Gate", Vec3(0), Vec3(2));
    gate.is_trigger = true;
    gate.game_object().add_component<PhysicsTriggerLog>();
    SphereCollider& ball = sphere("Ball", Vec3(0));
    // The pair is set up first, so that there is something to end when the position goes bad.
    fixed_step();
    ball.transform().set_position(Vec3(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    // Unlike a collider that is disabled or destroyed, one left out for its position ends its pair
    // with an exit, as if it had moved away.
    EXPECT_THAT(step_reports(), ElementsAre("Gate.exit(Ball)"));
    EXPECT_THAT(step_reports(), IsEmpty());
    physics::RaycastHit hit;
    // The ray would pass through the ball's old place. The gate is a trigger and is ignored, so a
    // hit could only be the ball.
    EXPECT_FALSE(physics::raycast(Vec3(0, 0, -5), Vec3(0, 0, 1), 100, hit));
    EXPECT_EQ(log::count("Physics: the collider of \"Ball\" has a position, rotation or size that "
                         "is not a number; it is left out until that is mended"),
              1u)
        << "said once, not every step";
    // A proper position is enough to bring the ball back, and the pair starts over with an enter.
    ball.transform().set_position(Vec3(0));
    EXPECT_THAT(step_reports(), ElementsAre("Gate.enter(Ball)"));
}

TEST_F(PhysicsTest, OverlapSphereListsTouchingCollidersInCreationOrder) {
    // The near faces of Left, Right and Mist are all 0.5 from the origin, so a radius of 0.75
    // reaches them and 0.25 does not. Away begins at 4.5.
    box("Left", Vec3(-1, 0, 0));
    box("Right", Vec3(1, 0, 0), Vec3(1), 4);
    box("Mist", Vec3(0, 1, 0)).is_trigger = true;
    box("Away", Vec3(5, 0, 0));
    std::vector<Collider*> found;
    // Reads found at the moment it is called, so it shows the latest query. Each query replaces
    // the list rather than adding to it.
    auto names = [&] {
        std::vector<std::string> out;
        for (Collider* c : found) out.push_back(c->game_object().name());
        return out;
    };
    EXPECT_EQ(physics::overlap_sphere(Vec3(0), 0.75f, found), 2u);
    EXPECT_THAT(names(), ElementsAre("Left", "Right"));
    physics::overlap_sphere(Vec3(0), 0.75f, found, physics::all_layers, physics::Triggers::hit);
    EXPECT_THAT(names(), ElementsAre("Left", "Right", "Mist"));
    // The inverted mask means every layer but 4, which leaves out Right.
    physics::overlap_sphere(Vec3(0), 0.75f, found, ~physics::layer_mask({4}));
    EXPECT_THAT(names(), ElementsAre("Left"));
    physics::overlap_sphere(Vec3(0), 0.25f, found);
    EXPECT_THAT(names(), IsEmpty());
}

// A ball swept through the world stops where it first touches a solid, whatever the shape, and
// passes by what it only grazes, what it leaves and what it may not see.
TEST_F(PhysicsTest, SphereCastStopsTheBallWhereItFirstTouchesASolid) {
    box("Wall", Vec3(0, 0, 6), Vec3(4, 4, 1));             // face at z = 5.5
    box("Glass", Vec3(0, 0, 3), Vec3(4, 4, 0.2f), 5);      // on layer 5 only
    box("Mist", Vec3(0, 0, 2), Vec3(4, 4, 1)).is_trigger = true;
    sphere("Boulder", Vec3(10, 0, 6), 1);                  // round, its near side at z = 5
    GameObject& post = box("Post", Vec3(-10, 0, 6), Vec3(1, 1, 1)).game_object();
    post.transform().set_euler_angles(Vec3(0, 45, 0));     // an edge toward the ball
    auto& pole = with<CapsuleCollider>("Pole", Vec3(20, 0, 6));
    pole.radius = 0.5f;
    pole.height = 4;
    box("Far", Vec3(0, 0, 40), Vec3(4, 4, 1));             // face at z = 39.5

    struct Case {
        const char* name;
        Vec3 from, direction;
        float radius, reach;
        std::uint32_t mask;
        const char* hits;  // nullptr: it gets through
        float distance;
        Vec3 normal;
    };
    const auto all = physics::all_layers;
    const float diagonal = 6 - std::sqrt(0.5f) - 0.25f;  // the post's edge, less the radius
    const Case cases[] = {
        {"a wall, the trigger and the hidden layer passed by", Vec3(0), Vec3(0, 0, 1), 0.5f, 20,
         ~physics::layer_mask({5}), "Wall", 5, {0, 0, -1}},
        {"the nearer layer when it is seen", Vec3(0), Vec3(0, 0, 1), 0.5f, 20, all, "Glass",
         2.4f, {0, 0, -1}},
        {"a sphere", Vec3(10, 0, 0), Vec3(0, 0, 1), 0.25f, 20, all, "Boulder", 4.75f,
         {0, 0, -1}},
        {"a turned box's edge", Vec3(-10, 0, 0), Vec3(0, 0, 1), 0.25f, 20, all, "Post", diagonal,
         {0, 0, -1}},
        {"a capsule", Vec3(20, 0, 0), Vec3(0, 0, 1), 0.25f, 20, all, "Pole", 5.25f, {0, 0, -1}},
        {"grazing the sphere's side misses it", Vec3(11.3f, 0, 0), Vec3(0, 0, 1), 0.25f, 20, all,
         nullptr, 0, {}},
        {"a ball wider than the gap beside it", Vec3(11.3f, 0, 0), Vec3(0, 0, 1), 0.35f, 20, all,
         "Boulder", 0, {}},
        {"short of the wall", Vec3(0), Vec3(0, 0, 1), 0.5f, 4.9f, ~physics::layer_mask({5}),
         nullptr, 0, {}},
        {"a long sweep across the town", Vec3(0, 0, 7), Vec3(0, 0, 1), 0.5f, 100, all, "Far",
         32, {0, 0, -1}},
        {"touching the wall and moving into it", Vec3(0, 0, 5.2f), Vec3(0, 0, 1), 0.5f, 20, all,
         "Wall", 0, {0, 0, -1}},
        {"touching the wall and leaving it", Vec3(0, 0, 5.2f), Vec3(0, 0, -1), 0.5f, 1, all,
         nullptr, 0, {}},
        {"a zero direction", Vec3(0), Vec3(0), 0.5f, 20, all, nullptr, 0, {}},
        {"no radius", Vec3(0), Vec3(0, 0, 1), 0, 20, all, nullptr, 0, {}},
        {"a radius that is no number", Vec3(0), Vec3(0, 0, 1), std::nanf(""), 20, all, nullptr,
         0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        physics::RaycastHit hit;
        const bool got = physics::sphere_cast(c.from, c.radius, c.direction, c.reach, hit, c.mask);
        if (!c.hits) {
            EXPECT_FALSE(got) << (got ? hit.collider->game_object().name() : "");
            EXPECT_EQ(hit.collider, nullptr) << "a miss leaves the hit untouched";
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(hit.collider->game_object().name(), c.hits);
        if (std::string(c.name).starts_with("a ball wider")) {
            EXPECT_GT(hit.distance, 3.5f) << "it touches the sphere's side on the way";
            continue;
        }
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(glm::distance(hit.point, c.from + glm::normalize(c.direction) * c.distance),
                    0, 1e-3f)
            << "the ball's centre where it stops";
        EXPECT_NEAR(glm::distance(hit.normal, c.normal), 0, 1e-3f);
    }
    // The colliders of the one it is told to pass by, and of what it carries, never stop it.
    GameObject& carried = object("Carried", find_object("Wall"));
    carried.transform().set_local_position(Vec3(0, 0, -1));
    carried.add_component<SphereCollider>()->set_radius(0.3f);
    physics::RaycastHit hit;
    ASSERT_TRUE(physics::sphere_cast(Vec3(0), 0.5f, Vec3(0, 0, 1), 100, hit,
                                     ~physics::layer_mask({5}), find_object("Wall")));
    EXPECT_EQ(hit.collider->game_object().name(), "Far");
}

// ---------------------------------------------------------------------------------------------
// Moving characters

class CharacterTest : public PhysicsTest {
  protected:
    // With a radius of 0.5 the dog's centre can go as far as x = 1.0 before its side meets the
    // wall, and the tests below use that limit. The dog starts at the origin.
    CharacterTest() {
        // A wall whose face is at x = 1.5, long along z.
        box("Wall", Vec3(2, 0, 0), Vec3(1, 4, 40));
        dog_ = &object("Dog");
        auto* body = dog_->add_component<CapsuleCollider>();
        body->radius = 0.5f;
        body->height = 2.0f;
    }
    Vec3 dog_at() const { return dog_->transform().position(); }
    GameObject* dog_ = nullptr;
};

TEST_F(CharacterTest, SlidesAlongAWallKeepingItsMotionAlongTheWall) {
    physics::MoveResult last;
    // Unblocked, ten moves would end at x = 3 and z = 3. The wall takes the part of the motion
    // along x, and last holds the result of a move made while pressed against it.
    for (int i = 0; i < 10; ++i) last = physics::move_character(*dog_, Vec3(0.3f, 0, 0.3f));
    EXPECT_TRUE(last.blocked);
    EXPECT_NEAR(glm::distance(last.normal, Vec3(-1, 0, 0)), 0.0f, 1e-3f);
    EXPECT_LE(dog_at().x, 1.0f) << "the capsule's side stays out of the wall";
    EXPECT_GT(dog_at().x, 0.95f) << "and comes up close to it";
    EXPECT_NEAR(dog_at().z, 3.0f, 1e-3f) << "the motion along the wall is kept in full";
    EXPECT_NEAR(dog_at().y, 0.0f, 1e-4f);
}

TEST_F(CharacterTest, NeverPassesThroughSolidsHoweverLargeTheStep) {
    struct Case {
        const char* name;
        Vec3 delta;
        float max_x;
    };
    // The wall is one metre thick, so a step of 50 ends far behind it and a test of the end
    // position alone would find nothing. The last case ends exactly where the dog's side and the
    // wall's face meet.
    const Case cases[] = {
        {"one huge step", Vec3(50, 0, 0), 1.0f},
        {"huge slanted step", Vec3(50, 0, 5), 1.0f},
        {"step exactly to the wall", Vec3(1.0f, 0, 0), 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the origin before each case, which is also why moved can be compared with the
        // dog's position.
        dog_->transform().set_position(Vec3(0));
        physics::MoveResult r = physics::move_character(*dog_, c.delta);
        EXPECT_LE(dog_at().x, c.max_x);
        EXPECT_NEAR(glm::distance(r.moved, dog_at()), 0.0f, 1e-5f) << "moved is what happened";
        // Pressing on: still out of the wall.
        physics::move_character(*dog_, Vec3(1, 0, 0));
        EXPECT_LE(dog_at().x, c.max_x);
    }
}

TEST_F(CharacterTest, TriggersItsOwnPartsAndMaskedLayersDoNotBlock) {
    // The zone lies across the way to x = -3 and the ghost across the way to z = -3, each half a
    // metre thick to either side of its centre.
    box("Zone", Vec3(-2, 0, 0), Vec3(1, 4, 4)).is_trigger = true;
    box("Ghost", Vec3(0, 0, -2), Vec3(4, 4, 1), 5);
    // A child of the dog, larger than the dog's body. If its own parts counted as obstacles, the
    // dog would be stuck from the first move.
    GameObject& collar = object("Collar", dog_);
    collar.add_component<SphereCollider>()->radius = 0.8f;  // overlaps the dog's own body

    physics::MoveResult r = physics::move_character(*dog_, Vec3(-3, 0, 0));
    EXPECT_FALSE(r.blocked);
    EXPECT_NEAR(dog_at().x, -3.0f, 1e-4f);
    dog_->transform().set_position(Vec3(0));
    // The mask names what can block, so inverting layer 5 lets the dog pass through the ghost.
    physics::move_character(*dog_, Vec3(0, 0, -3), ~physics::layer_mask({5}));
    EXPECT_NEAR(dog_at().z, -3.0f, 1e-4f);
    dog_->transform().set_position(Vec3(0));
    physics::move_character(*dog_, Vec3(0, 0, -3));
    // The ghost's near face is at z = -1.5, so the dog's centre has to stop before that.
    EXPECT_GT(dog_at().z, -1.5f) << "the ghost wall blocks when its layer is in the mask";
}

TEST_F(CharacterTest, FollowsAWallIntoACornerAndStopsThere) {
    box("Back", Vec3(0, 0, 3), Vec3(10, 4, 1));  // face at z = 2.5
    // Unblocked, this would end at x = 4 and z = 6. The wall stops x after five moves, the back
    // stops z on the seventh, and the rest press into the corner, where sliding off one must not
    // lead into the other.
    for (int i = 0; i < 20; ++i) physics::move_character(*dog_, Vec3(0.2f, 0, 0.3f));
    EXPECT_LE(dog_at().x, 1.0f);
    EXPECT_LE(dog_at().z, 2.0f);
    EXPECT_GT(dog_at().x, 0.95f);
    EXPECT_GT(dog_at().z, 1.95f);
}

TEST_F(CharacterTest, SweepsFromWhereTheCharacterIsNowAfterRestingAndBeingPlaced) {
    for (int i = 0; i < 100; ++i) fixed_step();  // at rest for two seconds
    // Placed without a step in between. A sweep from the old place at x = 0 would find a metre
    // free and leave the dog at 1.8, inside the wall.
    dog_->transform().set_position(Vec3(0.8f, 0, 0));
    physics::move_character(*dog_, Vec3(1, 0, 0));
    EXPECT_LE(dog_at().x, 1.0f);
    EXPECT_GT(dog_at().x, 0.95f);
}

TEST_F(CharacterTest, CharacterPlacedPartlyInsideAWallCanWalkAlongItAndOut) {
    dog_->transform().set_position(Vec3(1.2f, 0, 0));  // 0.2 inside
    // A move does not push the dog out of a wall it is already in. It stays at x = 1.2, so the
    // next move of -1 ends at 0.2.
    physics::move_character(*dog_, Vec3(0, 0, 1));
    EXPECT_NEAR(dog_at().z, 1.0f, 1e-3f) << "along the wall";
    physics::move_character(*dog_, Vec3(-1, 0, 0));
    EXPECT_NEAR(dog_at().x, 0.2f, 1e-3f) << "out of it";
    physics::move_character(*dog_, Vec3(2, 0, 0));
    EXPECT_LE(dog_at().x, 1.0f) << "and, once out, it stops at it again";
}

// A ball's short moves are swept exactly, its long ones by Bullet: both stop at the wall,
// slide along it, and walk along and out of it from partly inside.
TEST_F(CharacterTest, ABallMeetsTheWallAlikeInShortAndLongMoves) {
    GameObject& ball = object("Ball");
    ball.add_component<SphereCollider>()->set_radius(0.5f);
    for (float scale : {1.0f, 4.0f}) {
        SCOPED_TRACE(scale);
        const float z = -15;  // well clear of the dog
        ball.transform().set_position(Vec3(0, 0, z));
        physics::move_character(ball, Vec3(1.5f, 0, 0.5f) * scale);
        EXPECT_NEAR(ball.transform().position().x, 1.0f - 0.01f, 2e-3f) << "stops a skin short";
        EXPECT_NEAR(ball.transform().position().z, z + 0.5f * scale, 2e-3f) << "and slides on";
        ball.transform().set_position(Vec3(1.2f, 0, z));  // 0.3 inside
        physics::move_character(ball, Vec3(0, 0, 1) * scale);
        EXPECT_NEAR(ball.transform().position().z, z + scale, 1e-3f) << "along the wall";
        EXPECT_NEAR(ball.transform().position().x, 1.2f, 1e-3f) << "no deeper";
        physics::move_character(ball, Vec3(-1, 0, 0) * scale);
        EXPECT_NEAR(ball.transform().position().x, 1.2f - scale, 1e-3f) << "out of it";
    }
}

// There is no shape to sweep, so the whole motion is applied and nothing can block it.
TEST_F(CharacterTest, WithoutAColliderTheCharacterJustMoves) {
    GameObject& bird = object("Bird");
    physics::MoveResult r = physics::move_character(bird, Vec3(5, 0, 0));
    EXPECT_FALSE(r.blocked);
    EXPECT_EQ(bird.transform().position(), Vec3(5, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// Cost of a step

TEST_F(PhysicsTest, StepWithThousandsOfCollidersTestsOnlyPairsWhoseBoxesTouch) {
    // 2000 colliders 10 m apart, half of them triggers, none touching...
    std::vector<Collider*> grid;
    // Fifty to a row, with spheres as even numbers and boxes as odd ones. Only the odd ones are
    // triggers with a log, so each overlap below is reported once, from the box's side.
    for (int i = 0; i < 2000; ++i) {
        Vec3 at(static_cast<float>(i % 50) * 10, 0, static_cast<float>(i / 50) * 10);
        GameObject& o = engine_.world().create_object("C" + std::to_string(i), *scene_);
        o.transform().set_position(at);
        Collider* c;
        if (i % 2 == 0) {
            c = o.add_component<SphereCollider>();
        } else {
            c = o.add_component<BoxCollider>();
            c->is_trigger = true;
            o.add_component<PhysicsTriggerLog>();
        }
        // Activated only when the collider and the log are both on the object.
        engine_.world().activate_new(o);
        grid.push_back(c);
    }
    // ...but for four balls dropped into triggers, and one sitting off a trigger's corner, its
    // bounds overlapping the trigger's but not its volume.
    std::vector<std::string> expected;
    // All odd, so each ball lands in a trigger. They rise in order, so the expected reports
    // already stand in the order of creation.
    for (int k : {1, 301, 1001, 1999}) {
        sphere("Ball" + std::to_string(k), grid[k]->transform().position() + Vec3(0.3f, 0, 0),
               0.4f);
        expected.push_back("C" + std::to_string(k) + ".enter(Ball" + std::to_string(k) + ")");
    }
    // The box's corner is at 0.5 on both axes and the sphere's bounds begin at 0.45, so the bounds
    // overlap. The corner is about 0.49 from the sphere's centre, more than its radius of 0.4, so
    // the volumes do not.
    sphere("Near", grid[501]->transform().position() + Vec3(0.85f, 0.85f, 0), 0.4f);

    EXPECT_EQ(step_reports(), expected);
    const auto& stats = engine_.physics().last_step();
    // The 2000 of the grid, the four balls and Near. The exact tests are the four balls and Near,
    // which is the one that fails.
    EXPECT_EQ(stats.colliders, 2005u);
    EXPECT_EQ(stats.overlapping, 4u);
    EXPECT_EQ(stats.narrow_checks, 5u) << "one exact test per pair whose bounds touch, no more";
    EXPECT_LE(stats.broad_pairs, 10u);

    // At rest, nothing is tested again, yet every overlap stays reported.
    auto begin = std::chrono::steady_clock::now();
    // Each of these steps repeats the four stays from what is already known about the pairs.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(step_reports().size(), 4u);
    auto spent = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(engine_.physics().last_step().narrow_checks, 0u);
    EXPECT_EQ(engine_.physics().last_step().overlapping, 4u);
    EXPECT_LT(spent, std::chrono::seconds(2)) << "a cheap guard only: the counts are the check";

    // One ball moved out of its trigger: only its own pairs are looked at again.
    pt::find_object("Ball301")->transform().translate(Vec3(3, 0, 0));
    // Contains, because the other three balls go on reporting their stays in the same step.
    EXPECT_THAT(step_reports(), ::testing::Contains("C301.exit(Ball301)"));
    EXPECT_EQ(engine_.physics().last_step().retested, 1u);
    EXPECT_EQ(engine_.physics().last_step().narrow_checks, 0u) << "nothing near it any more";
    EXPECT_EQ(engine_.physics().last_step().overlapping, 3u);
}

// Every search finds exactly the boxes a look at all of them finds, through moves between
// cells and levels, removals that empty cells in the middle of the table's runs, boxes of every
// size from a pebble to a continent, and boxes far out where cells run out of numbers.
TEST(BroadPhase, SearchesFindWhatALookAtEveryBoxFinds) {
    // A fixed start makes each run the same, so a failing round number can be run again.
    std::uint32_t seed = 7;
    // A small generator whose unsigned arithmetic wraps around by design. The top 24 bits divided
    // by 2 to the 24th fit a float exactly, so the result is at least 0 and always below 1.
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;  // 0 to 1
    };
    auto random_box = [&] {
        const float sizes[] = {0.05f, 0.3f, 1.0f, 4.0f, 40.0f, 3e9f};
        // The factor 5.99 keeps the index between 0 and 5. The chosen size is then varied between
        // half and one and a half times itself.
        const float size = sizes[static_cast<int>(rnd() * 5.99f)] * (0.5f + rnd());
        // Far boxes lie up to 5e11 from the origin, where neighbouring floats can be tens of
        // thousands apart, so a small box there can shrink to a point. The grid has to cope with
        // that too.
        const float spread = rnd() < 0.05f ? 1e12f : 60.0f;  // a few far out
        Vec3 centre(rnd() - 0.5f, rnd() - 0.5f, rnd() - 0.5f);
        centre *= spread;
        const Vec3 half = Vec3(0.1f + rnd(), 0.1f + rnd(), 0.1f + rnd()) * (size / 2);
        return engine::Aabb{centre - half, centre + half};
    };
    engine::BroadPhase grid;
    // The plain record to compare with: the last box of each item, and whether it is in the grid
    // now.
    std::vector<engine::Aabb> boxes(600);
    std::vector<bool> in(boxes.size(), false);
    std::vector<std::uint32_t> found;
    for (int round = 0; round < 4000; ++round) {
        const auto item = static_cast<std::uint32_t>(rnd() * (boxes.size() - 1));
        if (rnd() < 0.2f) {
            // The item may not be in the grid at all, so removing an absent one has to do nothing.
            grid.remove(item);
            in[item] = false;
        } else {
            // Mostly small moves, now and then a jump anywhere.
            engine::Aabb b = random_box();
            // Moves both corners by the same step of up to half a metre per axis, so the size
            // stays nearly the same and the box often stays in its cell or goes to a neighbouring
            // one.
            if (in[item] && rnd() < 0.7f) {
                const Vec3 step(rnd() - 0.5f, rnd() - 0.5f, rnd() - 0.5f);
                b = engine::Aabb{boxes[item].min + step, boxes[item].max + step};
            }
            boxes[item] = b;
            // Used both for new items and for those already in, which are moved without being
            // removed first.
            grid.place(item, b);
            in[item] = true;
        }
        // Searching on every tenth round gives 400 searches while the grid still sees every
        // change.
        if (round % 10 != 0) continue;
        const engine::Aabb query = random_box();
        found.clear();
        grid.search(query, [&](std::uint32_t i) { found.push_back(i); });
        // The order in which a search finds items is left open, so it is sorted away. Duplicates
        // are kept on purpose: an item found twice makes the lists differ.
        std::sort(found.begin(), found.end());
        std::vector<std::uint32_t> expected;
        for (std::uint32_t i = 0; i < boxes.size(); ++i)
            if (in[i] && engine::overlaps(boxes[i], query)) expected.push_back(i);
        ASSERT_EQ(found, expected) << "round " << round;
    }
    // The size must count each item once, however often it was placed again or removed while
    // absent.
    EXPECT_EQ(grid.size(), static_cast<std::size_t>(std::count(in.begin(), in.end(), true)));
}

// When every item searches onward from its own cell, each overlapping pair is met exactly once
// from one side, or from both when told it is mutual: boxes of several sizes (so of several
// levels), crowded into few cells and spread over many, some searching cell by cell and some
// looking at a level's boxes one by one.
TEST(BroadPhase, OnwardSearchesOfEveryItemMeetEachPairOnce) {
    std::uint32_t seed = 11;
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (float spread : {3.0f, 30.0f}) {
        SCOPED_TRACE(spread);
        engine::BroadPhase grid;
        std::vector<engine::Aabb> boxes(400);
        for (std::uint32_t i = 0; i < boxes.size(); ++i) {
            const float sizes[] = {0.2f, 1.0f, 1.0f, 1.0f, 6.0f};
            const float size = sizes[static_cast<int>(rnd() * 4.99f)] * (0.5f + rnd());
            const Vec3 centre = Vec3(rnd() - 0.5f, rnd() - 0.5f, rnd() - 0.5f) * spread;
            const Vec3 half = Vec3(0.2f + rnd(), 0.2f + rnd(), 0.2f + rnd()) * (size / 2);
            boxes[i] = engine::Aabb{centre - half, centre + half};
            grid.place(i, boxes[i]);
        }
        std::vector<std::pair<std::uint32_t, std::uint32_t>> met, expected;
        for (std::uint32_t i = 0; i < boxes.size(); ++i)
            grid.search_onward(i, [&](std::uint32_t other, bool mutual) {
                if (other == i || (mutual && other < i)) return;
                met.emplace_back(std::min(i, other), std::max(i, other));
            });
        for (std::uint32_t i = 0; i < boxes.size(); ++i)
            for (std::uint32_t j = i + 1; j < boxes.size(); ++j)
                if (engine::overlaps(boxes[i], boxes[j])) expected.emplace_back(i, j);
        std::sort(met.begin(), met.end());
        EXPECT_EQ(met, expected);
        EXPECT_GT(expected.size(), 100u) << "the boxes meet";
    }
}

// The colliders of one object share one list of its transform: a move reaches each of them,
// whichever of them left before.
TEST_F(PhysicsTest, QueriesFollowEveryColliderOfAMovedObjectAfterOthersLeft) {
    // The first, the middle and the last of three colliders leave in turn, as taking an entry out
    // of a list can go wrong differently at each place.
    for (int leaving : {0, 1, 2}) {
        SCOPED_TRACE(leaving);
        GameObject& cart = object("Cart");
        GameObject& seat = object("Seat", &cart);
        std::vector<BoxCollider*> boxes;
        for (int i = 0; i < 3; ++i) {
            boxes.push_back(seat.add_component<BoxCollider>());
            // Three boxes of one object, two metres apart along z, so a ray straight down tells
            // them apart.
            boxes.back()->center = Vec3(0, 0, 2.0f * i);
        }
        physics::RaycastHit hit;
        ASSERT_TRUE(physics::raycast(Vec3(0, 5, 2.0f * leaving), Vec3(0, -1, 0), 10, hit));
        boxes[leaving]->set_enabled(false);
        for (int i = 0; i < 100; ++i) fixed_step();  // at rest
        // Moves the parent, so the news has to pass through the seat to the two colliders that are
        // left on it.
        cart.transform().set_position(Vec3(20, 0, 0));
        for (int i = 0; i < 3; ++i) {
            const bool there = physics::raycast(Vec3(20, 5, 2.0f * i), Vec3(0, -1, 0), 10, hit);
            EXPECT_EQ(there, i != leaving) << i;
            // Nothing may be found at the old places either, whether a collider moved away or was
            // disabled.
            EXPECT_FALSE(physics::raycast(Vec3(0, 5, 2.0f * i), Vec3(0, -1, 0), 10, hit)) << i;
        }
        destroy(cart);
        // Lets the destruction finish before the next round creates a Cart and a Seat again.
        frames(1);
    }
}

// A query reads again only what changed since the last one, so its cost does not grow with
// the number of colliders that moved before that.
TEST_F(PhysicsTest, QueriesReadAgainOnlyWhatChangedSinceTheLastQuery) {
    std::vector<SphereCollider*> herd;
    for (int i = 0; i < 1000; ++i)
        herd.push_back(&sphere("Sheep" + std::to_string(i), Vec3(3.0f * i, 0, 50)));
    fixed_step();
    physics::RaycastHit hit;
    auto reads_of_one_query = [&] {
        const std::uint64_t before = engine_.physics().query_stats().reads;
        physics::raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), 10, hit);
        return engine_.physics().query_stats().reads - before;
    };
    for (SphereCollider* s : herd) s->transform().translate(Vec3(0, 0, 1));
    EXPECT_EQ(reads_of_one_query(), 1000u) << "all of them moved";
    EXPECT_EQ(reads_of_one_query(), 0u) << "nothing since";
    herd[7]->transform().translate(Vec3(0, 0, 1));
    EXPECT_EQ(reads_of_one_query(), 1u);

    // A field written through its setter is seen by the next query, and costs one read.
    herd[0]->set_radius(6);  // reaches the ray at x = 0 from z = 45
    ASSERT_TRUE(physics::raycast(Vec3(0, 10, 49), Vec3(0, -1, 0), 20, hit));
    EXPECT_EQ(hit.collider, herd[0]);
    EXPECT_EQ(reads_of_one_query(), 0u);
    herd[1]->set_trigger(true);
    herd[2]->set_center(Vec3(0, 0, -20));
    EXPECT_EQ(reads_of_one_query(), 2u);
    EXPECT_FALSE(physics::raycast(Vec3(3, 5, 51), Vec3(0, -1, 0), 10, hit)) << "now a trigger";
    EXPECT_TRUE(physics::raycast(Vec3(6, 5, 31), Vec3(0, -1, 0), 10, hit)) << "its new centre";

    // A layer changed is seen at once.
    herd[5]->game_object().set_layer(4);
    EXPECT_TRUE(
        physics::raycast(Vec3(15, 5, 51), Vec3(0, -1, 0), 10, hit, physics::layer_mask({4})));
    EXPECT_FALSE(
        physics::raycast(Vec3(15, 5, 51), Vec3(0, -1, 0), 10, hit, physics::layer_mask({0})));

    // Written directly, a field of a collider in place is read at the next step.
    herd[3]->radius = 0.1f;
    fixed_step();
    EXPECT_FALSE(physics::raycast(Vec3(9.3f, 5, 51), Vec3(0, -1, 0), 10, hit));
}

// Short rays look for what they meet in the physics world's grids, long ones in Bullet's
// tree: both find the same nearest collider, solids and triggers, resting and listening, of
// every shape and size.
TEST_F(PhysicsTest, ShortAndLongRaysFindTheSameNearestCollider) {
    std::mt19937 rng(3);
    auto uniform = [&](float a, float b) {
        return std::uniform_real_distribution<float>(a, b)(rng);
    };
    for (int i = 0; i < 300; ++i) {
        GameObject& o = object("V" + std::to_string(i));
        o.transform().set_position(Vec3(uniform(-15, 15), uniform(-3, 3), uniform(-15, 15)));
        o.transform().set_euler_angles(Vec3(uniform(0, 360), uniform(0, 360), 0));
        o.set_layer(i % 3);
        if (i % 5 == 0) o.add_component<PhysicsCollisionLog>();  // a listening solid
        Collider* c = nullptr;
        switch (i % 3) {
            case 0:
                c = o.add_component<BoxCollider>();
                static_cast<BoxCollider*>(c)->set_size(
                    Vec3(uniform(0.1f, i % 50 ? 3 : 40), uniform(0.1f, 3), uniform(0.1f, 3)));
                break;
            case 1:
                c = o.add_component<SphereCollider>();
                static_cast<SphereCollider*>(c)->set_radius(uniform(0.1f, i % 40 ? 2 : 30));
                break;
            default:
                c = o.add_component<CapsuleCollider>();
                static_cast<CapsuleCollider*>(c)->set_radius(uniform(0.1f, 1));
                static_cast<CapsuleCollider*>(c)->set_height(uniform(0.1f, 5));
                break;
        }
        c->set_trigger(i % 7 == 0);
    }
    fixed_step();
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        SCOPED_TRACE(i);
        const Vec3 origin(uniform(-16, 16), uniform(-4, 4), uniform(-16, 16));
        const Vec3 direction(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        const std::uint32_t mask = i % 4 ? physics::all_layers : physics::layer_mask({0, 2});
        const auto triggers = i % 2 ? physics::Triggers::hit : physics::Triggers::ignore;
        physics::RaycastHit near, far;
        const bool short_hit = physics::raycast(origin, direction, 1.9f, near, mask, triggers);
        const bool long_hit = physics::raycast(origin, direction, 50, far, mask, triggers);
        ASSERT_EQ(short_hit, long_hit && far.distance < 1.9f);
        if (!short_hit) continue;
        ++hits;
        EXPECT_EQ(near.collider, far.collider);
        EXPECT_NEAR(near.distance, far.distance, 1e-4f);
    }
    EXPECT_GT(hits, 300);
}

// The exact ray tests of spheres, capsules and boxes answer as Bullet's general ray test does,
// over many rays from every side (and from inside, which hits nothing), through volumes of
// every size, turned and stretched: the same hits, at the same distances, with the same
// normals, within the centimetre to which Bullet closes in on a surface.
TEST(ExactRays, AnswerAsBulletsGeneralRayTestDoes) {
    std::mt19937 rng(11);
    auto uniform = [&](float a, float b) {
        return std::uniform_real_distribution<float>(a, b)(rng);
    };
    auto point = [&](float r) { return Vec3(uniform(-r, r), uniform(-r, r), uniform(-r, r)); };
    int hits = 0, grazes = 0, normals_apart = 0;
    const int rays = 6000;
    for (int i = 0; i < rays; ++i) {
        Collider::Shape shape;
        shape.kind = static_cast<Collider::Shape::Kind>(i % 3);
        shape.size = Vec3(uniform(0.05f, 6), uniform(0.05f, 6), uniform(0.05f, 6));
        shape.radius = i % 50 == 0 ? uniform(20, 80) : uniform(0.05f, 3);
        shape.height = uniform(0, 8);
        shape.axis = i % 7 % 3;
        const Vec3 scale(uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2));
        const Vec3 dims = engine::shapes::dimensions(shape, scale);
        const Vec3 centre = point(4);
        const Quat turn =
            glm::normalize(Quat(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)));
        const float reach = shape.radius > 10 ? 120 : 12;
        // Most rays are aimed through the volume's neighbourhood, some stop short of it.
        const Vec3 from = point(reach);
        const Vec3 to = from + (centre + point(reach / 3) - from) * uniform(0.3f, 2);

        // Bullet's answer.
        auto volume = engine::shapes::make_shape(shape, dims);
        btCollisionObject object;
        object.setCollisionShape(volume.get());
        const btTransform where(btQuaternion(turn.x, turn.y, turn.z, turn.w),
                                engine::shapes::to_bt(centre));
        object.setWorldTransform(where);
        const btVector3 a = engine::shapes::to_bt(from), b = engine::shapes::to_bt(to);
        btCollisionWorld::ClosestRayResultCallback bullet(a, b);
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), a),
                                        btTransform(btQuaternion::getIdentity(), b), &object,
                                        volume.get(), where, bullet);

        // Ours, and ours on the volume grown and shrunk by a millimetre.
        const glm::mat3 basis = glm::mat3_cast(turn);
        auto exact = [&](float grow, float& fraction, Vec3& normal) {
            if (shape.kind == Collider::Shape::Kind::box)
                return engine::shapes::ray_box(centre, basis, dims + Vec3(grow), from, to - from, 1,
                                               fraction, normal);
            engine::shapes::Round round{true, centre, centre, dims.x + grow};
            if (shape.kind == Collider::Shape::Kind::capsule) {
                Vec3 half(0);
                half[shape.axis] = dims.y * 0.5f;
                round.a = centre - basis * half;
                round.b = centre + basis * half;
            }
            return engine::shapes::ray_round(round, from, to - from, 1, fraction, normal);
        };
        float fraction = 0, f = 0;
        Vec3 normal, n;
        const bool ours = exact(0, fraction, normal);
        const float length = glm::length(to - from);
        // How far a point lies outside the volume.
        auto outside = [&](Vec3 p) {
            const Vec3 local = glm::transpose(basis) * (p - centre);
            if (shape.kind == Collider::Shape::Kind::box)
                return glm::length(glm::max(glm::abs(local) - dims, Vec3(0)));
            Vec3 half(0);
            if (shape.kind == Collider::Shape::Kind::capsule) half[shape.axis] = dims.y * 0.5f;
            const Vec3 nearest = glm::clamp(local, -half, half);
            return glm::length(local - nearest) - dims.x;
        };
        if (ours != bullet.hasHit()) {
            SCOPED_TRACE(i);
            ++grazes;
            // Bullet gives up closing in on a ray that passes close by an edge and may report
            // a hit off the volume; else they differ only where Bullet's centimetre either
            // way changes the answer.
            if (bullet.hasHit() &&
                outside(from + (to - from) * bullet.m_closestHitFraction) > 1.01e-2f)
                continue;
            EXPECT_NE(exact(1.01e-2f, f, n), exact(-1.01e-2f, f, n)) << "ours " << ours;
            continue;
        }
        if (!ours) continue;
        ++hits;
        // Bullet closes in on the surface until it is within a centimetre of it, so its hits
        // come early by up to that much across the surface; ours are on it.
        const Vec3 dir = (to - from) / length;
        const float early = (fraction - bullet.m_closestHitFraction) * length;
        EXPECT_GE(early * std::abs(glm::dot(dir, normal)), -1e-3f) << i;
        EXPECT_LE(early * std::abs(glm::dot(dir, normal)), 1.01e-2f) << i;
        const float agree =
            glm::dot(normal, engine::shapes::to_vec(bullet.m_hitNormalWorld.normalized()));
        // Bullet's normal is that of where it stopped, up to a centimetre off the surface; at
        // a box's edge or corner either face's normal serves.
        if (agree < 0.99f) ++normals_apart;
    }
    EXPECT_GT(hits, rays / 5) << "the rays meet their volumes often enough to say something";
    EXPECT_LT(grazes, rays / 200);
    EXPECT_LT(normals_apart, hits / 100);
}

// A moving ball's exact sweeps against spheres, capsules and boxes answer as Bullet's general
// sweep does, over many moves from every side: the same touches, as far along, with the same
// normals, within the centimetre to which Bullet closes in (and, by a box's edges and
// corners, the margin by which Bullet rounds them).
TEST(ExactSweeps, AnswerAsBulletsGeneralSweepDoes) {
    std::mt19937 rng(17);
    auto uniform = [&](float a, float b) {
        return std::uniform_real_distribution<float>(a, b)(rng);
    };
    auto point = [&](float r) { return Vec3(uniform(-r, r), uniform(-r, r), uniform(-r, r)); };
    int hits = 0, apart = 0, normals_apart = 0, touching = 0;
    const int moves = 6000;
    for (int i = 0; i < moves; ++i) {
        SCOPED_TRACE(i);
        Collider::Shape shape;
        shape.kind = static_cast<Collider::Shape::Kind>(i % 3);
        shape.size = Vec3(uniform(0.1f, 4), uniform(0.1f, 4), uniform(0.1f, 4));
        shape.radius = uniform(0.1f, 2);
        shape.height = uniform(0, 5);
        shape.axis = i % 7 % 3;
        const Vec3 dims = engine::shapes::dimensions(shape, Vec3(1));
        const Vec3 centre = point(1);
        const Quat q =
            glm::normalize(Quat(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)));
        const glm::mat3 basis = glm::mat3_cast(q);
        const float radius = uniform(0.1f, 1);
        const Vec3 from = point(5);
        const Vec3 delta = (centre + point(2) - from) * uniform(0.2f, 1.2f);

        auto volume = engine::shapes::make_shape(shape, dims);
        btCollisionObject object;
        object.setCollisionShape(volume.get());
        const btTransform where(btQuaternion(q.x, q.y, q.z, q.w), engine::shapes::to_bt(centre));
        object.setWorldTransform(where);
        btSphereShape ball(radius);
        const btVector3 a = engine::shapes::to_bt(from), b = engine::shapes::to_bt(from + delta);
        btCollisionWorld::ClosestConvexResultCallback bullet(a, b);
        btCollisionWorld::objectQuerySingle(&ball, btTransform(btQuaternion::getIdentity(), a),
                                            btTransform(btQuaternion::getIdentity(), b), &object,
                                            volume.get(), where, bullet, 0);

        const bool box = shape.kind == Collider::Shape::Kind::box;
        auto exact = [&](float grow, float& fraction, Vec3& normal) {
            if (box)
                return engine::shapes::sweep_ball_box(from, delta, radius, centre, basis,
                                                      dims + Vec3(grow), 1, fraction, normal);
            engine::shapes::Round round{true, centre, centre, dims.x + grow};
            if (shape.kind == Collider::Shape::Kind::capsule) {
                Vec3 half(0);
                half[shape.axis] = dims.y * 0.5f;
                round.a = centre - basis * half;
                round.b = centre + basis * half;
            }
            return engine::shapes::sweep_ball_round(from, delta, radius, round, 1, fraction,
                                                    normal);
        };
        float fraction = 0, f = 0;
        Vec3 normal, n;
        const bool ours = exact(0, fraction, normal);
        const float slack = 1.01e-2f + (box ? 0.04f : 0.0f);
        // A ball that starts in touch is left out: Bullet's sweep of one object answers nothing
        // there; ours touches at 0 (and the mover then lets it go along or away, not in).
        if (ours && fraction == 0) {
            ++touching;
            continue;
        }
        if (ours != bullet.hasHit()) {
            ++apart;
            EXPECT_NE(exact(slack, f, n), exact(-slack, f, n)) << "ours " << ours;
            continue;
        }
        if (!ours) continue;
        ++hits;
        const float length = glm::length(delta);
        const float early = (fraction - bullet.m_closestHitFraction) * length *
                            std::abs(glm::dot(delta / length, normal));
        EXPECT_GE(early, -slack);
        EXPECT_LE(early, slack);
        if (glm::dot(normal, engine::shapes::to_vec(bullet.m_hitNormalWorld.normalized())) < 0.99f)
            ++normals_apart;
    }
    EXPECT_GT(hits, moves / 5);
    EXPECT_GT(touching, 0);
    EXPECT_LT(apart, moves / 100);
    EXPECT_LT(normals_apart, hits / 50);
}

// The exact overlap tests of two boxes and of a sphere and a box answer as Bullet's general
// one does, for volumes of every size, turned every way and placed from far apart to deep
// inside one another, but for what lies within Bullet's margin of touching.
TEST(ExactOverlaps, AnswerAsBulletsGeneralOverlapDoes) {
    std::mt19937 rng(5);
    auto uniform = [&](float a, float b) {
        return std::uniform_real_distribution<float>(a, b)(rng);
    };
    auto point = [&](float r) { return Vec3(uniform(-r, r), uniform(-r, r), uniform(-r, r)); };
    auto turn = [&] {
        return glm::normalize(Quat(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)));
    };
    int overlapping = 0, near_touch = 0;
    const int pairs = 6000;
    for (int i = 0; i < pairs; ++i) {
        SCOPED_TRACE(i);
        Collider::Shape box;
        box.size = Vec3(uniform(0.05f, 4), uniform(0.05f, 4), uniform(0.05f, 4));
        Collider::Shape other;
        other.kind = i % 2 ? Collider::Shape::Kind::box : Collider::Shape::Kind::sphere;
        other.size = Vec3(uniform(0.05f, 4), uniform(0.05f, 4), uniform(0.05f, 4));
        other.radius = uniform(0.05f, 2);
        const Vec3 half_a = engine::shapes::dimensions(box, Vec3(1));
        const Vec3 dims_b = engine::shapes::dimensions(other, Vec3(1));
        const Quat qa = turn(), qb = turn();
        const Vec3 ca = point(1), cb = point(3);
        auto bullet_of = [](const Collider::Shape& s, Vec3 d, Quat q, Vec3 c, btTransform& t) {
            t = btTransform(btQuaternion(q.x, q.y, q.z, q.w), engine::shapes::to_bt(c));
            return engine::shapes::make_shape(s, d);
        };
        btTransform ta, tb;
        auto va = bullet_of(box, half_a, qa, ca, ta);
        auto vb = bullet_of(other, dims_b, qb, cb, tb);
        const bool bullet = engine::shapes::convex_overlap(va.get(), ta, vb.get(), tb);
        auto exact = [&](float grow) {
            const glm::mat3 ma = glm::mat3_cast(qa), mb = glm::mat3_cast(qb);
            if (other.kind == Collider::Shape::Kind::sphere)
                return engine::shapes::ball_box_overlap(cb, dims_b.x + grow, ca, ma, half_a);
            return engine::shapes::box_box_overlap(ca, ma, half_a + Vec3(grow), cb, mb,
                                                   dims_b + Vec3(grow));
        };
        const bool ours = exact(0);
        overlapping += ours;
        if (ours != bullet) {
            ++near_touch;
            // Bullet rounds a box's edges and corners by its margin (4 cm at most) in this
            // test; ours keeps them sharp, as the collider's size says. Apart from that they
            // differ only within a millimetre of touching.
            if (ours)
                EXPECT_FALSE(exact(-0.04f)) << "overlapping deeper than Bullet's margin";
            else
                EXPECT_TRUE(exact(1e-3f)) << "apart by more than a millimetre";
        }
    }
    EXPECT_GT(overlapping, pairs / 5);
    EXPECT_LT(near_touch, pairs / 200);
}

// ---------------------------------------------------------------------------------------------
// Scene files

class PhysicsSceneTest : public PhysicsTest {
  protected:
    // Writes the text as a scene file and loads it at once, next to the scene the fixture already
    // has. The result is null when the load fails.
    engine::SceneRecord* load(const std::string& name, const std::string& text) {
        write_content("scenes/" + name + ".json", text);
        return engine_.scenes().load_file_now("scenes/" + name + ".json", LoadMode::additive);
    }
};

TEST_F(PhysicsSceneTest, CollidersComeFromSceneFilesWithTheirFields) {
    ASSERT_TRUE(load("yard", R"({"objects": [
        {"name": "Bin", "position": [0, 0, 10], "components": [
            {"type": "BoxCollider", "fields": {"center": [0, 1, 0], "size": [2, 2, 2]}}]},
        {"name": "Pole", "position": [0, 0, 5], "components": [
            {"type": "CapsuleCollider", "fields": {"radius": 0.25, "height": 6, "direction": "x"}}]},
        {"name": "Bell", "position": [0, 8, 0], "components": [
            {"type": "SphereCollider", "fields": {"radius": 2, "is_trigger": true}},
            {"type": "PhysicsTriggerLog"}]},
        {"name": "Off", "position": [0, 1.5, 5], "components": [
            {"type": "SphereCollider", "enabled": false}]}
    ]})"));
    physics::RaycastHit hit;
    // The pole is 6 long and 0.25 in radius, so lying along x it covers x = 2.5 and its surface is
    // at z = 4.75. Standing upright it would be missed.
    ASSERT_TRUE(physics::raycast(Vec3(2.5f, 0, 0), Vec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.collider->game_object().name(), "Pole") << "a capsule lying along x";
    EXPECT_NEAR(hit.distance, 4.75f, 5e-3f);  // curved surfaces are found to a millimetre or so
    // At this height the ray passes over the pole and through the place of the disabled sphere.
    // The bin's box is raised by its centre to y 0 to 2, and its near face is at z = 9.
    ASSERT_TRUE(physics::raycast(Vec3(0, 1.5f, 0), Vec3(0, 0, 1), 100, hit));
    EXPECT_EQ(hit.collider->game_object().name(), "Bin")
        << "the box sits one up, and the disabled sphere is not in the way";
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    EXPECT_FALSE(physics::raycast(Vec3(0, 8, -5), Vec3(0, 0, 1), 100, hit))
        << "the bell is a trigger";

    // A copy has its own collider, with the same fields.
    instantiate(*find_object("Pole"), Vec3(0, 8, 1), Quat(1, 0, 0, 0));
    // The copy lies one metre from the bell's centre, inside its radius of 2, and keeps the name
    // Pole. The original stays far below, so the single report must come from the copy's own
    // collider.
    EXPECT_THAT(step_reports(), ElementsAre("Bell.enter(Pole)"));
}

TEST_F(PhysicsSceneTest, BadColliderFieldsFailTheLoadNamingObjectAndField) {
    expect_error("bad.json: object \"Pole\", component CapsuleCollider, field \"direction\"");
    // A single bad field makes the whole load fail, so the caller gets null instead of a scene
    // with a pole of some default direction.
    EXPECT_EQ(load("bad", R"({"objects": [
        {"name": "Pole", "components": [{"type": "CapsuleCollider", "fields": {"direction": "w"}}]}
    ]})"),
              nullptr);
    ASSERT_FALSE(log::lines().empty());
    const std::string& line = log::lines().back().text;
    EXPECT_NE(line.find("object \"Pole\""), std::string::npos) << line;
    EXPECT_NE(line.find("field \"direction\""), std::string::npos) << line;
    // The message also lists the values that would have been accepted.
    EXPECT_NE(line.find("\"x\", \"y\", \"z\""), std::string::npos) << line;
}

}  // namespace
