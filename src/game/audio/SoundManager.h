// The level flow's sound manager: menu and gameplay music, the button click, the result
// jingles and the game's feedback sounds (a cage opening, coins landing on the counter), each
// on its own channel. One instance survives every scene change; a copy that a
// later scene brings along destroys its own object, so the music is not interrupted.
//
// Playing on a channel always restarts it from the clip's beginning. The live instance applies
// the stored volumes ("Vol", "SFXVol") when it is created, so the settings hold from the start;
// "SFXVol" is the volume of the click's channel and of the feedback channel alike.
//
// Overloads are registered under distinct names for scenes and event hooks:
//   "playMainMenuSounds"   / "playMainMenuSoundsAt"   (float: music volume)
//   "playGameplaySounds"   / "playGameplaySoundsAt"   (float: music volume)
#pragma once

#include "platform/audio.h"
#include "platform/handle.h"
#include "platform/object.h"

class SoundManager : public pt::Behaviour {
  public:
    // The live instance.
    static inline pt::Ref<SoundManager> _SoundManager;

    const pt::AudioClip* mainMenuSound = nullptr;
    const pt::AudioClip* gamePlaySound = nullptr;
    const pt::AudioClip* buttonClick = nullptr;
    const pt::AudioClip* levelFailed = nullptr;
    const pt::AudioClip* levelComplete = nullptr;

    // Music: looping. Interface sounds and result jingles: not looping.
    pt::Ref<pt::AudioSource> musicSource;
    pt::Ref<pt::AudioSource> sfxSource;
    pt::Ref<pt::AudioSource> levelFail_CompleteSource;
    // Feedback sounds: not looping. A channel of its own, so that a click and a burst's sound
    // in the same frame do not cut each other off.
    pt::Ref<pt::AudioSource> effectSource;

    void awake() override;

    void playMainMenuSounds();
    void playMainMenuSounds(float temp);
    void playGameplaySounds();
    void playGameplaySounds(float temp);
    void playButtonClickSound();
    void playLevelFailedSound();
    void playLevelCompleteSound();
    // Feedback channel clip := temp; play.
    void playEffectSound(const pt::AudioClip* temp);
    // Interface and feedback channel volumes := stored "SFXVol" (full volume when absent).
    void sfxVolume();
    // Global listener volume := stored "Vol" (full volume when absent).
    void changeVolume();

    static void reflect(pt::TypeBuilder<SoundManager>& t);
};
