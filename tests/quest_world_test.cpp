// The shipped quest world as a player meets it: every animal that a quest asks for can be
// walked to from where the dog starts, a wolf that catches up with the dog bites it wherever the
// dog stands, and the street lamps and windows glow by night in the gameplay and nowhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log_tap.h"
#include "engine/scene_manager.h"
#include "engine/template_store.h"
#include "engine/window/scene_view.h"
#include "platform/animal_stats.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/hud_marker.h"
#include "platform/joystick.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "quest_flow/combat/Patrol.h"
#include "quest_flow/hud/GamePlayUIHandler.h"
#include "quest_flow/quests/AnimalType.h"
#include "quest_flow/quests/Quest.h"
#include "quest_flow/quests/QuestManager.h"
#include "test_support.h"

namespace {

using namespace pt;

// The quest flow on the shipped content, with a store of its own.
class QuestWorldTest : public ::testing::Test {
  protected:
    QuestWorldTest() : store_(engine_) {
        GamePlayUIHandler::GPH.reset();
        QuestManager::instance.reset();
        EXPECT_TRUE(engine_.scenes().use_flow("quest"));
    }
    ~QuestWorldTest() override {
        GamePlayUIHandler::GPH.reset();
        QuestManager::instance.reset();
    }
    void TearDown() override {
        for (const std::string& line : errors_.lines) ADD_FAILURE() << "error line: " << line;
    }

    // The gameplay as the menu's loader opens it, for a returning player: the quests start at
    // once and the surface has baked.
    void Play(int seed = 1) {
        random::seed(seed);
        prefs::set_int("FirstAttempt", 1);
        engine_.scenes().load(1, LoadMode::single);
        engine_.run_frames(3);
        ASSERT_TRUE(GamePlayUIHandler::GPH);
    }

    GameObject& Template(const std::string& name) {
        GameObject* t = engine_.world().find_object(engine_.scenes().templates().find(name));
        if (!t) throw std::runtime_error("no template " + name);
        return *t;
    }

