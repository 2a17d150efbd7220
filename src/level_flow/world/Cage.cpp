/*
 * Offers a cage when asked and ends the level once one is chosen. OpenCagePanel turns on the panel
 * and one button; SelectCage turns off the panel alone, so the buttons keep their own active flags
 * until CloseAllbuttons clears them. The end of the level goes through a delayed call by name, and
 * both collider switches share one loop.
 */
#include "level_flow/world/Cage.h"

#include "level_flow/world/LevelCalls.h"
#include "platform/log.h"
#include "platform/physics.h"

void Cage::reflect(pt::TypeBuilder<Cage>& t) {
    t.field("cageList", &Cage::cageList)
        .field("cageButton", &Cage::cageButton)
        .field("cagePanel", &Cage::cagePanel)
        .field("blast", &Cage::blast)
        .field("parrotSound", &Cage::parrotSound)
        .op("OpenCagePanel", &Cage::OpenCagePanel)
        .op("CloseAllbuttons", &Cage::CloseAllbuttons)
        .op("SelectCage", &Cage::SelectCage)
        .op("DisableTrigger", &Cage::DisableTrigger)
        .op("EnableTrigger", &Cage::EnableTrigger)
        .op("levelComplete", &Cage::levelComplete);
}

void Cage::start() {
    instance = this;
}

// cageNo indexes cageButton directly and counts from 0: 2 offers the third button.
void Cage::OpenCagePanel(int cageNo) {
    // The button is looked up first: a cage number outside the list changes nothing.
    pt::GameObject& button = *cageButton[cageNo];
    cagePanel->set_active(true);
    button.set_active(true);
    parrotSound->play();
}

// Empty entries are skipped, so a list with gaps still hides the rest.
void Cage::CloseAllbuttons() {
    for (auto& button : cageButton)
        if (pt::GameObject* b = button.get()) b->set_active(false);
}

void Cage::SelectCage() {
    cagePanel->set_active(false);
    blast->set_active(true);
    // The string is the op name registered in reflect; rename both together.
    invoke("levelComplete", 0);
}

void Cage::DisableTrigger() {
    SetCagesTrigger(false);
}

void Cage::EnableTrigger() {
    SetCagesTrigger(true);
}

void Cage::SetCagesTrigger(bool trigger) {
    // Every cage that can be switched is, even when one of them is mis-built.
    for (int i = 0; i < cageList.size(); ++i) {
        // An empty entry gives a null cage, which also leaves collider null, so both cases reach
        // the one error message below.
        pt::GameObject* cage = cageList[i].get();
        pt::Collider* collider = cage ? cage->get_component<pt::Collider>() : nullptr;
        if (collider)
            collider->is_trigger = trigger;
        else
            pt::log::error(game_object().scene_name() + ": object \"" + game_object().path() +
                           "\", component Cage, field cageList[" + std::to_string(i) + "]: " +
                           (cage ? std::string(1, '"') + cage->path() + "\" has no collider"
                                 : std::string("empty")));
    }
}

void Cage::levelComplete() {
    CompleteLevel();
}
