// A blast in the air: shown, it plays its effects afresh and removes itself once they have
// had their time.
#pragma once

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/particles.h"

class AerialExplosion : public pt::Behaviour {
  public:
    // Either may be left out; the blast plays what it has.
    pt::Ref<pt::ParticleSystem> ExplodeVideoParticles;
    pt::Ref<pt::ParticleSystem> SparkTrailsParticles;

    void on_enable() override;
    static void reflect(pt::TypeBuilder<AerialExplosion>& t);
};
