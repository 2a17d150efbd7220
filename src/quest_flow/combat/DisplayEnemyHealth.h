// The health display of a hunted animal, on a trigger volume that is a child of the animal's
// root (which carries its AnimalType). While the dog is inside, the HUD's enemy health panel
// shows the animal's icon and mirrors the animal's own health bar. When that bar is empty the
// animal dies, once: the kill goes to the quest in progress (none between quests: it counts for
// nothing), its body is switched off, a reward appears a second later (the small one for a
// small animal, else one of the two large ones) and the animal is removed after two.
#pragma once

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/ui.h"

class DisplayEnemyHealth : public pt::Behaviour {
  public:
    // The animal's own health bar (0 to 1), kept up to date by its stat list.
    pt::Ref<pt::Image> Enemy_Health;
    // Removed 2 s after death: the animal.
    pt::Ref<pt::GameObject> Enemy;
    // The animal's body; its skinned mesh renderer is switched off at death.
    pt::Ref<pt::GameObject> EnemyMesh;
    // Small animals leave reward 2, others reward 0 or 1.
    bool isSmallAnimal = false;
    // The world height the reward is put at (where the ground of the hunting grounds lies).
    float RewardHeight = 13;

    void on_trigger_enter(pt::Collider& other) override;
    void on_trigger_stay(pt::Collider& other) override;
    void on_trigger_exit(pt::Collider& other) override;

    // The reward step, a second after the death.
    void givehealth();
    bool Dead() const { return dead; }

    static void reflect(pt::TypeBuilder<DisplayEnemyHealth>& t);

  private:
    void DeathStep();

    bool dead = false;
};
