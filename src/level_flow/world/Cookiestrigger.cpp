/*
 * Takes in items that enter a drop point and passes each one to the live CookiesCounter. The tag
 * picks one of two paths, which share the sound, the count and the hiding of the buttons but
 * differ in how the item is let go and in who is told afterwards.
 */
#include "level_flow/world/Cookiestrigger.h"

#include "level_flow/world/CookiesCounter.h"
#include "platform/audio.h"
#include "platform/fault.h"
#include "platform/log.h"
#include "platform/particles.h"

namespace {

// Looked up afresh for each delivery, so a counter that registers later is the one used.
CookiesCounter& Counter() {
    CookiesCounter* counter = CookiesCounter::instance.get();
    if (!counter)
        pt::scene_fault(
            "an item was delivered, but no CookiesCounter is counting: one beside the drop point "
            "(in its task or outside the level's tasks) counts the deliveries");
    return *counter;
}

}  // namespace

void Cookiestrigger::reflect(pt::TypeBuilder<Cookiestrigger>& t) {
    t.field("pickButton", &Cookiestrigger::pickButton)
        .field("dropButton", &Cookiestrigger::dropButton)
        .field("btn", &Cookiestrigger::btn)
        .field("eventTrigger", &Cookiestrigger::eventTrigger)
        .field("tagg", &Cookiestrigger::tagg);
}

void Cookiestrigger::on_trigger_enter(pt::Collider& other) {
    pt::GameObject& item = other.game_object();
    // Tested first, so an item tagged "Keys" takes this path even if tagg holds the same word.
    if (item.compare_tag("Keys")) {
        PlaySound();
        item.set_active(false);
        Counter().CountCookies();
        // Only a dog that is holding something is asked to let go.
        if (pt::GameObject* drop = dropButton.get(); drop && drop->active_in_hierarchy())
            btn->toggle();
        // Must follow the check above: with the drop button already hidden, the pick-up would
        // never be toggled.
        HideButtons();
        return;
    }
    // An empty tagg names no second kind (an untagged item is not one).
    if (tagg.empty() || !item.compare_tag(tagg)) return;
    pt::log::info("box1");
    other.set_enabled(false);
    PlaySound();
    item.set_active(false);
    Counter().CountCookies();
    HideButtons();
    // Comes after the count, so whatever is hooked here sees this item already included.
    eventTrigger.invoke();
}

void Cookiestrigger::PlaySound() {
    // The drop point bursts with the sound where it has an effect of its own.
    if (auto* burst = game_object().get_component_in_children<pt::ParticleSystem>()) burst->play();
    if (auto* sound = get_component<pt::AudioSource>())
        sound->play();
    else
        pt::log::error(game_object().scene_name() + ": object \"" + game_object().path() +
                       "\", component Cookiestrigger: no AudioSource for the delivery sound");
}

// Either button may be left empty.
void Cookiestrigger::HideButtons() {
    if (pt::GameObject* pick = pickButton.get()) pick->set_active(false);
    if (pt::GameObject* drop = dropButton.get()) drop->set_active(false);
}
