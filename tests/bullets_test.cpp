// Particle bullets (pt::ParticleSystem with collision) and the batched segment query under
// them, on small scene files with real colliders.
#include <gmock/gmock.h>

#include "platform/animal_stats.h"
#include "platform/attack_trigger.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "test_support.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace pt;

namespace {

// What a gun's bullet-hit script does: every bullet that hits hurts what it hit through the
// attack trigger beside the system. With `hide_on_hit` it hides the gun at the first hit.
class BulletHits : public Behaviour {
  public:
    bool hide_on_hit = false;
    std::vector<std::string> hits;
    std::vector<Vec3> points;
    void start() override {
        get_component<ParticleSystem>()->particle_collision.add(
            id(), "hits", [this](const ParticleCollision& c) {
                hits.push_back(c.other->name());
                points.push_back(c.point);
                if (auto* attack = get_component<AttackTrigger>())
                    attack->apply_damage_at(*c.other, c.point);
                if (hide_on_hit) game_object().set_active(false);
            });
    }
};
OWN_COMPONENT(BulletHits)

class BulletsTest : public pt::testing::EngineTest {
  protected:
    // A gun at the origin shooting along +X at 20 units a second, bullets living `lifetime`
    // seconds and colliding with layer 0 only; then the given targets.
    void load(const std::string& targets, float lifetime = 2, int pool = 32) {
        write_content("scenes/range.json", R"({"objects": [
            {"name": "Gun", "rotation": [0, 90, 0], "components": [
              {"type": "ParticleSystem", "fields": {"duration": )" +
                                               std::to_string(lifetime) + R"(,
                "play_on_awake": false, "speed": 20, "collision": true, "collision_mask": 1,
                "max_particles": )" + std::to_string(pool) +
                                               R"(}},
              {"type": "AttackTrigger", "fields": {"damage": 10}},
              {"type": "BulletHits"}]})" + (targets.empty() ? "" : "," + targets) +
                                               "]}");
        ASSERT_NE(engine_.scenes().load_file_now("scenes/range.json", LoadMode::single), nullptr)
            << (log::lines().empty() ? "" : log::lines().back().text);
        frames(1);
    }
    static ParticleSystem& gun() { return pt::testing::component_at<ParticleSystem>("Gun"); }
    static BulletHits& hits() { return pt::testing::component_at<BulletHits>("Gun"); }
    void seconds(double s) { engine_.run_seconds(s); }
};

