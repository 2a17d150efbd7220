// The quest flow's sound manager. One instance survives every scene change; a copy that a
// later scene brings along destroys its own object.
//
// Its channels are the audio sources on the children of its own object, by child index:
// 0 music, 1 feedback sounds (a bite, a completed quest's burst), 2 button click, 3 result
// jingle. Their settings (loop, volume) are the
// scene's. Playing on a channel always restarts it from the clip's beginning.
#pragma once

#include "platform/audio.h"
#include "platform/handle.h"
#include "platform/object.h"

class SoundManager_Script : public pt::Behaviour {
  public:
    // The live instance.
    static inline pt::Ref<SoundManager_Script> _instance;

    const pt::AudioClip* mmSound = nullptr;
    const pt::AudioClip* gpSound = nullptr;
    const pt::AudioClip* buttonClick = nullptr;
    const pt::AudioClip* levelFail = nullptr;
    const pt::AudioClip* levelComplete = nullptr;

    void awake() override;

    void playMusic_Sound(const pt::AudioClip* temp);
    void gp_Sound_Stop();
    // Plays the music channel's current clip again from its beginning.
    void gp_Sound_Resume();
    void buttonClickSound();
    void levelFail_Or_CompleteSound(const pt::AudioClip* temp);
    void Stop_levelFail_Or_CompleteSound();
    // Feedback channel clip := temp; play.
    void playEffectSound(const pt::AudioClip* temp);

    static void reflect(pt::TypeBuilder<SoundManager_Script>& t);

  private:
    // The audio source of the child at index; a scene fault when there is none.
    pt::AudioSource& channel(int index);
};
