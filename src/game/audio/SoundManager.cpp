#include "game/audio/SoundManager.h"

#include "game/state/PrefsKeys.h"
#include "platform/store.h"

namespace {
// Nothing plays until a controller asks for it; a source that already started on its own
// activation is stopped.
void configure(pt::AudioSource* source, bool loop) {
    if (!source) return;  // reported as a scene fault when the channel is first used
    source->play_on_awake = false;
    source->loop = loop;
    if (source->is_playing()) source->stop();
}

void play_on(pt::AudioSource& source, const pt::AudioClip* clip) {
    source.clip = clip;
    source.play();
}
}  // namespace

void SoundManager::awake() {
    const bool first = !_SoundManager;
    if (first)
        _SoundManager = this;
    else
        pt::destroy(game_object());
    pt::dont_destroy_on_load(game_object());

    configure(musicSource.get(), true);
    configure(sfxSource.get(), false);
    configure(levelFail_CompleteSource.get(), false);
    configure(effectSource.get(), false);
    // The volumes the player chose in the settings hold from the game's start; later copies
    // leave the sound as the live manager has it.
    if (first) {
        changeVolume();
        if (sfxSource) sfxVolume();
    }
}

void SoundManager::playMainMenuSounds() {
    play_on(*musicSource, mainMenuSound);
}

void SoundManager::playMainMenuSounds(float temp) {
    playMainMenuSounds();
    musicSource->volume = temp;
}

void SoundManager::playGameplaySounds() {
    play_on(*musicSource, gamePlaySound);
}

void SoundManager::playGameplaySounds(float temp) {
    playGameplaySounds();
    musicSource->volume = temp;
}

void SoundManager::playButtonClickSound() {
    play_on(*sfxSource, buttonClick);
}

void SoundManager::playLevelFailedSound() {
    play_on(*levelFail_CompleteSource, levelFailed);
}

void SoundManager::playLevelCompleteSound() {
    play_on(*levelFail_CompleteSource, levelComplete);
}

void SoundManager::playEffectSound(const pt::AudioClip* temp) {
    play_on(*effectSource, temp);
}

void SoundManager::sfxVolume() {
    const float volume = pt::prefs::get_float(Keys::SFXVol, Keys::SFXVolDefault);
    sfxSource->volume = volume;
    // A scene made before the feedback channel existed still has its click volume set.
    if (pt::AudioSource* effects = effectSource.get()) effects->volume = volume;
}

void SoundManager::changeVolume() {
    pt::audio::set_listener_volume(pt::prefs::get_float(Keys::Vol, Keys::VolDefault));
}

void SoundManager::reflect(pt::TypeBuilder<SoundManager>& t) {
    using Self = SoundManager;
    t.field("mainMenuSound", &Self::mainMenuSound)
        .field("gamePlaySound", &Self::gamePlaySound)
        .field("buttonClick", &Self::buttonClick)
        .field("levelFailed", &Self::levelFailed)
        .field("levelComplete", &Self::levelComplete)
        .field("musicSource", &Self::musicSource)
        .field("sfxSource", &Self::sfxSource)
        .field("levelFail_CompleteSource", &Self::levelFail_CompleteSource)
        .field("effectSource", &Self::effectSource)
        .op("playMainMenuSounds", static_cast<void (Self::*)()>(&Self::playMainMenuSounds))
        .op("playMainMenuSoundsAt", static_cast<void (Self::*)(float)>(&Self::playMainMenuSounds))
        .op("playGameplaySounds", static_cast<void (Self::*)()>(&Self::playGameplaySounds))
        .op("playGameplaySoundsAt", static_cast<void (Self::*)(float)>(&Self::playGameplaySounds))
        .op("playButtonClickSound", &Self::playButtonClickSound)
        .op("playLevelFailedSound", &Self::playLevelFailedSound)
        .op("playLevelCompleteSound", &Self::playLevelCompleteSound)
        .op("playEffectSound", &Self::playEffectSound)
        .op("sfxVolume", &Self::sfxVolume)
        .op("changeVolume", &Self::changeVolume);
}
