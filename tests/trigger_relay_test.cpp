// The trigger relays of a level's tasks: Targets (one-shot arrival with delayed hooks and an
// optional completion), TriggerOnEnable (a hook after the first frame) and TriggerEntreExit
// (enter and exit hooks), driven through real trigger volumes.
#include <gmock/gmock.h>

#include "gameplay_fixture.h"
#include "level_flow/tasks/Targets.h"
#include "platform/physics.h"
#include "platform/timeline.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace pt;
using pt::testing::probe_call_text;

namespace {

// The helpers paste JSON text together, so a fragment passed in has to be valid at the spot where
// it lands. Most tests then move objects through the volumes and judge the outcome by the labels
// the hooks leave in HookProbe, in the order of the calls.
class TriggerRelayTest : public pt::testing::GameplayTest {
  protected:
    // A gate volume at the origin with the given Targets fields.
    static std::string gate(const std::string& fields, const std::string& before = "") {
        // `before` lands directly ahead of the collider entry in the component list, so a
        // non-empty one must end with its own comma. `fields` goes between the braces of Targets
        // and may be empty.
        return R"({"name": "Gate", "components": [)" + before +
               R"({"type": "BoxCollider", "fields": {"size": [2, 2, 2], "is_trigger": true}},
                {"type": "Targets", "fields": {)" +
               fields + "}}]}";
    }
    // Visitors wait at z = 50, far outside a gate that reaches only from -1 to 1, so loading the
    // scene sets nothing off. Callers give them different x values to keep them apart.
    static std::string visitor(const std::string& name, const std::string& tag, float x) {
        return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [)" +
               std::to_string(x) +
               R"(, 0, 50], "components": [{"type": "SphereCollider", "fields": {"radius": 0.3}}]})";
    }
    // Walks an object into the gate and out again.
    void pass_through(const std::string& path) {
        // The position is copied before the first move, because that move overwrites it. Going in
        // and coming out are separate moves, since a single one would end where it began and the
        // gate would see no visit.
        const Vec3 home = obj(path).transform().position();
        move(path, {0, 0, 0});
        move(path, home);
    }
};

TEST_F(TriggerRelayTest, OnlyTheKindNamedExactlyFiresAndOtherVisitorsLeaveItArmed) {
    const std::vector<std::string> kinds = {"Player", "Animal", "Car", "Keys", "Toy"};
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        // The marks are static and outlive a scene load; without this, the "fired" of the previous
        // kind would fail the emptiness check below.
        pt::testing::HookProbe::marks().clear();
        // Every kind's name, and the wanted one in lower case, come by before the match.
        std::string lower = kind;
        lower[0] = static_cast<char>(std::tolower(lower[0]));
        std::string objects = gate(R"("targetTag": ")" + kind + R"(", "OntriggerEnter": [)" +
                                   probe_call_text("fired") + "]") +
                              "," + visitor("Lower", lower, 20);
        // The dog stands in for the "Player" kind, so VPlayer is tagged "Untagged" and serves as
        // one more non-matching visitor. The five wait at x = 30, 35, 40, 45 and 50, clear of
        // Lower at 20.
        for (std::size_t i = 0; i < kinds.size(); ++i)
            objects += "," + visitor("V" + kinds[i], kinds[i] == "Player" ? "Untagged" : kinds[i],
                                     30 + 5.0f * static_cast<float>(i));
        load_with(objects);

        pass_through("Lower");
        for (const std::string& other : kinds)
            if (other != kind) pass_through("V" + other);
        if (kind != "Player") pass_through("Dog");
        // A wrong match gets the same 0.1 s to show up as the right one gets further down, so an
        // empty list here is not just a hook that has yet to run.
        seconds(0.1);
        EXPECT_THAT(labels(), IsEmpty()) << "a lower-case tag or another kind never matches";
        EXPECT_TRUE(component_at<Collider>("Gate").enabled()) << "the relay is still armed";

        pass_through(kind == "Player" ? "Dog" : "V" + kind);
        seconds(0.1);
        EXPECT_THAT(labels(), ElementsAre("fired"));
    }
}

TEST_F(TriggerRelayTest, CompletionAndHooksRunAtTheirDelaysAfterArrivalEvenOnceTheDogHasLeft) {
    struct Case {
        float delay, delay2;
        std::vector<std::string> order;
    };
    // The "+done" suffix shows where completion falls among the hooks. Completion shares `delay`
    // with the first hook: with 2 and 0.5 the second hook runs at 0.5 s while the level still
    // plays, and the first at 2 s finds it completed.
    const std::vector<Case> cases = {
        {2.0f, 0.5f, {"arrived", "second", "first+done"}},       // the shorter delay first
        {1.0f, 1.0f, {"arrived", "first+done", "second+done"}},  // equal: completion, 1st, 2nd
        {0.0f, 0.0f, {"arrived", "first+done", "second+done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("delay " + std::to_string(c.delay) + ", delay2 " + std::to_string(c.delay2));
        pt::testing::HookProbe::marks().clear();
        // The entry relay sits before Targets, so it hears the arrival before the gate closes.
        const std::string arrival =
            R"({"type": "TriggerEntreExit", "fields": {"onTriggerEntre": [)" +
            probe_call_text("arrived") + "]}},";
        load_with(gate(R"("levelComplete": true, "delay": )" + std::to_string(c.delay) +
                           R"(, "delay2": )" + std::to_string(c.delay2) + R"(,
                      "OntriggerEnter": [)" +
                           probe_call_text("first") + R"(], "OntriggerEnter2": [)" +
                           probe_call_text("second") + "]",
                       arrival));
        // The dog is back out before the longer delays end, so those calls have to survive its
        // exit.
        pass_through("Dog");
        seconds(std::max(c.delay, c.delay2) + 0.1);

        EXPECT_EQ(labels(), c.order);
        // This has to stop the test on a mismatch, because m[0] is read next and an empty list has
        // no such element.
        ASSERT_EQ(pt::testing::HookProbe::marks().size(), 3u);
        const auto& m = pt::testing::HookProbe::marks();
        const double arrived = m[0].time;
        // A call may be late by up to one frame but not early: a delay of 0.5 s is accepted from
        // about 0.5 to 0.5167 s after the arrival. The small extra absorbs rounding.
        const double frame = 1.0 / 60 + 1e-6;  // delayed calls run at the first frame due
        for (const auto& mark : m) {
            // Searching backwards from position 0 is a prefix test, so "first+done" still counts
            // as "first". The arrival itself matches neither prefix and is due at 0.
            const double due = mark.label.rfind("first", 0) == 0    ? c.delay
                               : mark.label.rfind("second", 0) == 0 ? c.delay2
                                                                    : 0.0;
            EXPECT_GE(mark.time - arrived, due - 1e-6) << mark.label;
            EXPECT_LE(mark.time - arrived, due + frame) << mark.label;
        }
        EXPECT_EQ(repeated_completions(), 0u);
    }
}

TEST_F(TriggerRelayTest, FiresOnceItsColliderGoesOffAndDestroyingItCancelsWhatIsScheduled) {
    load_with(gate(R"("delay": 1, "OntriggerEnter": [)" + probe_call_text("first") + "]") + "," +
              R"({"name": "Gate2", "position": [10, 0, 0], "components": [
              {"type": "BoxCollider", "fields": {"size": [2, 2, 2], "is_trigger": true}},
              {"type": "Targets", "fields": {"delay": 1, "OntriggerEnter": [)" +
              probe_call_text("second gate") + "]}}]}");
    pass_through("Dog");
    EXPECT_FALSE(component_at<Collider>("Gate").enabled());
    // This pass comes while the first call is still pending. The 1.2 s wait outlasts the 1 s delay
    // for both passes, so a second firing would show as a second "first".
    pass_through("Dog");
    seconds(1.2);
    EXPECT_THAT(labels(), ElementsAre("first")) << "the second pass finds the gate closed";

    move("Dog", {10, 0, 0});
    // The dog has just arrived in Gate2, whose hook is due a second later, so the relay is
    // destroyed inside that window. The wait that follows runs past the due time.
    destroy(obj("Gate2"));
    seconds(1.2);
    EXPECT_THAT(labels(), ElementsAre("first")) << "a destroyed relay's calls never run";
}

TEST_F(TriggerRelayTest, FadeWithoutALevelManagerIsReportedAndTheRestOfTheArrivalStillHappens) {
    expect_error("field \"fadeScreen\": no LevelManager");
    pt::testing::GameplayScene scene;
    scene.registering_controller(0).without("Manager").add(
        gate(R"("fadeScreen": true, "levelComplete": true, "delay": 0.2, "OntriggerEnter": [)" +
             probe_call_text("first") + "]"));
    load_playing(scene);
    pass_through("Dog");
    seconds(0.3);
    EXPECT_EQ(errors_mentioning("field \"fadeScreen\": no LevelManager"), 1u);
    // Completion and hook share the 0.2 s delay and completion goes first, hence "+done". The
    // label therefore proves that both still happened after the failed fade.
    EXPECT_THAT(labels(), ElementsAre("first+done"));
    EXPECT_FALSE(component_at<Collider>("Gate").enabled());

    // With the manager there, the arrival plays its fade.
    load_with(gate(R"("fadeScreen": true)"));
    pass_through("Dog");
    EXPECT_TRUE(component_at<TimelinePlayer>("Fade").playing());
    // The count still includes the line from the scene without a manager, so 1 means that this
    // arrival added none.
    EXPECT_EQ(errors_mentioning("fadeScreen"), 1u);
}

TEST_F(TriggerRelayTest, RelayWithoutAColliderIsNamedWhenItsTaskStarts) {
    expect_error("object \"Task/Deaf\", component Targets: the object has no collider");
    // Loading is enough to provoke the report; nothing is moved in this test. The parent is there
    // so that the message has to give the full path, not just the object's name.
    load_with(
        R"({"name": "Task", "children": [{"name": "Deaf", "components": [{"type": "Targets"}]}]})");
    EXPECT_EQ(errors_mentioning("object \"Task/Deaf\", component Targets: the object has no "
                                "collider"),
              1u);
}

TEST_F(TriggerRelayTest, TriggerOnEnableFiresOnceInTheObjectsLifeAndNeverWhenNotArmed) {
    load_with(R"({"name": "Armed", "active": false, "components": [{"type": "TriggerOnEnable",
              "fields": {"delay": 1, "playOnStart": [)" +
              probe_call_text("armed") + R"(]}}]},
            {"name": "Unarmed", "components": [{"type": "TriggerOnEnable",
              "fields": {"isWork": false, "playOnStart": [)" +
              probe_call_text("unarmed") + "]}}]}");
    // Half a second passes while Armed is inactive. A delay counted from loading would end 0.5 s
    // after activation and be caught by the check at 0.9 s; counted from activation it ends at 1
    // s, between the checks at 0.9 and 1.1 s.
    seconds(0.5);
    obj("Armed").set_active(true);
    seconds(0.9);
    EXPECT_THAT(labels(), IsEmpty()) << "the delay counts from the object's first frame";
    seconds(0.2);
    EXPECT_THAT(labels(), ElementsAre("armed"));

    obj("Armed").set_active(false);
    obj("Armed").set_active(true);
    // Twice the delay, so a repeat started by the second activation would have run by now.
    seconds(2);
    EXPECT_THAT(labels(), ElementsAre("armed")) << "showing it again does not repeat it";
}

TEST_F(TriggerRelayTest, EntreExitInvokesEachHookForItsKindWhileItsFlagIsSet) {
    auto volume = [](const std::string& name, float x, bool enter, bool exit) {
        return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) +
               R"(, 0, 0], "components": [
                 {"type": "BoxCollider", "fields": {"size": [2, 2, 2], "is_trigger": true}},
                 {"type": "TriggerEntreExit", "fields": {"isEntrework": )" +
               (enter ? "true" : "false") + R"(, "isExitwork": )" + (exit ? "true" : "false") +
               R"(, "onTriggerEntre": [)" + probe_call_text(name + " in") + R"(],
                    "onTriggerExit": [)" +
               probe_call_text(name + " out") + "]}}]}";
    };
    load_with(volume("Both", 0, true, true) + "," + volume("InOnly", 10, true, false) + "," +
              volume("OutOnly", 20, false, true) + "," + volume("Neither", 30, false, false) + "," +
              R"({"name": "Cat", "tag": "Animal", "position": [0, 0, 50], "components": [
              {"type": "SphereCollider", "fields": {"radius": 0.3}}]})");
    // The volumes are 2 wide and 10 apart, so a visit touches one at a time. The cat goes through
    // each before the dog, and a label caused by it would show up as an extra entry in the list.
    for (float x : {0.0f, 10.0f, 20.0f, 30.0f}) {
        move("Cat", {x, 0, 0});
        move("Cat", {x, 0, 50});
        move("Dog", {x, 0, 0});
        move("Dog", {x, 0, 50});
    }
    // The dog goes back into the first volume and stays there, which is why the expected list ends
    // with "Both in" and has no second "Both out".
    move("Dog", {0, 0, 0});
    EXPECT_THAT(labels(), ElementsAre("Both in", "Both out", "InOnly in", "OutOnly out", "Both in"))
        << "it stays armed, and an Animal is not the Player";
}

}  // namespace
