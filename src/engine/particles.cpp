#include "platform/particles.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <string>

#include "engine/draw_registry.h"
#include "platform/log.h"
#include "platform/time.h"

namespace pt {
namespace {

// Far more than any effect or gun needs; a larger number in a scene is a typing slip, and
// reserving it could take the game's memory.
constexpr int most_particles = 10000;

}  // namespace

void ParticleSystem::reserve_pool() {
    if (pool_size_ > 0) return;
    int size = std::max(max_particles, 1);
    if (size > most_particles) {
        log::error("ParticleSystem on \"" + game_object().path() + "\": max_particles " +
                   std::to_string(max_particles) + " is more than " +
                   std::to_string(most_particles) + "; the pool holds " +
                   std::to_string(most_particles));
        size = most_particles;
    }
    const auto n = static_cast<std::size_t>(size);
    pool_size_ = n;
    particles_.reserve(n);
    hits_.reserve(n);
    segments_.resize(n);
    answers_.resize(n);
}

void ParticleSystem::awake() {
    reserve_pool();
}

void ParticleSystem::play() {
    playing_ = true;
    time_ = 0;
    emit();
}

void ParticleSystem::stop() {
    playing_ = false;
    time_ = 0;
}

void ParticleSystem::clear() {
    particles_.clear();
    hits_.clear();
}

void ParticleSystem::emit() {
    reserve_pool();  // a system played before its object was ever active
    if (particles_.size() >= pool_size_) particles_.erase(particles_.begin());  // oldest gives way
    particles_.push_back(Particle{transform().position(), transform().forward() * speed, 0});
}

void ParticleSystem::on_enable() {
    engine::draw_registry().particles.add(*this);
    if (play_on_awake) play();
}

void ParticleSystem::on_disable() {
    engine::draw_registry().particles.remove(*this);
    stop();
    clear();
}

void ParticleSystem::fixed_update() {
    const float dt = time::fixed_delta();
    advance_round(dt);
    move_particles(dt);
    report_hits();
}

void ParticleSystem::advance_round(float dt) {
    if (!playing_) return;
    time_ += dt;
    if (time_ < duration) return;
    if (loop && duration > 0) {
        time_ -= duration;
        emit();
    } else {
        playing_ = false;
        time_ = 0;
    }
}

void ParticleSystem::move_particles(float dt) {
    const std::size_t count = particles_.size();
    if (count == 0) return;
    const bool colliding = collision;
    if (colliding) {
        for (std::size_t i = 0; i < count; ++i) {
            const Particle& p = particles_[i];
            segments_[i] = physics::Segment{p.position, p.position + p.velocity * dt};
        }
        physics::cast_segments(std::span(segments_).first(count), answers_,
                               static_cast<std::uint32_t>(collision_mask));
    }
    // One pass that keeps the survivors in order: the pool never reallocates.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (colliding && answers_[i].collider) {
            const physics::SegmentHit& hit = answers_[i];
            hits_.push_back(PendingHit{hit.collider, hit.point, hit.normal, p.velocity});
            continue;  // it ends where it hit
        }
        p.position += p.velocity * dt;
        if (p.age >= duration) continue;
        particles_[kept++] = p;
    }
    particles_.resize(kept);
}

void ParticleSystem::report_hits() {
    // By index and re-checked: a handler may clear or hide this system, which drops the rest.
    for (std::size_t i = 0; i < hits_.size(); ++i) {
        const PendingHit hit = hits_[i];
        Collider* collider = hit.collider.get();
        if (!collider) continue;  // destroyed by an earlier handler
        const ParticleCollision report{
            &collider->game_object(), collider, hit.point, hit.normal, hit.velocity, this};
        particle_collision.raise(report);
    }
    hits_.clear();
}

void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& t) {
    t.field("duration", &ParticleSystem::duration)
        .field("loop", &ParticleSystem::loop)
        .field("play_on_awake", &ParticleSystem::play_on_awake)
        .field("speed", &ParticleSystem::speed)
        .field("collision", &ParticleSystem::collision)
        .field("collision_mask", &ParticleSystem::collision_mask)
        .field("max_particles", &ParticleSystem::max_particles)
        .op("play", &ParticleSystem::play)
        .op("stop", &ParticleSystem::stop)
        .op("clear", &ParticleSystem::clear);
}

}  // namespace pt
