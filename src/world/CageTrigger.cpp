/*
 * Asks the live Cage to open this trigger's panel when an object tagged Player enters.
 */
#include "world/CageTrigger.h"

#include "platform/fault.h"
#include "world/Cage.h"

PT_COMPONENT(CageTrigger)

void CageTrigger::reflect(pt::TypeBuilder<CageTrigger>& t) {
    t.field("cageNo", &CageTrigger::cageNo);
}

void CageTrigger::on_trigger_enter(pt::Collider& other) {
    if (!other.game_object().compare_tag("Player")) return;
    Cage* chooser = Cage::instance.get();
    // Other objects have already been turned away, so only the player's entry can raise this
    // fault.
    if (!chooser) pt::scene_fault("no Cage is live to offer cage " + std::to_string(cageNo));
    chooser->OpenCagePanel(cageNo);
}
