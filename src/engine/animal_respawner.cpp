/*
 * Reloads the active scene some time after the player dies. Enabling checks that the player stands
 * in a loaded scene and subscribes to its death; disabling drops that subscription. A death starts
 * a timer of respawn_time, which ends in the reset: the player is destroyed, the scene loaded and
 * the listeners told. waiting_ spans the stretch from the death to the end of the reset.
 */
#include <algorithm>

#include "engine/engine.h"
#include "engine/instance_list.h"
#include "platform/animal_stats.h"
#include "platform/fault.h"
#include "platform/log.h"
#include "platform/respawner.h"
#include "platform/scene.h"

namespace pt {
namespace {

engine::InstanceList<Respawner>& respawners() {
    static engine::InstanceList<Respawner> list;
    return list;
}

// Whether the object is in a loaded scene (or the persistent set), not a template.
bool in_loaded_scene(GameObject& object) {
    // Scenes list their top objects, so a child such as Dog/Mouth is looked up by its root, Dog.
    GameObject* root = &object.transform().root().game_object();
    for (const auto& scene : engine::current_world().scenes())
        if (scene->live &&
            std::find(scene->roots.begin(), scene->roots.end(), root) != scene->roots.end())
            return true;
    return false;
}

constexpr const char* listener_key = "Respawner";

}  // namespace

Respawner* Respawner::instance() {
    return respawners().last();
}

void Respawner::awake() {
    respawners().add(*this);
}

void Respawner::on_enable() {
    GameObject& dog = *player;  // a respawner without its player is the scene's fault
    if (!in_loaded_scene(dog))
        scene_fault("field player: \"" + dog.path() +
                    "\" is a template; the respawner resets the scene around a player that is in "
                    "it");
    AnimalStats* stats = dog.get_component<AnimalStats>();
    if (!stats) scene_fault("field player: \"" + dog.path() + "\" has no AnimalStats to watch");
    stats->died.add(id(), listener_key, [this](AnimalStats&) { on_character_dead(); });
    // Kept apart from player so that on_disable unsubscribes from the object subscribed to here,
    // even if player points elsewhere by then.
    watched_ = dog;
}

void Respawner::on_disable() {
    if (GameObject* dog = watched_.get())
        if (auto* stats = dog->get_component<AnimalStats>()) stats->died.remove(id(), listener_key);
    watched_.reset();
}

void Respawner::on_character_dead() {
    log::info("Called OnCharacter dead");
    if (waiting_) return;  // once per death, however many reports arrive
    waiting_ = true;
    invoke(&Respawner::reset_scene, respawn_time);
}

void Respawner::reset_scene() {
    // The reset can also be called directly as an op; a timed call still pending would then load
    // the scene a second time.
    cancel_invoke("reset_scene");
    if (GameObject* dog = player.get()) destroy(*dog);
    scenes::load(scenes::active_name());
    scene_reset.raise(*this);
    on_reset.invoke();
    // Cleared last, so a death reported while the reset's listeners run starts no new timer.
    waiting_ = false;
}

void Respawner::reflect(TypeBuilder<Respawner>& t) {
    t.field("player", &Respawner::player)
        .field("respawn_time", &Respawner::respawn_time)
        .field("on_reset", &Respawner::on_reset)
        .op("on_character_dead", &Respawner::on_character_dead)
        .op("reset_scene", &Respawner::reset_scene);
}

}  // namespace pt
