// Enemy health: the bite volume and its shared bar, and the hunted animals' health display
// with their death step.
#include <gtest/gtest.h>

#include "combat_fixture.h"

namespace {

using combat_fixture::CombatTest;
using combat_fixture::Enemy;
using combat_fixture::json;
using combat_fixture::Prey;

class EnemyHealthTest : public CombatTest {
  protected:
    // The dog's heaviest bite, shown for as long as the test holds it.
    pt::GameObject& Bite() {
        pt::GameObject& bite = Find("Dog/Jaw");
        return bite;
    }
    void Biting(bool on) { Bite().set_active(on); }
    // Loads the scene with a bite volume on the dog, 0.7 ahead of it.
    void PlayWithJaw(const json& enemies, const json& prey = json::array(), int firstAttempt = 1,
                     const std::vector<quest_fixture::QuestSpec>& quests = {
                         {"Hunt", {{"Wolf", 3}, {"Fox", 1}}}}) {
        PlayCombat(enemies, prey, firstAttempt, quests);
        pt::GameObject& jaw = object("Jaw", &Dog(), false);
        jaw.transform().set_local_position({0, 0.5f, 0.7f});
        auto* sphere = jaw.add_component<pt::SphereCollider>();
        sphere->radius = 0.45f;
        sphere->is_trigger = true;
        jaw.add_component<pt::AttackTrigger>()->damage = 25;
    }
    // Game seconds of biting, the jaw shown throughout.
    void Bite(double seconds) {
        Biting(true);
        GameSeconds(seconds);
        Biting(false);
        frames(1);
    }
};

// A wolf the dog stands at, facing it, out of its attack so it stays where it is.
json StillWolf(const std::string& name, float x) {
    return Enemy(name, x, 1.2f, {{"StartChaseDistance", 0}, {"LoseDistance", 0}});
}

TEST_F(EnemyHealthTest, TheBiteBarDrainsHalfABarASecondOfContactAndKeepsItsLevel) {
    PlayWithJaw(json::array({StillWolf("Wolf", 0)}));
    GameSeconds(0.1);
    EXPECT_TRUE(Active("Ui/ShooterHealth"));  // the dog itself is inside the volume
    EXPECT_FLOAT_EQ(Bar().fill_amount(), 1);

    Bite(1);
    EXPECT_NEAR(Bar().fill_amount(), 0.5f, 0.02f);
    // The dog walks off and back: the bar has kept its level.
    PutDog(0, 0, -10);
    GameSeconds(0.2);
    EXPECT_FALSE(Active("Ui/ShooterHealth"));
    PutDog(0, 0, 0);
    GameSeconds(0.2);
    EXPECT_NEAR(Bar().fill_amount(), 0.5f, 0.02f);

    Bite(0.9);
    EXPECT_FALSE(EnemyAt("Wolf").isDead);
    Bite(0.3);
    EXPECT_TRUE(EnemyAt("Wolf").isDead);
    EXPECT_FALSE(Active("Ui/ShooterHealth"));
    EXPECT_FALSE(EnemyAt("Wolf").get_component<pt::BoxCollider>()->enabled());
    EXPECT_EQ(Current().KillsCounted(), 1);
}

// After a kill the shared bar is empty; the next enemy the dog bites starts it full again,
// whether the dog meets it later or was biting both at once.
TEST_F(EnemyHealthTest, TheNextEnemyAfterAKillHasAFullBar) {
    for (bool together : {false, true}) {
        SCOPED_TRACE(together ? "two at once" : "one after the other");
        PlayWithJaw(json::array({StillWolf("Wolf", 0), StillWolf("Other", together ? 0.3f : 12)}));
        // Biting until the first of them dies.
        Biting(true);
        for (int step = 0; step < 150 && !EnemyAt("Wolf").isDead && !EnemyAt("Other").isDead;
             ++step)
            GameSeconds(0.02);
        Biting(false);
        ASSERT_TRUE(EnemyAt("Wolf").isDead || EnemyAt("Other").isDead);
        Patrol& next = EnemyAt(EnemyAt("Wolf").isDead ? "Other" : "Wolf");
        if (!together) {
            PutDog(12, 0, 0);
            GameSeconds(0.1);
        }
        Bite(1);
        EXPECT_FALSE(next.isDead);
        EXPECT_NEAR(Bar().fill_amount(), 0.5f, 0.05f);
        Bite(1.2);
        EXPECT_TRUE(next.isDead);
        EXPECT_EQ(Current().KillsCounted(), 2);
    }
}

TEST_F(EnemyHealthTest, AStrongEnemyTakesAFullBarForEachHit) {
    PlayWithJaw(json::array(
        {Enemy("Bear", 0, 1.2f, {{"StartChaseDistance", 0}, {"LoseDistance", 0}, {"health", 300}},
               "Bear")}));
    Bite(2.1);
    EXPECT_EQ(EnemyAt("Bear").health, 200);
    EXPECT_TRUE(EnemyAt("Bear").get_component<pt::BoxCollider>()->enabled());
    Bite(2.1);
    EXPECT_EQ(EnemyAt("Bear").health, 100);
    Bite(2.1);
    EXPECT_TRUE(EnemyAt("Bear").isDead);
}

TEST_F(EnemyHealthTest, OnlyAnAttackDrainsTheBar) {
    PlayWithJaw(json::array({StillWolf("Wolf", 0)}));
    GameSeconds(3);  // the dog's body stands inside the whole time
    EXPECT_FLOAT_EQ(Bar().fill_amount(), 1);
    EXPECT_FALSE(EnemyAt("Wolf").isDead);
}

TEST_F(EnemyHealthTest, TheHuntedAnimalsPanelMirrorsItsHealthWhileTheDogIsThere) {
    PlayWithJaw(json::array(), json::array({Prey("Cub", 0, 8)}));
    EXPECT_FALSE(Active("Ui/EnemyHealth"));
    Find("ZoneSit").set_active(true);
    PutDog(0, 0, 7);
    GameSeconds(0.1);
    EXPECT_TRUE(Active("Ui/EnemyHealth"));
    EXPECT_FALSE(Active("ZoneSit"));
    EXPECT_EQ(component_at<pt::Image>("Ui/EnemyHealth/Icon").sprite,
              component_at<AnimalType>("Prey/Cub").AnimalIcon);
    EXPECT_GE(pt::log::count("trigeringggg  Dog (SphereCollider)"), 1u);

    component_at<pt::AnimalStats>("Prey/Cub").damage(40);
    GameSeconds(0.1);
    EXPECT_NEAR(component_at<pt::Image>("Ui/EnemyHealth/Bar").fill_amount(), 0.6f, 1e-4f);
    PutDog(0, 0, -10);
    GameSeconds(0.1);
    EXPECT_FALSE(Active("Ui/EnemyHealth"));
}

// The death step runs once however long the dog stays: one kill, one reward a second later
// (the small one for a small animal, else one of the large two, at the reward height), then
// the animal is gone.
TEST_F(EnemyHealthTest, AHuntedAnimalDiesOnceAndLeavesItsReward) {
    for (bool small : {true, false}) {
        SCOPED_TRACE(small ? "small" : "large");
        pt::log::clear();
        PlayWithJaw(json::array(), json::array({Prey("Cub", 3, 8, small)}));
        PutDog(3, 0, 7);
        GameSeconds(0.1);
        component_at<pt::AnimalStats>("Prey/Cub").damage(100);
        GameSeconds(0.5);
        EXPECT_FALSE(Active("Ui/EnemyHealth"));
        EXPECT_FALSE(component_at<pt::SkinnedMeshRenderer>("Prey/Cub/Mesh").enabled());
        EXPECT_EQ(Current().KillsCounted(), 1);
        EXPECT_EQ(CopiesOf("Small") + CopiesOf("Big0") + CopiesOf("Big1"), 0);
        GameSeconds(0.6);
        EXPECT_EQ(pt::log::count("GIVE HEALTH"), 1u);
        EXPECT_EQ(CopiesOf("Small"), small ? 1 : 0);
        EXPECT_EQ(CopiesOf("Big0") + CopiesOf("Big1"), small ? 0 : 1);
        pt::GameObject* reward =
            pt::find_object(small ? "Small" : (CopiesOf("Big0") ? "Big0" : "Big1"));
        ASSERT_NE(reward, nullptr);
        EXPECT_NEAR(reward->transform().position().x, 3, 1e-4f);
        EXPECT_NEAR(reward->transform().position().y, 13, 1e-4f);
        GameSeconds(1);
        EXPECT_EQ(pt::find_object("Prey/Cub"), nullptr);
        EXPECT_EQ(pt::log::count("Target killed"), 1u);
        EXPECT_EQ(pt::log::count("GIVE HEALTH"), 1u);
    }
}

TEST_F(EnemyHealthTest, AHuntedAnimalKilledBetweenQuestsLeavesItsRewardAndCountsNothing) {
    PlayWithJaw(json::array(), json::array({Prey("Cub", 0, 8, true), Prey("Cub2", 8, 8, true)}), 1,
                {{"OneWolf", {{"Wolf", 1}}}});
    PutDog(0, 0, 7);
    component_at<pt::AnimalStats>("Prey/Cub").damage(100);
    GameSeconds(1.2);
    ASSERT_FALSE(Manager().currentQuest);
    PutDog(8, 0, 7);
    component_at<pt::AnimalStats>("Prey/Cub2").damage(100);
    GameSeconds(1.2);
    EXPECT_EQ(CopiesOf("Small"), 2);
    EXPECT_EQ(pt::log::count("Target killed"), 1u);
    EXPECT_EQ(pt::prefs::get_int("QuestCompleted", 0), 1);
}

}  // namespace
