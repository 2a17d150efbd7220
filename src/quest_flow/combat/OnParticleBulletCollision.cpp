#include "quest_flow/combat/OnParticleBulletCollision.h"

#include "platform/attack_trigger.h"
#include "platform/fault.h"
#include "platform/random.h"

namespace {
// The impact shows somewhere up the side of what was hit.
constexpr float LowestImpact = 0.05f;
constexpr float HighestImpact = 2.0f;
// An impact without an effect of its own to time it lasts this long.
constexpr float ImpactFor = 1.0f;
}  // namespace

void OnParticleBulletCollision::reflect(pt::TypeBuilder<OnParticleBulletCollision>& t) {
    t.field("hitImpact", &OnParticleBulletCollision::hitImpact);
}

void OnParticleBulletCollision::awake() {
    auto* bullets = get_component<pt::ParticleSystem>();
    if (!bullets) pt::scene_fault("bullets need a ParticleSystem on their object");
    bullets->particle_collision.add(id(), "OnParticleBulletCollision",
                                    [this](const pt::ParticleCollision& hit) {
                                        if (hit.other) BulletHit(*hit.other);
                                    });
}

void OnParticleBulletCollision::on_collision_enter(const pt::Collision& collision) {
    if (collision.collider) BulletHit(collision.collider->game_object());
}

void OnParticleBulletCollision::BulletHit(pt::GameObject& hit) {
    if (hitImpact) {
        const pt::Vec3 at = hit.transform().position() +
                            pt::Vec3(0, pt::random::range(LowestImpact, HighestImpact), 0);
        pt::GameObject& impact =
            pt::instantiate(*hitImpact, at, hit.transform().rotation(), &hit.transform());
        // An impact is over when its effect is; left on, every bullet would add one for good.
        const auto* effect = impact.get_component<pt::ParticleSystem>();
        pt::destroy(impact, effect ? effect->duration : ImpactFor);
    }
    auto* attack = get_component<pt::AttackTrigger>();
    if (!attack) pt::scene_fault("bullets need an AttackTrigger on their object to deal damage");
    attack->apply_damage(&hit);
}
