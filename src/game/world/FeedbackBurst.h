// What a player sees and hears when something good happens in the world: a cage springs open,
// a parrot flies free, a bite lands, a quest is done. Showing the object (or calling Play from a
// hook, such as a pick-up's or an attack's) plays its particle burst where it stands and its
// sound through the flow's sound manager (game/audio/FeedbackSound.h), at the stored volume.
//
// The burst is the particle system named in `particles`, or the one on its own object. One that
// plays by itself when shown (play_on_awake) is not played a second time on showing: only the
// sound joins it. Play, from a hook, always plays both, so a burst on an object that stays shown
// (the dog's mouth, its bite) goes off at every call.
#pragma once

#include "platform/audio.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/particles.h"

class FeedbackBurst : public pt::Behaviour {
  public:
    // Empty: the ParticleSystem on this object, if there is one (a sound alone is fine).
    pt::Ref<pt::ParticleSystem> particles;
    // Played on the feedback channel; empty: no sound.
    const pt::AudioClip* clip = nullptr;
    // Plays the clip as a celebration's jingle, on the result channel, instead.
    bool jingle = false;
    // Goes off whenever its object is shown.
    bool playOnEnable = true;

    void on_enable() override;
    // The burst and its sound, now.
    void Play();

    static void reflect(pt::TypeBuilder<FeedbackBurst>& t);

  private:
    pt::ParticleSystem* Burst();
};
