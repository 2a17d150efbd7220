/*
 * Destroys its object, with no delay given, when the "Player" enters it.
 */
#include "level_flow/world/diableOnCliision.h"

void diableOnCliision::on_trigger_enter(pt::Collider& other) {
    if (other.game_object().compare_tag("Player")) pt::destroy(game_object());
}
