/*
 * Schedules its object's removal once, in start, with the delay set by then.
 */
#include "level_flow/world/SeldDestroy.h"

void SeldDestroy::start() {
    pt::destroy(game_object(), delay);
}

void SeldDestroy::reflect(pt::TypeBuilder<SeldDestroy>& t) {
    t.field("delay", &SeldDestroy::delay);
}
