/*
 * Plays the quest flow's music, feedback sounds, clicks and result jingles, each on a separate
 * audio source. The first instance to wake becomes the shared one that callers reach. Play and
 * stop calls find their source through channel(), which looks up a child by index at that moment;
 * a play call then sets the clip, except for resume, which reuses the one already there.
 */
#include "game/audio/SoundManager_Script.h"

#include <string>

#include "platform/fault.h"

namespace {
// These are positions among the object's children, so reordering the children in a scene sends
// sounds to a different source, with no fault as long as that child has one.
constexpr int kMusicChannel = 0;
// Feedback sounds have a channel of their own, so that a click and a bite in the same frame do
// not cut each other off.
constexpr int kEffectChannel = 1;
constexpr int kClickChannel = 2;
constexpr int kResultChannel = 3;
}  // namespace

void SoundManager_Script::awake() {
    if (!_instance)
        _instance = this;
    else
        pt::destroy(game_object());
    pt::dont_destroy_on_load(game_object());
}

pt::AudioSource& SoundManager_Script::channel(int index) {
    pt::Transform& child = transform().child(index);
    auto* source = child.game_object().get_component<pt::AudioSource>();
    if (!source)
        pt::scene_fault("SoundManager_Script: child " + std::to_string(index) + " (\"" +
                        child.game_object().name() + "\") has no AudioSource");
    return *source;
}

void SoundManager_Script::playMusic_Sound(const pt::AudioClip* temp) {
    pt::AudioSource& music = channel(kMusicChannel);
    music.clip = temp;
    music.play();
}

void SoundManager_Script::gp_Sound_Stop() {
    channel(kMusicChannel).stop();
}

// play() always starts from the clip's beginning, so a resume after a stop starts over.
void SoundManager_Script::gp_Sound_Resume() {
    channel(kMusicChannel).play();
}

void SoundManager_Script::buttonClickSound() {
    pt::AudioSource& click = channel(kClickChannel);
    click.clip = buttonClick;
    click.play();
}

// Success and failure jingles share this channel, so a new one replaces one that is still
// sounding.
void SoundManager_Script::levelFail_Or_CompleteSound(const pt::AudioClip* temp) {
    pt::AudioSource& result = channel(kResultChannel);
    result.clip = temp;
    result.play();
}

void SoundManager_Script::Stop_levelFail_Or_CompleteSound() {
    channel(kResultChannel).stop();
}

void SoundManager_Script::playEffectSound(const pt::AudioClip* temp) {
    pt::AudioSource& effects = channel(kEffectChannel);
    effects.clip = temp;
    effects.play();
}

// Scenes and event hooks refer to members by these strings, so a rename in C++ must leave the
// string as it is.
void SoundManager_Script::reflect(pt::TypeBuilder<SoundManager_Script>& t) {
    using Self = SoundManager_Script;
    t.field("mmSound", &Self::mmSound)
        .field("gpSound", &Self::gpSound)
        .field("buttonClick", &Self::buttonClick)
        .field("levelFail", &Self::levelFail)
        .field("levelComplete", &Self::levelComplete)
        .op("playMusic_Sound", &Self::playMusic_Sound)
        .op("gp_Sound_Stop", &Self::gp_Sound_Stop)
        .op("gp_Sound_Resume", &Self::gp_Sound_Resume)
        .op("buttonClickSound", &Self::buttonClickSound)
        .op("levelFail_Or_CompleteSound", &Self::levelFail_Or_CompleteSound)
        .op("Stop_levelFail_Or_CompleteSound", &Self::Stop_levelFail_Or_CompleteSound)
        .op("playEffectSound", &Self::playEffectSound);
}
