// The one way the game's feedback sounds reach the speakers: through the live flow's sound
// manager, on its feedback channel (at the stored effects volume in the level flow) or, for a
// celebration's jingle, on its result channel. The level flow has SoundManager, the quest flow
// SoundManager_Script; a scene tried on its own, with neither, stays silent, as the controllers
// skip their music and clicks then.
#pragma once

#include "platform/audio.h"

// Plays `clip` on the live sound manager's feedback channel, or as its result jingle. No clip:
// nothing plays.
void PlayFeedbackSound(const pt::AudioClip* clip, bool jingle = false);
