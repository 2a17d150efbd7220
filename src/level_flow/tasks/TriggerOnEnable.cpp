#include "level_flow/tasks/TriggerOnEnable.h"

void TriggerOnEnable::reflect(pt::TypeBuilder<TriggerOnEnable>& t) {
    t.field("isWork", &TriggerOnEnable::isWork)
        .field("delay", &TriggerOnEnable::delay)
        .field("playOnStart", &TriggerOnEnable::playOnStart)
        .op("DelayTrigger", &TriggerOnEnable::DelayTrigger);
}

// The first frame comes once in a behaviour's life, which is what keeps this to one firing.
void TriggerOnEnable::start() {
    if (isWork) invoke("DelayTrigger", delay);
}

void TriggerOnEnable::DelayTrigger() {
    playOnStart.invoke();
}
