// The enemy patrol: its decision table, the unreachable dog, routes, hits and death.
#include <gtest/gtest.h>

#include "combat_fixture.h"

namespace {

using combat_fixture::CombatTest;
using combat_fixture::Enemy;
using combat_fixture::json;
using State = Patrol::State;

class PatrolTest : public CombatTest {
  protected:
    pt::Animator& Anim(Patrol& p) { return *p.get_component<pt::Animator>(); }
    pt::NavMeshAgent& Agent(Patrol& p) { return *p.get_component<pt::NavMeshAgent>(); }
    pt::Vec3 At(Patrol& p) { return p.transform().position(); }
};

// One decision step from a state at a distance from the dog, with the attack range at 3.
struct Row {
    State from;
    float distance;
    State to;
    bool shoot, run;  // the animation flags after the step
    const char* why;
};

TEST_F(PatrolTest, DecidesByStateAndDistanceToTheDog) {
    const Row rows[] = {
        {State::Chase, 21, State::Run, false, false, "farther than LoseDistance: gives up"},
        {State::Chase, 2.5f, State::Attack, true, false, "inside the stopping distance"},
        {State::Chase, 8, State::Chase, false, true, "between: keeps chasing"},
        {State::Run, 11, State::Chase, false, true, "closer than StartChaseDistance"},
        {State::Run, 13, State::Run, false, false, "not close enough"},
        {State::Idle, 5, State::Run, false, false, "idle goes straight to run"},
        {State::Attack, 2.5f, State::Attack, true, false, "in range: attacks on"},
        {State::Attack, 3.5f, State::Attack, true, false, "in the band above the range"},
        {State::Attack, 4.01f, State::Chase, false, true, "beyond the band: chases again"},
        {State::Retrieve, 8, State::Retrieve, false, false, "not decided on"},
    };
    PlayCombat(json::array({Enemy("Wolf", 0, 0)}));
    Patrol& wolf = EnemyAt("Wolf");
    EXPECT_FALSE(Agent(wolf).auto_braking);
    EXPECT_FLOAT_EQ(Agent(wolf).stopping_distance, 3);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        PutDog(At(wolf).x + r.distance, At(wolf).y, At(wolf).z);
        wolf.AIState = r.from;
        Anim(wolf).set_bool("Shoot", r.from == State::Attack);
        Anim(wolf).set_bool("Run", false);
        wolf.fixed_update();
        EXPECT_EQ(wolf.AIState, r.to);
        EXPECT_EQ(Anim(wolf).get_bool("Shoot"), r.shoot);
        if (r.to == State::Chase) {
            EXPECT_EQ(Anim(wolf).get_bool("Run"), r.run);
        }
    }
    // Starting the chase from a patrol sets the chase speed; a melee enemy in range shoots
    // nothing (it has no gun) but still plays the shooting flag.
    wolf.AIState = State::Run;
    PutDog(At(wolf).x + 5, At(wolf).y, At(wolf).z);
    wolf.fixed_update();
    EXPECT_FLOAT_EQ(Agent(wolf).speed, wolf.ChaseSpeed);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(PatrolTest, AttacksADogItCannotReachOnlyWhenNotGrounded) {
    struct Case {
        bool grounded;
        bool onIsland;
        State expected;
    } cases[] = {
        {false, true, State::Attack}, {true, true, State::Chase}, {false, false, State::Chase}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grounded " << c.grounded << ", island " << c.onIsland);
        PlayCombat(json::array({Enemy("Fox", 0, -14, {{"isGrounded", c.grounded}})}));
        Patrol& fox = EnemyAt("Fox");
        // On the island the dog is 10 away and out of reach; on the meadow, 10 away and in reach.
        if (c.onIsland)
            PutDog(0, 5, -24);
        else
            PutDog(0, 0, -4);
        fox.AIState = State::Chase;
        fox.fixed_update();
        EXPECT_EQ(fox.AIState, c.expected);
    }
}

TEST_F(PatrolTest, StandsStillWhileNoQuestManagerIsLive) {
    PlayCombat(json::array({Enemy("Wolf", 0, 8)}), json::array(), /*firstAttempt=*/0);
    ASSERT_FALSE(QuestManager::instance);  // the tutorial holds the quests back
    const pt::Vec3 before = At(EnemyAt("Wolf"));
    GameSeconds(2);
    EXPECT_EQ(At(EnemyAt("Wolf")), before);
    EXPECT_EQ(EnemyAt("Wolf").AIState, State::Chase);
}

TEST_F(PatrolTest, ChasesTheDogAndStopsToAttackInRange) {
    PlayCombat(json::array({Enemy("Wolf", 0, 10)}));
    GameSeconds(6);
    Patrol& wolf = EnemyAt("Wolf");
    EXPECT_EQ(wolf.AIState, State::Attack);
    EXPECT_LT(glm::distance(At(wolf), Dog().transform().position()), 3.0f);
    EXPECT_TRUE(Anim(wolf).get_bool("Shoot"));
}

// An enemy that gives up goes back to its route: with none it stays where it is, walking in
// place; with one point it goes there and stays; with more it walks them round, also with an
// attack range that keeps its agent far short of each point.
TEST_F(PatrolTest, WalksItsRouteAfterGivingUp) {
    struct Case {
        std::vector<std::array<float, 2>> route;
        const char* name;
    } cases[] = {
        {{}, "no route"}, {{{10, 10}}, "one point"}, {{{10, 10}, {-10, 10}}, "two points"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json enemy = Enemy("Wolf", 0, 4, {{"StartChaseDistance", 1}, {"LoseDistance", 5}});
        json points = json::array();
        json route = json::array();
        for (std::size_t i = 0; i < c.route.size(); ++i) {
            route.push_back({{"name", "P" + std::to_string(i)},
                             {"position", {c.route[i][0], 0, c.route[i][1]}}});
            points.push_back("Enemies/Wolf/Route/P" + std::to_string(i));
        }
        enemy["children"].push_back({{"name", "Route"}, {"children", route}});
        enemy["children"][0]["components"][5]["fields"]["points"] = points;
        PlayCombat(json::array({enemy}));
        Patrol& wolf = EnemyAt("Wolf");
        // It chases the dog a little way, then the dog is gone far away.
        GameSeconds(0.5);
        PutDog(0, 0, -25);
        GameSeconds(0.1);
        EXPECT_EQ(wolf.AIState, State::Run);
        const pt::Vec3 gaveUpAt = At(wolf);
        if (c.route.empty()) {
            GameSeconds(3);
            EXPECT_LT(glm::distance(At(wolf), gaveUpAt), 0.3f);
            EXPECT_TRUE(Anim(wolf).get_bool("Walk"));
            EXPECT_FALSE(Anim(wolf).get_bool("Run"));
        } else if (c.route.size() == 1) {
            GameSeconds(10);
            const pt::Vec3 point(10, At(wolf).y, 10);
            EXPECT_LT(glm::distance(At(wolf), point), 3.6f);  // stops its attack range short
            const pt::Vec3 settled = At(wolf);
            GameSeconds(3);
            EXPECT_LT(glm::distance(At(wolf), settled), 0.3f);
            EXPECT_FLOAT_EQ(Agent(wolf).speed, 2.5f);
            EXPECT_TRUE(Anim(wolf).get_bool("Walk"));
        } else {
            // Both points visited, round and round.
            bool nearFirst = false, nearSecond = false;
            for (int s = 0; s < 40 && !(nearFirst && nearSecond); ++s) {
                GameSeconds(0.5);
                nearFirst |= glm::distance(At(wolf), pt::Vec3(10, At(wolf).y, 10)) < 4;
                nearSecond |= glm::distance(At(wolf), pt::Vec3(-10, At(wolf).y, 10)) < 4;
            }
            EXPECT_TRUE(nearFirst);
            EXPECT_TRUE(nearSecond);
        }
    }
}

TEST_F(PatrolTest, DiesOnTheHitThatEmptiesItsHealth) {
    struct Case {
        int health;
        int hitsToDie;
    } cases[] = {{100, 1}, {300, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        PlayCombat(json::array({Enemy("Wolf", 0, 10, {{"health", c.health}})}));
        Patrol& wolf = EnemyAt("Wolf");
        for (int h = 1; h < c.hitsToDie; ++h) wolf.OnHit({0, 0, 0}, 1);  // any amount is 100
        EXPECT_FALSE(wolf.isDead);
        EXPECT_EQ(wolf.health, 100);
        wolf.OnHit({0, 0, 0}, 100);
        EXPECT_TRUE(wolf.isDead);
        EXPECT_EQ(wolf.health, 0);
    }
}

// Death: marker hidden, volume off, flags down, the kill counted for the quest in progress,
// one large reward at its feet, the bite bar's panel hidden; a second hit changes nothing; the
// enemy is gone 5 s later.
TEST_F(PatrolTest, DeathReportsTheKillLeavesARewardAndRemovesTheEnemy) {
    PlayCombat(json::array({Enemy("Wolf", 0, 10)}));
    Patrol& wolf = EnemyAt("Wolf");
    Find("Ui/ShooterHealth").set_active(true);
    Anim(wolf).set_bool("Run", true);
    wolf.OnHit({0, 0, 0}, 100);
    EXPECT_FALSE(Active("Enemies/Wolf/Body/Marker"));
    EXPECT_FALSE(wolf.get_component<pt::BoxCollider>()->enabled());
    for (const char* flag : {"Reload", "Shoot", "Run", "Walk"})
        EXPECT_FALSE(Anim(wolf).get_bool(flag));
    EXPECT_TRUE(Anim(wolf).trigger_set("Die"));
    EXPECT_FALSE(Active("Ui/ShooterHealth"));
    EXPECT_EQ(Current().KillsCounted(), 1);
    EXPECT_EQ(CopiesOf("Big0") + CopiesOf("Big1"), 1);
    EXPECT_EQ(CopiesOf("Small"), 0);

    wolf.OnHit({0, 0, 0}, 100);
    EXPECT_EQ(Current().KillsCounted(), 1);
    EXPECT_EQ(CopiesOf("Big0") + CopiesOf("Big1"), 1);

    const pt::Vec3 fell = At(wolf);
    GameSeconds(1);
    EXPECT_LT(glm::distance(At(EnemyAt("Wolf")), fell), 0.05f);  // it does not run on
    GameSeconds(4.1);
    EXPECT_EQ(pt::find_object("Enemies/Wolf/Body"), nullptr);
}

TEST_F(PatrolTest, AKillBetweenQuestsCountsForNothing) {
    PlayCombat(json::array({Enemy("Wolf", 0, 10), Enemy("Wolf2", 8, 10)}), json::array(), 1,
               {{"OneWolf", {{"Wolf", 1}}}});
    EnemyAt("Wolf").OnHit({0, 0, 0}, 100);
    ASSERT_FALSE(Manager().currentQuest);  // complete; the next one is 15 to 19 s away
    EXPECT_EQ(pt::prefs::get_int("QuestCompleted", 0), 1);
    EnemyAt("Wolf2").OnHit({0, 0, 0}, 100);
    EXPECT_TRUE(EnemyAt("Wolf2").isDead);
    EXPECT_EQ(CopiesOf("Big0") + CopiesOf("Big1"), 2);
    EXPECT_EQ(pt::prefs::get_int("QuestCompleted", 0), 1);
    EXPECT_EQ(pt::log::count("Target killed"), 1u);
}

TEST_F(PatrolTest, DeathPresentationRunsOnceAndTakesTheGroupAlong) {
    PlayCombat(json::array({Enemy("Wolf", 0, 10, {{"DeathAnimation", "template:Fall"}})}));
    Patrol& wolf = EnemyAt("Wolf");
    wolf.OnHit({0, 0, 0}, 100);
    wolf.Death();
    wolf.Death();
    EXPECT_FALSE(Active("Enemies/Wolf/Body/Mesh"));
    EXPECT_EQ(CopiesOf("Fall"), 1);
    EXPECT_FALSE(wolf.enabled());
    GameSeconds(2.1);
    EXPECT_EQ(CopiesOf("Fall"), 0);
    EXPECT_EQ(pt::find_object("Enemies/Wolf"), nullptr);
    EXPECT_NE(pt::find_object("Enemies"), nullptr);
}

}  // namespace