    engine::ErrorTap errors_;
    engine::Engine engine_;
    pt::testing::StoreScope store_;
};

// The kinds of the animals in a tree.
void Kinds(GameObject& root, std::map<Animals, int>& out) {
    if (auto* type = root.get_component<AnimalType>()) ++out[type->Animtype];
    for (int i = 0; i < root.transform().child_count(); ++i)
        Kinds(root.transform().child(i).game_object(), out);
}

// The places an animal of a tree can be found: where it stands, and every point of its route.
void AnimalPlaces(GameObject& root, const std::string& where,
                  std::vector<std::pair<std::string, Vec3>>& out) {
    if (root.get_component<AnimalType>())
        out.push_back({where + root.path(), root.transform().position()});
    if (root.name().rfind('P', 0) == 0 && root.transform().parent() &&
        root.transform().parent()->game_object().name() == "Route")
        out.push_back({where + root.path(), root.transform().position()});
    for (int i = 0; i < root.transform().child_count(); ++i)
        AnimalPlaces(root.transform().child(i).game_object(), where, out);
}

TEST_F(QuestWorldTest, TheDogCanWalkToEveryAnimalOfEveryQuest) {
    Play();
    // A walker of the enemies' size, standing where the dog starts.
    GameObject& dog = pt::testing::object_at("Dog");
    GameObject& walker = create_object("Walker");
    walker.transform().set_position(dog.transform().position());
    auto* agent = walker.add_component<NavMeshAgent>();
    agent->radius = 0.5f;
    agent->height = 1.2f;
    engine_.run_frames(1);
    ASSERT_TRUE(agent->is_on_navmesh());

    std::vector<std::pair<std::string, Vec3>> places;
    AnimalPlaces(pt::testing::object_at("Animals"), "", places);
    const std::size_t residents = places.size();
    QuestManager& manager = pt::testing::component_at<QuestManager>("QuestManager");
    ASSERT_GE(manager.quests.size(), 6);
    // Over one round of the cycle the quests bring at least as many animals of each kind as
    // they ask for, so the hunt never runs dry.
    std::map<Animals, int> asked, brought;
    for (int q = 0; q < manager.quests.size(); ++q) {
        Quest& quest = *manager.quests[q];
        AnimalPlaces(quest.game_object(), "template ", places);
        Kinds(quest.game_object(), brought);
        for (const QuestTarget& t : quest.questTargets) asked[t.animalType] += t.targetCount;
    }
    for (const auto& [kind, n] : asked)
        EXPECT_GE(brought[kind], n) << "animals of kind " << static_cast<int>(kind);
    EXPECT_GE(asked.size(), 5u) << "the quests hunt at least five kinds of animal";
    // Where a dog may fall or wander: the river is shallow and its bed no island of its own.
    for (float x : {-60.0f, 0.0f, 25.0f, 70.0f})
        places.push_back({"the river's bed at x " + std::to_string(x), {x, -0.6f, 44}});
    // The tops of the three hills beyond the river: their slopes are walked all the way up.
    for (Vec3 top : {Vec3(-50, 3.8f, 76), Vec3(40, 3.5f, 78), Vec3(-5, 2.1f, 84)})
        places.push_back({"the hilltop at x " + std::to_string(top.x), top});
    EXPECT_GT(places.size(), residents);

    NavMeshPath path;
    for (const auto& [what, at] : places) {
        agent->calculate_path(at, path);
        EXPECT_EQ(path.status(), NavPathStatus::complete) << what << " is out of the dog's way";
    }
}

// Where the dog stands on the land at (x, z): on whatever solid is under that point.
Vec3 OnTheGround(float x, float z) {
    physics::RaycastHit hit;
    const std::uint32_t land = ~(1u << pt::testing::object_at("Dog").layer());
    if (!physics::raycast({x, 30, z}, {0, -1, 0}, 60, hit, land))
        throw std::runtime_error("no ground under " + std::to_string(x) + ", " + std::to_string(z));
    return hit.point;
}

TEST_F(QuestWorldTest, AWolfThatCatchesUpBitesTheDogAlsoWhereItStandsAgainstWallsTreesAndFences) {
    // The dog can stand closer to a wall, a trunk or a fence than the walkable ground reaches:
    // a wolf that stopped where the ground ends, short of the dog, would stand beside it for
    // good without biting. Each place: where the dog stands, and the side the wolf comes from.
    struct Place {
        const char* what;
        Vec2 dog;
        Vec2 from;
    };
    const Place places[] = {
        {"in the open meadow", {6, -12}, {0, 1}},
        {"with its back to a house's front wall", {-28, -49.55f}, {0, 1}},
        {"against a tree's trunk", {-24, -17.4f}, {0, 1}},
        {"against the wheat field's fence", {48, -29.5f}, {0, -1}},
        {"against a boulder", {-18, 4.95f}, {0, 1}},
    };
    Play();
    // Nothing else comes for the dog meanwhile.
    for (const char* group : {"Fox1", "Fox2", "Racoon1", "Racoon2", "Boar1", "Boar2"})
        pt::testing::object_at(std::string("Animals/") + group).set_active(false);
    GameObject& dog = pt::testing::object_at("Dog");
    Patrol& wolf = pt::testing::component_at<Patrol>("Animals/Wolf3/Wolf");
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        dog.transform().set_position(OnTheGround(p.dog.x, p.dog.y) + Vec3(0, 0.02f, 0));
        engine_.run_frames(10);
        const Vec3 stands = dog.transform().position();
        const Vec2 start = p.dog + p.from * 5.0f;
        wolf.transform().set_position(OnTheGround(start.x, start.y));
        wolf.AIState = Patrol::State::Chase;
        int frames = 0;
        while (wolf.AIState != Patrol::State::Attack && frames < 4 * 60) {
            engine_.run_frames(1);
            ++frames;
        }
        EXPECT_EQ(wolf.AIState, Patrol::State::Attack)
            << "the wolf stands " << glm::distance(wolf.transform().position(), stands)
            << " from the dog after " << frames << " frames, its attack range is "
            << wolf.AttackRange;
        EXPECT_LT(glm::distance(wolf.transform().position(), dog.transform().position()),
                  wolf.AttackRange);
        EXPECT_LT(glm::distance(stands, dog.transform().position()), 0.05f) << "the dog stayed";
    }
}

// The glow of the lamps and the windows, which the environments switch when they come.
bool Glowing() {
    const bool lamps = find_asset<Material>("LampGlow")->keyword_enabled("_EMISSION");
    const bool windows = find_asset<Material>("WindowGlow")->keyword_enabled("_EMISSION");
    EXPECT_EQ(lamps, windows);
    return lamps;
}

