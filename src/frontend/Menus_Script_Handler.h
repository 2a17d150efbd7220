// The quest flow's menu scene (scene 0 of its build list): it adds a day or night environment
// behind the menu, covers the menu for its first 4 s, starts the menu music and, once a dog
// is chosen, opens the quest gameplay behind the loading screen 2.5 s later.
//
// Both waits are in game time; the menu sets the time scale to 1 when it is created and
// activated, so a pause left over from the gameplay scene cannot stretch them. The cover and
// the loader share one loading screen: a dog chosen within the first 4 s has its loading
// screen hidden when the cover ends, while the loader still waits out its 2.5 s.
#pragma once

#include "platform/assets.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/routine.h"

class Menus_Script_Handler : public pt::Behaviour {
  public:
    pt::Ref<pt::GameObject> Dog_Selection_Panel;
    // Shows the dogs; enabled while the dog panel is in use.
    pt::Ref<pt::Camera> Dog_Selection_Camera;
    pt::Ref<pt::GameObject> loadingScreenObject;
    // The environment drawn: 0 day, 1 night.
    int RandomEnv = 0;
    const pt::Material* _DaySky = nullptr;
    const pt::Material* _NightSky = nullptr;
    // Degrees per second of game time the sky turns.
    float rotatespeed = 0.4f;

    void awake() override;
    void on_enable() override;
    void start() override;
    void fixed_update() override;

    // The chosen dog's button: leaves for the quest gameplay through the loading screen.
    void Select_Dog();

    static void reflect(pt::TypeBuilder<Menus_Script_Handler>& t);

  private:
    pt::Routine delay_Sceneload();
    pt::Routine loadScreenDisplay();
};
