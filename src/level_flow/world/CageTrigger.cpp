#include "level_flow/world/CageTrigger.h"

#include "level_flow/world/Cage.h"

void CageTrigger::reflect(pt::TypeBuilder<CageTrigger>& t) {
    t.field("cageNo", &CageTrigger::cageNo);
}

void CageTrigger::on_trigger_enter(pt::Collider& other) {
    if (!other.game_object().compare_tag("Player")) return;
    pt::require(Cage::instance, "Cage.instance").OpenCagePanel(cageNo);
}
