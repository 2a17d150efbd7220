#include "level_flow/world/AerialExplosion.h"

namespace {

constexpr double kLifetime = 4.0;  // seconds of game time the blast stays

}  // namespace

void AerialExplosion::on_enable() {
    pt::ParticleSystem* explode = ExplodeVideoParticles.get();
    pt::ParticleSystem* sparks = SparkTrailsParticles.get();
    // Leftovers of an earlier blast would show through the new one.
    if (explode) explode->clear();
    if (sparks) sparks->clear();
    if (explode) explode->play();
    if (sparks) sparks->play();
    pt::destroy(game_object(), kLifetime);
}

void AerialExplosion::reflect(pt::TypeBuilder<AerialExplosion>& t) {
    t.field("ExplodeVideoParticles", &AerialExplosion::ExplodeVideoParticles)
        .field("SparkTrailsParticles", &AerialExplosion::SparkTrailsParticles);
}
