// The settings of one level as the level designer entered them, on its level root: the
// objective, the optional opening cut-scene and its length, and the time allowance. On the
// root's first frame it sets up the level's countdown (or switches it off for an untimed
// level); with a cut-scene it decides when play begins: at the cut-scene's end, or earlier
// when the player skips it. Play begins exactly once per hand-over.
//
// The cut-scene's pictures are the root's own content (a timeline or animations that start
// with it); the model only times the hand-over.
#pragma once

#include <string>

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/routine.h"

class TimerScript;

class LevelModel_Handler : public pt::Behaviour {
  public:
    std::string primaryObjective;
    bool containsCutScene = false;
    // Seconds of scaled game time.
    float cutSceneDuration = 0;
    // Set once the cut-scene has been skipped; the cut-scene's end then does nothing.
    bool skipCutScene = false;
    // The time allowance, seconds.
    float timeAloted = 0;
    bool isTimeOn = false;
    // Every level has one, an untimed level too (its countdown stays switched off).
    pt::Ref<TimerScript> timerScript;

    // Countdown set-up.
    void start() override;
    // The end of the cut-scene; the level controller runs it on itself after the cover.
    pt::Routine cutSceneCalled();
    // The skip control: play begins at once.
    void skipCutSceneHandler();

    static void reflect(pt::TypeBuilder<LevelModel_Handler>& t);

  private:
    static pt::Routine CutSceneEnd(pt::Ref<LevelModel_Handler> model, float duration);
};
