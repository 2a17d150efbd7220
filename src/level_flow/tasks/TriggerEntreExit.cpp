/*
 * Passes a volume's enter and exit events to two hooks, each behind its own switch and the shared
 * tag test.
 */
#include "level_flow/tasks/TriggerEntreExit.h"

void TriggerEntreExit::reflect(pt::TypeBuilder<TriggerEntreExit>& t) {
    t.field("targetTag", &TriggerEntreExit::targetTag)
        .field("isEntrework", &TriggerEntreExit::isEntrework)
        .field("isExitwork", &TriggerEntreExit::isExitwork)
        .field("onTriggerEntre", &TriggerEntreExit::onTriggerEntre)
        .field("onTriggerExit", &TriggerEntreExit::onTriggerExit);
}

void TriggerEntreExit::on_trigger_enter(pt::Collider& other) {
    if (isEntrework && TagMatches(targetTag, other.game_object().tag())) onTriggerEntre.invoke();
}

void TriggerEntreExit::on_trigger_exit(pt::Collider& other) {
    // The switch is read as the object leaves, so clearing it while one is inside silences that
    // departure.
    if (isExitwork && TagMatches(targetTag, other.game_object().tag())) onTriggerExit.invoke();
}
