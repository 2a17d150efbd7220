// Particle effects: blasts, sparks, zone glows, muzzle flashes and particle bullets.
//
// A system plays for `duration` seconds of scaled game time (again and again when it loops).
// The window draws each particle as a glowing disc of `size`, in a colour between `color` and
// `color_alt`, fading out over its life; the game starts, stops and clears it. Each play, and
// each new round of a looping system, emits `burst` particles (one unless the scene says more)
// from the object's position at `speed`: along its forward axis, or spread evenly over a cone
// of `spread` degrees round it (180: every way), a little faster or slower each, so a ring's
// burst, a raven's puff of feathers or a bite's spray needs no code. `gravity` pulls them down.
// A particle lives for `duration`. Calling play() again while particles are out emits another
// burst and leaves the others flying, so a gun plays its bullet system once per shot.
//
// The spread is the same for every play of a system (no random draw), so headless runs repeat
// and the game's random source is left to the game.
//
// Particles live in a fixed pool of `max_particles`, reserved when the system is created: a
// system never allocates while it plays. When the pool is full, the oldest particle gives way
// to the new one.
//
// With `collision` on, particles move in fixed steps. In each step the system casts every live
// particle's path for that step against the colliders on a layer of `collision_mask`, all in one
// batched query (physics::cast_segments); a particle that meets a solid collider ends there and
// the system raises `particle_collision` with the object hit and the point, so particle bullets
// can hurt what they hit. The reports of one step follow the order in which the particles were
// emitted, and are raised once every particle of the step has moved: a handler may play, clear
// or hide the system.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/event.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/physics.h"

namespace pt {

class ParticleSystem;

// What a particle that hit something reports. The pointers are valid during the call; keep a
// Ref to hold on to them.
struct ParticleCollision {
    GameObject* other = nullptr;  // the object whose collider was hit
    Collider* collider = nullptr;
    Vec3 point{0, 0, 0};               // where the particle met it
    Vec3 normal{0, 0, 0};              // the surface normal there, facing the particle
    Vec3 velocity{0, 0, 0};            // the particle's velocity when it hit
    ParticleSystem* system = nullptr;  // the system whose particle it was
};

class ParticleSystem : public Behaviour {
  public:
    // Seconds of scaled game time that one play lasts; also how long a particle lives.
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
    // How many particles may be out at once (at least 1). Read when the system is created.
    int max_particles = 32;
    // Particles emitted by each play (and each round of a loop); below 1 counts as 1.
    int burst = 1;
    // Degrees round the forward axis that a burst spreads over, from 0 (all along it) to 180.
    float spread = 0;
    // Units per second squared pulling the particles down (world -y); 0 lets them fly straight.
    float gravity = 0;
    // Half the width of a particle's disc, in world units.
    float size = 0.35f;
    // Each particle's colour lies between these two (the same colour twice: all alike).
    Color color{1, 0.9f, 0.6f, 1};
    Color color_alt{1, 0.9f, 0.6f, 1};

    // Raised in the fixed step, once for each particle that hit something.
    Event<const ParticleCollision&> particle_collision;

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

    struct Particle {
        Vec3 position{0, 0, 0};
        Vec3 velocity{0, 0, 0};
        float age = 0;   // seconds of game time since it was emitted
        float tint = 0;  // where its colour lies from `color` (0) to `color_alt` (1)
    };
    // A particle's colour before it fades.
    Color color_of(const Particle& p) const;
    // The live particles, oldest first: what the window draws.
    std::span<const Particle> particles() const { return particles_; }

    void awake() override;
    void on_enable() override;
    // A hidden effect stops and loses its particles.
    void on_disable() override;
    void fixed_update() override;
    static void reflect(TypeBuilder<ParticleSystem>& t);

  private:
    struct PendingHit {
        Ref<Collider> collider;
        Vec3 point;
        Vec3 normal;
        Vec3 velocity;
    };
    void emit();
    void emit_one(int index, int count);
    void reserve_pool();
    void advance_round(float dt);
    void move_particles(float dt);
    void report_hits();

    bool playing_ = false;
    float time_ = 0;
    std::size_t pool_size_ = 0;  // 0 until the pool is reserved
    std::vector<Particle> particles_;
    // Reused by every step: the paths cast, their answers and the hits still to report.
    std::vector<physics::Segment> segments_;
    std::vector<physics::SegmentHit> answers_;
    std::vector<PendingHit> hits_;
};

}  // namespace pt
