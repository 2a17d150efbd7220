// The bullets of a ranged enemy's gun: a particle system whose particles are the bullets, with
// an attack trigger on the same object. A bullet that strikes something (or the system's own
// solid collider touching something) leaves the impact effect on what it hit, moving with it,
// and deals the attack trigger's damage to the animal it belongs to, if any.
#pragma once

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/particles.h"
#include "platform/physics.h"

class OnParticleBulletCollision : public pt::Behaviour {
  public:
    // The impact effect; may stay empty.
    pt::Ref<pt::GameObject> hitImpact;

    void awake() override;
    void on_collision_enter(const pt::Collision& collision) override;
    // A bullet struck `hit`.
    void BulletHit(pt::GameObject& hit);

    static void reflect(pt::TypeBuilder<OnParticleBulletCollision>& t);
};
