// Particle effects: blasts, sparks, zone glows, muzzle flashes and particle bullets.
//
// A system plays for `duration` seconds of scaled game time (again and again when it loops).
// What it looks like is the window's business; the game starts, stops and clears it. Each
// play, and each new round of a looping system, emits one particle from the object's
// position along its forward axis at `speed`; a particle lives for `duration`. With
// `collision` on, particles are moved in fixed steps and a particle that meets a solid
// collider (on a layer of `collision_mask`) ends there and raises `particle_collision` with
// the object it hit, so particle bullets can hurt what they hit.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"

namespace pt {

class ParticleSystem : public Behaviour {
  public:
    // Seconds of scaled game time that one play lasts.
    float duration = 1.0f;
    bool loop = false;
    // Plays from the start whenever its object is activated (an effect object that is shown
    // plays at once).
    bool play_on_awake = true;
    // Units per second of the emitted particles.
    float speed = 0;
    bool collision = false;
    // Layers the particles collide with; -1 is every layer.
    int collision_mask = -1;

    // Raised, in the fixed step, with the object a particle hit.
    Event<GameObject&> particle_collision;

    // Plays from the start, emitting a particle.
    void play();
    // Ends the play; particles already out live on until their time is up.
    void stop();
    // Removes every live particle; whether the system plays is unchanged.
    void clear();
    bool is_playing() const { return playing_; }
    // Seconds into the current round of the play.
    float time() const { return time_; }
    int particle_count() const { return static_cast<int>(particles_.size()); }

    void on_enable() override;
    // A hidden effect stops and loses its particles.
    void on_disable() override;
    void fixed_update() override;
    static void reflect(TypeBuilder<ParticleSystem>& t);

  private:
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
    };
    void emit();

    bool playing_ = false;
    float time_ = 0;
    std::vector<Particle> particles_;
};

}  // namespace pt
