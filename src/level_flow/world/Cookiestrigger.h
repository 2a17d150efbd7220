// A drop point of a delivery task. An item entering it is delivered: the drop sound plays
// (the AudioSource on this object) with the drop point's burst (the first ParticleSystem on
// this object or a shown child, when it has one), the item disappears and the live
// CookiesCounter counts it. Two kinds of item are taken:
//   - objects tagged "Keys", usually carried in the dog's mouth: if the drop button is
//     shown, the dog's pick-up is toggled so it lets go;
//   - objects tagged `tagg` (pushed or thrown in): the item's collider is switched off and
//     eventTrigger is invoked after the count.
// Either way the pick and drop buttons are hidden. Anything else passes through.
#pragma once

#include <string>

#include "platform/event_hook.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/pickup.h"

class Cookiestrigger : public pt::Behaviour {
  public:
    pt::Ref<pt::GameObject> pickButton;
    pt::Ref<pt::GameObject> dropButton;
    // The dog's pick-up.
    pt::Ref<pt::PickUp> btn;
    // Invoked after an item of the second kind has been counted.
    pt::EventHook eventTrigger;
    // The tag of the second kind of item.
    std::string tagg;

    void on_trigger_enter(pt::Collider& other) override;

    static void reflect(pt::TypeBuilder<Cookiestrigger>& t);

  private:
    void PlaySound();
    void HideButtons();
};
