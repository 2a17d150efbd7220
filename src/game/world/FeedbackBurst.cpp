#include "game/world/FeedbackBurst.h"

#include "game/audio/FeedbackSound.h"

pt::ParticleSystem* FeedbackBurst::Burst() {
    if (particles) return particles.get();
    return get_component<pt::ParticleSystem>();
}

void FeedbackBurst::on_enable() {
    if (!playOnEnable) return;
    pt::ParticleSystem* burst = Burst();
    // A system that plays on being shown has just played (or is about to, later in this object's
    // list of components); playing it here as well would make two bursts.
    if (burst && !burst->play_on_awake) burst->play();
    PlayFeedbackSound(clip, jingle);
}

void FeedbackBurst::Play() {
    if (pt::ParticleSystem* burst = Burst()) burst->play();
    PlayFeedbackSound(clip, jingle);
}

void FeedbackBurst::reflect(pt::TypeBuilder<FeedbackBurst>& t) {
    t.field("particles", &FeedbackBurst::particles)
        .field("clip", &FeedbackBurst::clip)
        .field("jingle", &FeedbackBurst::jingle)
        .field("playOnEnable", &FeedbackBurst::playOnEnable)
        .op("Play", &FeedbackBurst::Play);
}
