/*
 * Turns the dog's entry into one cage's volume into an offer by the live Cage.
 */
#include "level_flow/world/CageTrigger.h"

#include "level_flow/world/Cage.h"
#include "platform/fault.h"

void CageTrigger::reflect(pt::TypeBuilder<CageTrigger>& t) {
    t.field("cageNo", &CageTrigger::cageNo);
}

void CageTrigger::on_trigger_enter(pt::Collider& other) {
    if (!other.game_object().compare_tag("Player")) return;
    Cage* chooser = Cage::instance.get();
    if (!chooser)
        pt::scene_fault(
            "the dog walked up to the cage, but no Cage chooser is live to offer it: one in the "
            "level, listing the cages in \"cageList\", offers them");
    // Reached only with a live chooser: the dereference relies on scene_fault not returning.
    chooser->OpenCagePanel(cageNo);
}