std::string box(const std::string& name, float x, int layer, bool trigger = false,
                bool animal = false) {
    return R"({"name": ")" + name + R"(", "layer": )" + std::to_string(layer) +
           R"(, "position": [)" + std::to_string(x) + R"(, 0, 0], "components": [
             {"type": "BoxCollider", "fields": {"size": [1, 3, 3], "is_trigger": )" +
           (trigger ? "true" : "false") + "}}" + (animal ? R"(, {"type": "AnimalStats"})" : "") +
           "]}";
}

TEST_F(BulletsTest, BulletsHitWhatIsOnTheirMaskAtThePointAndPassTheRest) {
    load(box("Mist", 2, 0, true) + "," + box("Ghost", 4, 3) + "," + box("Dog", 6, 0, false, true));
    for (int shot = 0; shot < 3; ++shot) {
        gun().play();
        seconds(1.0 / 15);  // a burst's cadence
    }
    seconds(0.5);
    EXPECT_THAT(hits().hits, ElementsAre("Dog", "Dog", "Dog"))
        << "a trigger and a collider on another layer are passed through";
    for (Vec3 p : hits().points) {
        EXPECT_NEAR(p.x, 5.5f, 1e-3) << "the point is where the bullet met the near face";
        EXPECT_NEAR(p.y, 0, 1e-4);
    }
    EXPECT_FLOAT_EQ(pt::testing::component_at<AnimalStats>("Dog").health(), 70)
        << "each bullet's hit dealt the attack trigger's damage";
    EXPECT_EQ(gun().particle_count(), 0) << "a bullet ends where it hit";
}

TEST_F(BulletsTest, BulletsExpireAfterTheirLifetimeInGameTime) {
    load("", 0.5f);
    gun().play();
    seconds(0.25);
    gun().play();  // a second shot leaves the first one flying
    EXPECT_EQ(gun().particle_count(), 2);
    seconds(0.3);
    EXPECT_EQ(gun().particle_count(), 1) << "the first is past its half second";
    EXPECT_NEAR(gun().particles()[0].position.x, 20 * 0.3f, 0.4f);
    time::set_scale(0.01f);
    seconds(5);
    EXPECT_EQ(gun().particle_count(), 1) << "lifetime is game time";
    time::set_scale(1);
    seconds(0.3);
    EXPECT_EQ(gun().particle_count(), 0);
    EXPECT_THAT(hits().hits, IsEmpty());
}

TEST_F(BulletsTest, AStepCastsAllItsBulletsInOneBatchedQuery) {
    load(box("Wall", 60, 0));
    for (int shot = 0; shot < 20; ++shot) gun().play();
    const std::uint64_t rays = physics::ray_count();
    const std::uint64_t batches = physics::segment_batch_count();
    frames(30);  // 25 fixed steps of 0.02 s in half a second
    EXPECT_EQ(physics::segment_batch_count() - batches, 25u);
    EXPECT_EQ(physics::ray_count(), rays) << "no ray cast per particle";
    EXPECT_EQ(gun().particle_count(), 20);
}

TEST_F(BulletsTest, FullPoolLetsTheOldestBulletGo) {
    load("", 2, 3);
    for (int shot = 0; shot < 5; ++shot) {
        gun().play();
        frames(3);  // 3 frames: 2 or 3 fixed steps, so every bullet is somewhere else
    }
    ASSERT_EQ(gun().particle_count(), 3);
    const auto live = gun().particles();
    EXPECT_GT(live[0].position.x, live[1].position.x) << "oldest first";
    EXPECT_GT(live[1].position.x, live[2].position.x);
    EXPECT_LT(live[0].age, 0.2f) << "the two oldest of five (a quarter second old) gave way";
}

TEST_F(BulletsTest, HandlerThatHidesTheGunDropsTheRestOfTheStepsHits) {
    load(box("Wall", 3, 0));
    hits().hide_on_hit = true;
    gun().play();
    gun().play();  // two bullets side by side: both hit in the same step
    seconds(0.5);
    EXPECT_THAT(hits().hits, ElementsAre("Wall"));
    EXPECT_EQ(gun().particle_count(), 0);
    pt::testing::object_at("Gun").set_active(true);
    gun().play();  // shown again it fires as before
    seconds(0.5);
    EXPECT_THAT(hits().hits, ElementsAre("Wall", "Wall"));
}

TEST_F(BulletsTest, SegmentQueryAnswersEachSegmentAndHitsNothingForEmptyOnes) {
    load(box("Near", 3, 0) + "," + box("Far", 8, 0) + "," + box("Other", 5, 2));
    const physics::Segment segments[] = {
        {{0, 0, 0}, {10, 0, 0}},  // Near first
        {{4, 0, 0}, {10, 0, 0}},  // past Near, through Other's layer: Far
        {{0, 0, 0}, {2, 0, 0}},   // short of everything
        {{1, 0, 0}, {1, 0, 0}},   // no length
        {{0, 0, 0}, {std::nanf(""), 0, 0}},
    };
    physics::SegmentHit answers[5];
    EXPECT_EQ(physics::cast_segments(segments, answers, physics::layer_mask({0})), 2u);
    ASSERT_NE(answers[0].collider, nullptr);
    EXPECT_EQ(answers[0].collider->game_object().name(), "Near");
    EXPECT_NEAR(answers[0].point.x, 2.5f, 1e-4);
    EXPECT_NEAR(answers[0].fraction, 0.25f, 1e-4);
    EXPECT_NEAR(answers[0].normal.x, -1, 1e-4);
    ASSERT_NE(answers[1].collider, nullptr);
    EXPECT_EQ(answers[1].collider->game_object().name(), "Far");
    for (int i = 2; i < 5; ++i) EXPECT_EQ(answers[i].collider, nullptr) << i;
}

}  // namespace
