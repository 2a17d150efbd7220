// The ranged enemy's gun and its bullets.
#include <gtest/gtest.h>

#include "combat_fixture.h"

namespace {

using combat_fixture::CombatTest;
using combat_fixture::Enemy;
using combat_fixture::json;

class GunTest : public CombatTest {
  protected:
    // A fox 8 ahead of the dog, standing still (it never chases), its gun ready.
    GunScript& PlayFox(bool impact = false) {
        json fox =
            Enemy("Fox", 0, 8, {{"StartChaseDistance", 0}, {"LoseDistance", 0}}, "Fox", true);
        if (impact)
            fox["children"][0]["children"][2]["components"][2]["fields"]["hitImpact"] =
                "template:Spark";
        PlayCombat(json::array({fox}));
        return Gun();
    }
    GunScript& Gun() { return component_at<GunScript>("Enemies/Fox/Body"); }
    pt::ParticleSystem& Flash() {
        return component_at<pt::ParticleSystem>("Enemies/Fox/Body/Muzzle");
    }
    float DogHealth() { return component_at<pt::AnimalStats>("Dog").health(); }
};

// With FireRate 15 and a burst of 5: shots 1/15 s apart, then a pause of the reload clip's
// length (1.2 s) after the fifth; "Reload" rises half a second into the pause and falls with
// the next shot.
TEST_F(GunTest, FiresBurstsAtTheFireRateWithAReloadPause) {
    GunScript& gun = PlayFox();
    EXPECT_TRUE(gun.continuousFireCount == 4 || gun.continuousFireCount == 5);
    EXPECT_EQ(gun.GunPlay, pt::Ref<pt::AudioSource>(gun.get_component<pt::AudioSource>()));
    gun.continuousFireCount = 5;
    pt::Animator& animator = *gun.animator;

    std::vector<double> shots;
    for (int step = 0; step < 200 && shots.size() < 7; ++step) {
        const int before = gun.fireCount;
        gun.Shoot();
        if (gun.fireCount != before) {
            shots.push_back(pt::time::since_start());
            const double wait = gun.NextTimeToFire - shots.back();
            EXPECT_NEAR(wait, gun.fireCount % 5 ? 1.0 / 15 : 1.2, 1e-4) << "shot " << gun.fireCount;
            EXPECT_FALSE(animator.get_bool("Reload"));
            const float pitch = gun.GunPlay->pitch;
            EXPECT_TRUE(pitch >= 0.75f && pitch <= 2.25f);
            EXPECT_TRUE(Flash().particle_count() > 0);
        }
        if (shots.size() == 5 && pt::time::since_start() - shots.back() > 0.55) {
            EXPECT_TRUE(animator.get_bool("Reload"));
        }
        frames(1);
    }
    ASSERT_EQ(shots.size(), 7u);
    for (int k = 1; k < 5; ++k) EXPECT_LT(shots[k] - shots[k - 1], 1.0 / 15 + 1.0 / 60 + 1e-6);
    EXPECT_GE(shots[5] - shots[4], 1.2 - 1e-6);
    EXPECT_LT(shots[5] - shots[4], 1.2 + 1.0 / 60 + 1e-6);
}

TEST_F(GunTest, AimsAboveTheDogAndHoldsFireOnceTheDogIsDead) {
    GunScript& gun = PlayFox();
    PutDog(3, 0, 0);
    gun.Shoot();
    const pt::Vec3 aim = pt::Vec3(3, gun.AimHeight, 0) - Flash().transform().position();
    EXPECT_GT(glm::dot(Flash().transform().forward(), glm::normalize(aim)), 0.9999f);
    EXPECT_EQ(gun.fireCount, 1);

    component_at<pt::AnimalStats>("Dog").set_health(0);
    GameSeconds(2);
    gun.Shoot();
    EXPECT_EQ(gun.fireCount, 1);
}

// Bullets that reach the dog hurt it by their attack trigger's damage, with or without an
// impact effect; an impact rides on what was hit and is gone when its effect is over.
TEST_F(GunTest, BulletsHurtWhatTheyHitWithAndWithoutAnImpact) {
    for (bool impact : {false, true}) {
        SCOPED_TRACE(impact ? "with an impact" : "without an impact");
        GunScript& gun = PlayFox(impact);
        gun.Shoot();
        GameSeconds(0.5);
        EXPECT_FLOAT_EQ(DogHealth(), 90);
        EXPECT_EQ(Flash().particle_count(), 0);  // the bullet ended on the dog
        if (impact) {
            EXPECT_EQ(CopiesOf("Spark"), 0);
            ASSERT_EQ(Dog().transform().child_count(), 1);
            pt::GameObject& spark = Dog().transform().child(0).game_object();
            EXPECT_EQ(spark.name(), "Spark");
            const float rise = spark.transform().position().y - Dog().transform().position().y;
            EXPECT_TRUE(rise >= 0.05f && rise <= 2.0f);
            GameSeconds(0.5);
            EXPECT_EQ(Dog().transform().child_count(), 0);
        } else {
            EXPECT_EQ(Dog().transform().child_count(), 0);
        }
    }
}

}  // namespace
