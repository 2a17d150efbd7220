// The bite volume of an enemy: while the dog's attack volume is inside it, it drains the HUD's
// ranged-enemy bar at half a bar a second of game time (a full bar lasts 2 s of contact), and
// when the bar is empty it deals the enemy a hit.
//
// The bar is one HUD element shared by every such enemy: a dog that leaves half way finds it
// at half when it comes back. After a kill the bar stays empty until the dog meets the next
// enemy's volume; then it is full again, so that enemy takes its own 2 s of biting. A hit that
// leaves the enemy alive (one with more than 100 health) refills the bar for the next hit;
// the killing hit switches the volume off for good.
#pragma once

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "quest_flow/combat/Patrol.h"

class shooter_Health : public pt::Behaviour {
  public:
    // The enemy this volume belongs to.
    pt::Ref<Patrol> Shooter;

    void on_trigger_enter(pt::Collider& other) override;
    void on_trigger_stay(pt::Collider& other) override;
    void on_trigger_exit(pt::Collider& other) override;

    static void reflect(pt::TypeBuilder<shooter_Health>& t);
};

// The shared ranged-enemy bar: the image on the first child of the HUD's Shooter_Health panel.
pt::Image& ShooterBar();