// A killed enemy of the shipped templates falls onto its side first; when it lies still its
// fall calls the death presentation: its cry, a puff where it lay, its body hidden and its group
// (with its route) gone two seconds later.
TEST_F(QuestWorldTest, AKilledWolfFallsThenCriesAndIsGoneWithItsRoute) {
    Play();
    GameObject& wolf = *find_object("Animals/Wolf1/Wolf");
    Patrol& patrol = *wolf.get_component<Patrol>();
    auto puffs = [&] {
        int n = 0;
        for (const auto& scene : engine_.world().scenes())
            if (scene->live)
                for (const GameObject* o : scene->roots) n += o->name() == "DeathPuff";
        return n;
    };
    patrol.OnHit(wolf.transform().position(), 100);
    ASSERT_TRUE(patrol.isDead);
    engine_.run_seconds(0.4);
    EXPECT_TRUE(patrol.enabled()) << "still falling";
    EXPECT_TRUE(find_object("Animals/Wolf1/Wolf/Body")->active_self());
    engine_.run_seconds(0.8);
    EXPECT_FALSE(patrol.enabled()) << "the presentation ran";
    EXPECT_FALSE(find_object("Animals/Wolf1/Wolf/Body")->active_self());
    EXPECT_TRUE(wolf.get_component<AudioSource>()->is_playing()) << "its cry";
    EXPECT_EQ(puffs(), 1);
    engine_.run_seconds(2.2);
    EXPECT_EQ(find_object("Animals/Wolf1"), nullptr);
    EXPECT_EQ(puffs(), 0);
}

