// Switches the emission of one material (night lights, a glowing moon) on for night and off for
// day, when its object is created. In the scene named "Gameplay" it follows the gameplay HUD's
// environment (1 night: on, 0 day: off, any other value: left as it is); in any other scene the
// emission is off. A later change of the environment reaches it only when its object is created
// again.
#pragma once

#include "platform/object.h"
#include "platform/render.h"

class NightEmission : public pt::Behaviour {
  public:
    const pt::Material* material = nullptr;

    void awake() override;

    static void reflect(pt::TypeBuilder<NightEmission>& t) {
        t.field("material", &NightEmission::material);
    }
};
