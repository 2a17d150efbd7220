/*
 * Schedules its object's removal when the dog touches it: 4 seconds for food, otherwise 3.
 */
#include "level_flow/world/Disable.h"

void Disable::on_trigger_enter(pt::Collider& other) {
    if (!other.game_object().compare_tag("Player")) return;
    pt::destroy(game_object(), isFood ? 4.0 : 3.0);
}

void Disable::reflect(pt::TypeBuilder<Disable>& t) {
    t.field("isFood", &Disable::isFood);
}