TEST_F(QuestWorldTest, LampsAndWindowsGlowByNightInTheGameplayOnly) {
    bool seen[2] = {false, false};
    for (int seed = 1; seed < 12 && !(seen[0] && seen[1]); ++seed) {
        Play(seed);
        const int night = GamePlayUIHandler::GPH->RandomEnv;
        SCOPED_TRACE(night ? "a night" : "a day");
        if (seen[night]) continue;
        seen[night] = true;
        EXPECT_EQ(Glowing(), night == 1);

        // A completed quest swaps day and night five seconds later; the glow follows.
        QuestManager::instance->OnQuestCompleted();
        engine_.run_frames(5 * 60 + 10);
        ASSERT_EQ(GamePlayUIHandler::GPH->RandomEnv, 1 - night);
        EXPECT_EQ(Glowing(), night == 0);

        // The menu adds an environment too, but nothing glows behind it.
        engine_.scenes().load(0, LoadMode::single);
        engine_.run_frames(2);
        EXPECT_FALSE(Glowing());
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

// Where the dog stands after running north for a while from a place in the land.
Vec3 RunNorth(engine::Engine& engine, Vec3 from, double seconds) {
    GameObject& dog = pt::testing::object_at("Dog");
    dog.transform().set_position(from);
    dog.transform().set_rotation(Quat(1, 0, 0, 0));
    auto& stick = pt::testing::component_at<Joystick>("Canvas/Controls/Joystick");
    stick.set_input({0, 1});
    engine.run_frames(static_cast<int>(seconds * 60));
    stick.release();
    return dog.transform().position();
}

TEST_F(QuestWorldTest, TheDogRunsOverBridgesUpHillsAndThroughTheRiver) {
    Play();
    engine_.run_frames(1);

    // Over the footbridge and on into the meadow beyond the river.
    Vec3 at = RunNorth(engine_, {-20, 0, 30}, 4);
    EXPECT_GT(at.z, 52);
    EXPECT_NEAR(at.y, 0, 0.05);

    // Up the north-west hill: the dog stands on its slope, not inside it.
    at = RunNorth(engine_, {-50, 0, 50}, 4);
    EXPECT_GT(at.z, 70);
    EXPECT_GT(at.y, 3);

    // Down the bank into the shallow river, along its bed and up the far bank: no trap.
    at = RunNorth(engine_, {0, 0, 38}, 0.75);
    EXPECT_NEAR(at.y, -0.6, 0.05) << "in the river at z " << at.z;
    at = RunNorth(engine_, at, 1.5);
    EXPECT_GT(at.z, 50);
    EXPECT_NEAR(at.y, 0, 0.05);
}

// Every live animal of the loaded scenes, each with its marker.
struct Marked {
    GameObject* animal;
    HudMarker* marker;
};
void MarkedAnimals(GameObject& root, std::vector<Marked>& out) {
    if (root.get_component<AnimalType>()) {
        if (auto* m = root.get_component_in_children<HudMarker>(true)) out.push_back({&root, m});
        return;
    }
    for (int i = 0; i < root.transform().child_count(); ++i)
        MarkedAnimals(root.transform().child(i).game_object(), out);
}
std::vector<Marked> MarkedAnimals() {
    std::vector<Marked> out;
    for (const auto& scene : engine::Engine::current().world().scenes())
        if (scene->live)
            for (GameObject* root : scene->roots) MarkedAnimals(*root, out);
    return out;
}

TEST_F(QuestWorldTest, TheQuestsShadeLeavesTheJoystickAndTheButtonsWorking) {
    Play();
    // The quest's fade shows 1.5 s into the quest, for 3.5 s.
    engine_.run_frames(2 * 60);
    GameObject& fade = *GamePlayUIHandler::GPH->Fadein_out;
    ASSERT_TRUE(fade.active_in_hierarchy());
    engine::UiFrame ui;
    engine::layout_as_drawn(engine_.world(), engine_.screen(), ui);
    EXPECT_TRUE(ui.can_steer(
        Ref<Joystick>(pt::testing::component_at<Joystick>("Canvas/Controls/Joystick"))));
    EXPECT_TRUE(
        ui.can_press(Ref<Button>(pt::testing::component_at<Button>("Canvas/Controls/Pause"))));
}

TEST_F(QuestWorldTest, TheNearestLivingAnimalOfEachKindStillAskedForWearsItsMarker) {
    Play();
    engine_.run_frames(30);
    const Vec3 dog = QuestManager::instance->player->transform().position();
    std::vector<const GameObject*> killed;
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        const Quest* quest = QuestManager::instance->currentQuest.get();
        ASSERT_NE(quest, nullptr);
        std::map<Animals, const Marked*> nearest;
        std::map<Animals, float> best;
        const std::vector<Marked> all = MarkedAnimals();
        for (const Marked& m : all) {
            const AnimalType& type = *m.animal->get_component<AnimalType>();
            const auto want = quest->targets.find(type.Animtype);
            const bool dead = std::find(killed.begin(), killed.end(), m.animal) != killed.end();
            if (want == quest->targets.end() || want->second <= 0 || dead ||
                !m.animal->active_in_hierarchy())
                continue;
            const Vec3 d = m.animal->transform().position() - dog;
            const float far = std::hypot(d.x, d.z);
            if (!best.count(type.Animtype) || far < best[type.Animtype]) {
                best[type.Animtype] = far;
                nearest[type.Animtype] = &m;
            }
        }
        ASSERT_FALSE(nearest.empty());
        int shown = 0;
        for (const Marked& m : all) {
            const Animals kind = m.animal->get_component<AnimalType>()->Animtype;
            const bool chosen = nearest.count(kind) && nearest[kind]->animal == m.animal;
            EXPECT_EQ(m.marker->enabled(), chosen) << m.animal->path();
            shown += m.marker->enabled();
        }
        EXPECT_EQ(shown, static_cast<int>(nearest.size()));
    };
    check("as the quest starts");
    // The marked ones die, a hunted animal of its wounds, an enemy of a hit: the next nearest
    // of each kind takes its marker.
    for (const Marked& m : MarkedAnimals()) {
        if (!m.marker->enabled()) continue;
        if (auto* stats = m.animal->get_component<AnimalStats>())
            stats->damage(1e6f);
        else if (auto* patrol = m.animal->get_component<Patrol>())
            patrol->OnHit(m.animal->transform().position(), 1000000);
        killed.push_back(m.animal);
    }
    ASSERT_FALSE(killed.empty());
    engine_.run_frames(30);
    check("after the nearest died");
    // Between quests no animal wears one.
    QuestManager::instance->OnQuestCompleted();
    engine_.run_frames(30);
    for (const Marked& m : MarkedAnimals()) EXPECT_FALSE(m.marker->enabled()) << m.animal->path();
}

}  // namespace
