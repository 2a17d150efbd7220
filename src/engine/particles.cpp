#include "platform/particles.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <string>

#include "engine/draw_registry.h"
#include "platform/log.h"
#include "platform/time.h"

namespace pt {
namespace {

// Far more than any effect or gun needs; a larger number in a scene is a typing slip, and
// reserving it could take the game's memory.
constexpr int most_particles = 10000;

// Successive particles of a burst step round the cone by the golden angle and draw their speed
// and colour from the golden ratio's multiples, so any number of them spreads evenly, without
// clumps and without a random draw.
constexpr float golden_angle = 2.39996323f;
constexpr float golden_fraction = 0.61803399f;

float fraction(float x) {
    return x - std::floor(x);
}

float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace

void ParticleSystem::reserve_pool() {
    if (pool_size_ > 0) return;
    int pool = std::max(max_particles, 1);
    if (pool > most_particles) {
        log::error("ParticleSystem on \"" + game_object().path() + "\": max_particles " +
                   std::to_string(max_particles) + " is more than " +
                   std::to_string(most_particles) + "; the pool holds " +
                   std::to_string(most_particles));
        pool = most_particles;
    }
    const auto n = static_cast<std::size_t>(pool);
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
    // Starts a new round and emits at once; particles already in flight are left alone.
    playing_ = true;
    time_ = 0;
    emit();
}

void ParticleSystem::stop() {
    // Ends emission only. Particles in flight go on moving and can still hit until their age runs
    // out.
    playing_ = false;
    time_ = 0;
}

void ParticleSystem::clear() {
    particles_.clear();
    hits_.clear();
}

void ParticleSystem::emit() {
    reserve_pool();  // a system played before its object was ever active
    const int count = std::max(burst, 1);
    for (int i = 0; i < count; ++i) emit_one(i, count);
}

void ParticleSystem::emit_one(int index, int count) {
    if (particles_.size() >= pool_size_) particles_.erase(particles_.begin());  // oldest gives way
    if (count == 1) {
        // One particle flies exactly along the forward axis at `speed`: a gun's bullet.
        particles_.push_back(Particle{transform().position(), transform().forward() * speed, 0, 0});
        return;
    }
    // Even steps of the cone's area from its axis out to `spread`: the same density everywhere.
    const float cone = glm::radians(std::clamp(spread, 0.0f, 180.0f));
    const float u = (static_cast<float>(index) + 0.5f) / static_cast<float>(count);
    const float cos_t = 1 - (1 - std::cos(cone)) * u;
    const float sin_t = std::sqrt(std::max(0.0f, 1 - cos_t * cos_t));
    const float phi = golden_angle * static_cast<float>(index);
    const Vec3 local(sin_t * std::cos(phi), sin_t * std::sin(phi), cos_t);
    const float k = fraction(golden_fraction * static_cast<float>(index));
    const Vec3 velocity = transform().rotation() * local * (speed * (0.75f + 0.5f * k));
    particles_.push_back(
        Particle{transform().position(), velocity, 0, fraction(k + golden_fraction * 0.5f)});
}

Color ParticleSystem::color_of(const Particle& p) const {
    return Color{mix(color.r, color_alt.r, p.tint), mix(color.g, color_alt.g, p.tint),
                 mix(color.b, color_alt.b, p.tint), mix(color.a, color_alt.a, p.tint)};
}

void ParticleSystem::on_enable() {
    engine::draw_registry().particles.add(*this);
    // Runs at every enable and not just the first, so an object hidden and shown again plays
    // again.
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
    // Handlers run once the particle list is settled, so a play() or clear() from one cannot
    // disturb the loop in move_particles.
    report_hits();
}

void ParticleSystem::advance_round(float dt) {
    if (!playing_) return;
    time_ += dt;
    if (time_ < duration) return;
    // A looping system with no duration would emit at every step, so it ends like a single round.
    if (loop && duration > 0) {
        // Subtracting keeps the overshoot, so rounds do not drift: with a duration of 0.07 and
        // steps of 0.02, the round ends at 0.08 and the next starts at 0.01.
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
    const float fall = gravity * dt;
    for (std::size_t i = 0; i < count; ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (colliding && answers_[i].collider) {
            const physics::SegmentHit& hit = answers_[i];
            hits_.push_back(PendingHit{hit.collider, hit.point, hit.normal, p.velocity});
            continue;  // it ends where it hit
        }
        p.position += p.velocity * dt;
        p.velocity.y -= fall;
        if (p.age >= duration) continue;
        particles_[kept++] = p;
    }
    particles_.resize(kept);
}

void ParticleSystem::report_hits() {
    // By index and re-checked: a handler may clear or hide this system, which drops the rest.
    for (std::size_t i = 0; i < hits_.size(); ++i) {
        // Copied, because a handler that calls clear() destroys the entry while the report is
        // still in use.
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
        .field("burst", &ParticleSystem::burst)
        .field("spread", &ParticleSystem::spread)
        .field("gravity", &ParticleSystem::gravity)
        .field("size", &ParticleSystem::size)
        .field("color", &ParticleSystem::color)
        .field("color_alt", &ParticleSystem::color_alt)
        .op("play", &ParticleSystem::play)
        .op("stop", &ParticleSystem::stop)
        .op("clear", &ParticleSystem::clear);
}

}  // namespace pt
