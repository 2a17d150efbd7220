#include "level_flow/play/LevelModel_Handler.h"

#include "level_flow/play/GameplayScript_Handler.h"
#include "level_flow/play/TimerScript.h"

namespace {

// The cut-scene is over: the controls and the objective come on.
void HandOverToPlay() {
    GameplayScript_Handler& controller =
        pt::require(GameplayScript_Handler::gsh, "GameplayScript_Handler.gsh");
    controller.showButtons();
    controller.ObjectiveDialoug();
}

}  // namespace

void LevelModel_Handler::reflect(pt::TypeBuilder<LevelModel_Handler>& t) {
    using M = LevelModel_Handler;
    t.field("primaryObjective", &M::primaryObjective)
        .field("containsCutScene", &M::containsCutScene)
        .field("cutSceneDuration", &M::cutSceneDuration)
        .field("skipCutScene", &M::skipCutScene)
        .field("timeAloted", &M::timeAloted)
        .field("isTimeOn", &M::isTimeOn)
        .field("timerScript", &M::timerScript)
        .op("skipCutSceneHandler", &M::skipCutSceneHandler);
}

void LevelModel_Handler::start() {
    TimerScript& timer = *timerScript;
    GameplayScript_Handler& controller =
        pt::require(GameplayScript_Handler::gsh, "GameplayScript_Handler.gsh");
    timer.time = timeAloted;
    timer.timerText = controller.timerText;
    if (isTimeOn) {
        // The countdown starts on the timer's own first frame, once its object is active.
        timer.game_object().set_active(true);
        timer.stopSpinner = false;
        timer.stopTimer = false;
        controller.timeBar->set_active(true);
    } else {
        timer.game_object().set_active(false);
        timer.stopSpinner = true;
        timer.stopTimer = true;
        controller.timeBar->set_active(false);
    }
}

pt::Routine LevelModel_Handler::cutSceneCalled() {
    // The routine runs on the level controller, so it holds the model by handle and finds
    // out after the wait whether the model is still there.
    return CutSceneEnd(pt::Ref<LevelModel_Handler>(this), cutSceneDuration);
}

pt::Routine LevelModel_Handler::CutSceneEnd(pt::Ref<LevelModel_Handler> model, float duration) {
    co_await pt::wait_seconds(duration);
    LevelModel_Handler* m = model.get();
    if (!m || m->skipCutScene) co_return;  // a skip has already handed over to play
    HandOverToPlay();
}

void LevelModel_Handler::skipCutSceneHandler() {
    skipCutScene = true;
    HandOverToPlay();
}
