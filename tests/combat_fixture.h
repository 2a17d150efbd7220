// The quest fixture's gameplay scene with what combat needs around it: the HUD's enemy and
// bite-bar panels and reward templates, the dog tagged and on its own layer at the origin, a
// 60 x 60 meadow with a navigation surface (and a raised island that cannot be walked to), and
// whatever enemies and animals a test adds. Builders below write those as scene objects.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/animal_stats.h"
#include "platform/animator.h"
#include "platform/attack_trigger.h"
#include "platform/mesh_renderers.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "quest_fixture.h"
#include "quest_flow/combat/DisplayEnemyHealth.h"
#include "quest_flow/combat/GunScript.h"
#include "quest_flow/combat/OnParticleBulletCollision.h"
#include "quest_flow/combat/Patrol.h"
#include "quest_flow/combat/shooter_Health.h"

using pt::testing::component_at;

namespace combat_fixture {

using nlohmann::json;

// An enemy at `x, z` in a group of its own; `patrol` and `gun` add or change fields.
inline json Enemy(const std::string& name, float x, float z, json patrol = json::object(),
                  const std::string& kind = "Wolf", bool ranged = false) {
    // Scene path of the Body object. It must agree with the "Enemies" root that PlayCombat adds
    // and with the child names below: for "Grey" the marker is found at
    // "Enemies/Grey/Body/Marker".
    const std::string path = "Enemies/" + name + "/Body";
    json fields = {{"StartChaseDistance", 12},
                   {"LoseDistance", 20},
                   {"AttackRange", 3},
                   {"map", path + "/Marker"},
                   {"EnemyMesh", path + "/Mesh"}};
    // update() overwrites key by key, so a `patrol` of {"AttackRange": 5} replaces the 3 and keeps
    // the distances 12 and 20.
    fields.update(patrol);
    // Set after the merge, so `ranged` wins over an enemytype given in `patrol`.
    if (ranged) fields["enemytype"] = "Range";
    // The trigger box is 1.6 high around y 0.9, so it spans 0.1 to 1.7 and stays clear of the
    // ground's top at 0.
    json components = {
        {{"type", "AnimalType"}, {"fields", {{"Animtype", kind}, {"AnimalIcon", "Icon"}}}},
        {{"type", "BoxCollider"},
         {"fields", {{"size", {2, 1.6, 2}}, {"center", {0, 0.9, 0}}, {"is_trigger", true}}}},
        {{"type", "NavMeshAgent"}, {"fields", {{"acceleration", 50}}}},
        {{"type", "Animator"}},
        {{"type", "AudioSource"}, {"fields", {{"play_on_awake", false}, {"clip", "Shot"}}}},
        {{"type", "Patrol"}, {"fields", fields}},
        {{"type", "shooter_Health"}, {"fields", {{"Shooter", path}}}}};
    // The inner double braces make each child an object. With one pair fewer, nlohmann would read
    // the two as a single object with the key "name" twice.
    json children = {{{"name", "Marker"}}, {{"name", "Mesh"}}};
    if (ranged) {
        // MuzzleFlash names the Muzzle child pushed just below, so the two additions belong
        // together.
        components.push_back({{"type", "GunScript"},
                              {"fields",
                               {{"MuzzleFlash", path + "/Muzzle"},
                                {"reloadAnimationClip", "Reload"},
                                {"FireSound", "Shot"},
                                {"AimHeight", 0.2}}}});
        // The collision mask 256 is 1 << 8, matching layer 8, which Patch gives the dog; the
        // enemies' own layer 9 would be 512.
        children.push_back({{"name", "Muzzle"},
                            {"position", {0, 0.8, 0.6}},
                            {"components",
                             {{{"type", "ParticleSystem"},
                               {"fields",
                                {{"play_on_awake", false},
                                 {"speed", 40},
                                 {"collision", true},
                                 {"collision_mask", 256}}}},
                              {{"type", "AttackTrigger"}, {"fields", {{"damage", 10}}}},
                              {{"type", "OnParticleBulletCollision"}}}}});
    }
    // The outer object carries only the name. Components and position sit on Body, so lookups have
    // to go one level further down than for Prey.
    return {{"name", name},
            {"children",
             {{{"name", "Body"},
               {"layer", 9},
               {"position", {x, 0, z}},
               {"components", components},
               {"children", children}}}}};
}

// A hunted animal with its health display; its stat list keeps its own bar.
inline json Prey(const std::string& name, float x, float z, bool small = false,
                 const std::string& kind = "Wolf") {
    // Here the components sit on the named object itself, without a Body. AnimalStats and the
    // zone's DisplayEnemyHealth are both given this path's Bar, so they refer to the same image.
    const std::string path = "Prey/" + name;
    return {{"name", name},
            {"layer", 9},
            {"position", {x, 0, z}},
            {"components",
             {{{"type", "AnimalType"}, {"fields", {{"Animtype", kind}, {"AnimalIcon", "Icon"}}}},
              {{"type", "AnimalStats"}, {"fields", {{"health_bar", path + "/Bar"}}}}}},
            {"children",
             {{{"name", "Bar"}, {"components", {{{"type", "Image"}}}}},
              {{"name", "Mesh"}, {"components", {{{"type", "SkinnedMeshRenderer"}}}}},
              {{"name", "Zone"},
               {"position", {0, 0, 0}},
               {"components",
                {{{"type", "BoxCollider"},
                  {"fields", {{"size", {4, 1.8, 4}}, {"center", {0, 1, 0}}, {"is_trigger", true}}}},
                 {{"type", "DisplayEnemyHealth"},
                  {"fields",
                   {{"Enemy_Health", path + "/Bar"},
                    {"Enemy", path},
                    {"EnemyMesh", path + "/Mesh"},
                    {"isSmallAnimal", small},
                    {"RewardHeight", 13}}}}}}}}}};
}

// Scene tests for combat. The constructor writes the shared clips and templates, PlayCombat then
// builds, patches and loads the scene, and the lookup helpers work on what it loaded, so a test
// calls PlayCombat before them.
class CombatTest : public quest_fixture::QuestTest {
  protected:
    CombatTest() {
        // "Reload" and "Shot" are the names Enemy puts in its gun and audio fields; rename them in
        // both places.
        write_content("assets/combat.json", R"({"animations": [{"name": "Reload", "length": 1.2}],
            "clips": [{"name": "Shot", "length": 0.1}]})");
        // Each template's root object bears the template's own name, which lets CopiesOf("Big0")
        // count the copies made of it. Patch lists the same three as rewards.
        for (const char* reward : {"Big0", "Big1", "Small"})
            write_content(std::string("templates/") + reward + ".json",
                          std::string(R"({"objects": [{"name": ")") + reward + R"("}]})");
        write_content("templates/Spark.json", R"({"objects": [{"name": "Spark", "components": [
            {"type": "ParticleSystem", "fields": {"duration": 0.4}}]}]})");
        write_content("templates/Fall.json", R"({"objects": [{"name": "Fall"}]})");
    }

    // Loads the scene with these enemies (under Enemies) and hunted animals (under Prey).
    GamePlayUIHandler& PlayCombat(const json& enemies, const json& prey = json::array(),
                                  int firstAttempt = 1,
                                  const std::vector<quest_fixture::QuestSpec>& quests = {
                                      {"Hunt", {{"Wolf", 3}, {"Fox", 1}}}}) {
        // Builds the inside of a JSON array: quests Hunt and Race give "template:Hunt",
        // "template:Race", and no quests give an empty array. Names go in unescaped, so they must
        // hold no quotes or backslashes.
        std::string list;
        for (const auto& q : quests) {
            write_content("templates/" + q.name + ".json", quest_fixture::TemplateJson(q));
            list += (list.empty() ? "\"template:" : ", \"template:") + q.name + "\"";
        }
        // Parsed back from text so that Patch and the lines below can edit the scene as a tree
        // before it is written out.
        json scene = json::parse(quest_fixture::GameplayJson("[" + list + "]"));
        Patch(scene);
        // `enemies` becomes the child list as it stands, so even a single enemy has to come inside
        // an array.
        scene["objects"].push_back({{"name", "Enemies"}, {"children", enemies}});
        scene["objects"].push_back({{"name", "Prey"}, {"children", prey}});
        // Stored before the load, so that anything reading it while the scene starts sees this
        // test's value.
        pt::prefs::set_int("FirstAttempt", firstAttempt);
        write_content("scenes/gameplay.json", scene.dump());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
        // A failed load is recorded and the function carries on.
        EXPECT_NE(engine_.scenes().load_file_now("scenes/gameplay.json", pt::LoadMode::single,
                                                 "Gameplay", 1),
                  nullptr);
        frames(2);  // first frames: the surface bakes, everyone has started
        return *GamePlayUIHandler::GPH;
    }

    // Edits the scene in place, finding objects by name; if one of these names is absent, its
    // changes are skipped without an error.
    static void Patch(json& scene) {
        for (json& o : scene["objects"]) {
            if (o["name"] == "Hud") {
                // Relies on the handler being the Hud's first component. The paths set here lead
                // to the bars created in the Ui branch, so both must change together.
                json& f = o["components"][0]["fields"];
                f["Shooter_Health"] = "Ui/ShooterHealth";
                f["EnemyHealthBar"] = "Ui/EnemyHealth/Bar";
                f["RewardOnDeath"] = {"template:Big0", "template:Big1", "template:Small"};
            } else if (o["name"] == "Dog") {
                o["tag"] = "Player";
                // Bit 8 of a layer mask, the one the muzzle's particles are set to collide with.
                o["layer"] = 8;
                o["position"] = {0, 0, 0};
            } else if (o["name"] == "Ui") {
                for (json& c : o["children"])
                    if (c["name"] == "EnemyHealth")
                        c["children"] = {{{"name", "Bar"}, {"components", {{{"type", "Image"}}}}},
                                         {{"name", "Icon"}, {"components", {{{"type", "Image"}}}}}};
                // Runs once, after the loop over the children has ended; pushing inside that loop
                // could invalidate its iterators.
                o["children"].push_back(
                    {{"name", "ShooterHealth"},
                     {"active", false},
                     {"children", {{{"name", "Bar"}, {"components", {{{"type", "Image"}}}}}}}});
            }
        }
        // New roots are added only after the loop above, since growing the array during it could
        // invalidate its iterators. The island's box spans y 4 to 5 and z -27 to -21, above the
        // meadow and within its edges at 30.
        json& objects = scene["objects"];
        objects.push_back(
            {{"name", "Nav"},
             {"components",
              {{{"type", "NavMeshSurface"},
                {"fields", {{"layers", 1}, {"cell_size", 0.5}, {"tile_size", 16}}}}}}});
        // A box 1 high centred at -0.5 puts the top at y 0, the height at which the dog, enemies
        // and prey are placed.
        objects.push_back(
            {{"name", "Ground"},
             {"position", {0, -0.5, 0}},
             {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {60, 1, 60}}}}}}}});
        // Out of every enemy's way: walkable on top, but not from the meadow.
        objects.push_back(
            {{"name", "Island"},
             {"position", {0, 4.5, -24}},
             {"components", {{{"type", "BoxCollider"}, {"fields", {{"size", {6, 1, 6}}}}}}}});
    }

    // Takes the bare name given to Enemy and adds the Body step, because Patrol is attached there.
    Patrol& EnemyAt(const std::string& name) {
        return component_at<Patrol>("Enemies/" + name + "/Body");
    }
    pt::GameObject& Dog() { return Find("Dog"); }
    // Writes the position directly, so the dog jumps there without walking the distance between.
    void PutDog(float x, float y, float z) { Dog().transform().set_position({x, y, z}); }
    // The dog's own bar; the enemy panel and each prey have a different object also called Bar.
    pt::Image& Bar() { return component_at<pt::Image>("Ui/ShooterHealth/Bar"); }
    // Root objects of that name in the loaded scenes (copies of a template share its name).
    int CopiesOf(const std::string& name) {
        // Looks at roots only, so an object nested under Enemies or Prey is not counted, and
        // scenes no longer live are passed over. The result is 0 when nothing matches.
        int n = 0;
        for (const auto& scene : engine_.world().scenes())
            if (scene->live)
                for (const pt::GameObject* o : scene->roots) n += o->name() == name ? 1 : 0;
        return n;
    }
};

}  // namespace combat_fixture
