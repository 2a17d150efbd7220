// A ranged enemy's gun: bursts of shots at the dog with a reload pause between them.
//
// Each shot plays the muzzle flash (the bullet system) turned toward the dog and the shot
// sound at a random pitch. Within a burst shots come FireRate a second; after the burst's last
// (its length drawn at start: 4 or 5) the gun waits one reload clip's length, and the animator's
// "Reload" rises half a second (real time) into that pause. A dead dog is not shot at.
#pragma once

#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/particles.h"

class GunScript : public pt::Behaviour {
  public:
    // Turned toward the dog and played for every shot.
    pt::Ref<pt::ParticleSystem> MuzzleFlash;
    // Shots per second within a burst.
    float FireRate = 15;
    // Game time before which the gun does not fire.
    float NextTimeToFire = 0;
    const pt::AudioClip* FireSound = nullptr;
    // The enemy's own sound source, taken at start.
    pt::Ref<pt::AudioSource> GunPlay;
    // Its length is the pause after a burst; none, no pause.
    const pt::AnimationClip* reloadAnimationClip = nullptr;
    int fireCount = 0;
    // The burst's length, drawn at start.
    int continuousFireCount = 0;
    pt::Ref<pt::Animator> animator;
    // How far above the dog's feet the gun aims.
    float AimHeight = 1.5f;

    void start() override;
    // Fires one shot when the gun is ready and the dog is alive.
    void Shoot();

    static void reflect(pt::TypeBuilder<GunScript>& t);

  private:
    void DrawBurst();
    void SetReload(bool value);
};
