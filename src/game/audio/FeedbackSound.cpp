/*
 * Routes a feedback clip to whichever sound manager is live, asking the level flow's first and the
 * quest flow's only when that one is absent.
 */
#include "game/audio/FeedbackSound.h"

#include "game/audio/SoundManager.h"
#include "game/audio/SoundManager_Script.h"
#include "platform/handle.h"

void PlayFeedbackSound(const pt::AudioClip* clip, bool jingle) {
    if (!clip) return;
    if (SoundManager* level = SoundManager::_SoundManager.get()) {
        if (!jingle) {
            level->playEffectSound(clip);
            return;
        }
        // SoundManager's own jingle methods play its fixed clips, so a caller's clip is set on the
        // result source directly.
        pt::AudioSource& result =
            pt::require(level->levelFail_CompleteSource, "SoundManager.levelFail_CompleteSource");
        result.clip = clip;
        result.play();
        return;
    }
    if (SoundManager_Script* quest = SoundManager_Script::_instance.get()) {
        if (jingle)
            quest->levelFail_Or_CompleteSound(clip);
        else
            quest->playEffectSound(clip);
    }
}
