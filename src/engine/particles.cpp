#include "platform/particles.h"

#include <glm/geometric.hpp>

#include "platform/physics.h"
#include "platform/time.h"

namespace pt {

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
}

void ParticleSystem::emit() {
    particles_.push_back(Particle{transform().position(), transform().forward() * speed, 0});
}

void ParticleSystem::on_enable() {
    if (play_on_awake) play();
}

void ParticleSystem::on_disable() {
    stop();
    clear();
}

void ParticleSystem::fixed_update() {
    const float dt = time::fixed_delta();
    if (playing_) {
        time_ += dt;
        if (time_ >= duration) {
            if (loop && duration > 0) {
                time_ -= duration;
                emit();
            } else {
                playing_ = false;
                time_ = 0;
            }
        }
    }

    // Index loop: a collision handler may play this system again, which adds particles.
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        const Vec3 step = p.velocity * dt;
        const float length = glm::length(step);
        if (collision && length > 0) {
            physics::RaycastHit hit;
            const auto mask = static_cast<std::uint32_t>(collision_mask);
            if (physics::raycast(p.position, step, length, hit, mask)) {
                Ref<GameObject> target = hit.collider->game_object();
                particles_.erase(particles_.begin() + static_cast<std::ptrdiff_t>(i));
                if (GameObject* g = target.get()) particle_collision.raise(*g);
                continue;
            }
        }
        p.position += step;
        if (p.age >= duration)
            particles_.erase(particles_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& t) {
    t.field("duration", &ParticleSystem::duration)
        .field("loop", &ParticleSystem::loop)
        .field("play_on_awake", &ParticleSystem::play_on_awake)
        .field("speed", &ParticleSystem::speed)
        .field("collision", &ParticleSystem::collision)
        .field("collision_mask", &ParticleSystem::collision_mask)
        .op("play", &ParticleSystem::play)
        .op("stop", &ParticleSystem::stop)
        .op("clear", &ParticleSystem::clear);
}

PT_COMPONENT(ParticleSystem)

}  // namespace pt
