// Food in the quest gameplay scene. Whatever enters its trigger volume registers it as the
// HUD's food (Dummy). Meat offers the eat button, which eats it after a 3 s fill; other food
// simply vanishes 3 s after it was touched. Leaving the volume takes the button away again;
// the food stays registered.
#pragma once

#include "platform/object.h"
#include "platform/physics.h"

class FoodPickupTrigger : public pt::Behaviour {
  public:
    // Meat is eaten through the eat button; other food vanishes on its own.
    bool animalMeat = false;

    void on_trigger_enter(pt::Collider& other) override;
    void on_trigger_exit(pt::Collider& other) override;

    // Registers this food as the HUD's Dummy.
    void GetObj();
    void DestroyMeat();

    static void reflect(pt::TypeBuilder<FoodPickupTrigger>& t);
};
