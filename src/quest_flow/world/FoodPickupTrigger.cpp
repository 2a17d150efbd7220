/*
 * Handles contact with food: entry registers the object with the HUD, then either offers the eat
 * button or schedules removal, and exit hides the button.
 */
#include "quest_flow/world/FoodPickupTrigger.h"

#include "platform/log.h"
#include "quest_flow/hud/GamePlayUIHandler.h"

namespace {
constexpr float VanishAfter = 3.0f;
}

void FoodPickupTrigger::reflect(pt::TypeBuilder<FoodPickupTrigger>& t) {
    t.field("animalMeat", &FoodPickupTrigger::animalMeat)
        .op("GetObj", &FoodPickupTrigger::GetObj)
        .op("DestroyMeat", &FoodPickupTrigger::DestroyMeat);
}

void FoodPickupTrigger::on_trigger_enter(pt::Collider&) {
    pt::log::info("WorkingTrigger");
    GetObj();
    if (animalMeat) {
        QuestHud().eating_Btn->set_active(true);
        QuestHud().ZoneSit->set_active(false);
    } else {
        // The string has to match the operation name registered in reflect.
        invoke("DestroyMeat", VanishAfter);
    }
}

void FoodPickupTrigger::on_trigger_exit(pt::Collider&) {
    QuestHud().eating_Btn->set_active(false);
    QuestHud().ZoneSit->set_active(false);
}

void FoodPickupTrigger::GetObj() {
    QuestHud().Dummy = game_object();
}

void FoodPickupTrigger::DestroyMeat() {
    pt::destroy(game_object());
}
