/*
 * Turns the first matching arrival into a set of delayed calls. on_trigger_enter checks the tag,
 * starts the optional completion and fade, then disables the collider and schedules both hooks.
 * The delayed methods are scheduled by name, so the strings given to invoke must match the names
 * registered in reflect.
 */
#include "level_flow/tasks/Targets.h"

#include "level_flow/play/LevelManager.h"
#include "level_flow/world/LevelCalls.h"
#include "platform/log.h"

void Targets::reflect(pt::TypeBuilder<Targets>& t) {
    t.field("targetTag", &Targets::targetTag)
        .field("fadeScreen", &Targets::fadeScreen)
        .field("levelComplete", &Targets::levelComplete)
        .field("delay", &Targets::delay)
        .field("delay2", &Targets::delay2)
        .field("OntriggerEnter", &Targets::OntriggerEnter)
        .field("OntriggerEnter2", &Targets::OntriggerEnter2)
        .op("DelayOnTrigger", &Targets::DelayOnTrigger)
        .op("DelayOnTrigger2", &Targets::DelayOnTrigger2)
        .op("LevelCompleteDelay", &Targets::LevelCompleteDelay);
}

void Targets::start() {
    if (!get_component<pt::Collider>())
        pt::log::error(game_object().scene_name() + ": object \"" + game_object().path() +
                       "\", component Targets: the object has no collider, so nothing can "
                       "ever arrive");
}

void Targets::on_trigger_enter(pt::Collider& other) {
    if (!TagMatches(targetTag, other.game_object().tag())) return;

    if (levelComplete) invoke("LevelCompleteDelay", delay);
    if (fadeScreen) {
        // A missing manager costs the fade only; the relay still does the rest of its work.
        if (LevelManager* manager = LevelManager::instance.get())
            manager->FadeScreen();
        else
            pt::log::error(game_object().scene_name() + ": object \"" + game_object().path() +
                           "\", component Targets, field \"fadeScreen\": no LevelManager is "
                           "live to play the fade");
    }
    // The disabled collider is the only one-shot guard; enabling it again arms the relay again. It
    // may be null, since start only logs its absence.
    if (auto* own = get_component<pt::Collider>()) own->set_enabled(false);
    invoke("DelayOnTrigger", delay);
    // The delays are independent: with 3 and 1 the second hook runs before the first.
    invoke("DelayOnTrigger2", delay2);
}

void Targets::DelayOnTrigger() {
    OntriggerEnter.invoke();
}

void Targets::DelayOnTrigger2() {
    OntriggerEnter2.invoke();
}

void Targets::LevelCompleteDelay() {
    CompleteLevel();
}
