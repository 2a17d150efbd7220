/*
 * Two button handlers carry the whole screen: one starts the load of the main menu once, the other
 * plays the click sound.
 */
#include "frontend/EndlessModePlaceholder.h"

#include "frontend/LevelFlowInstances.h"
#include "platform/scene.h"

PT_COMPONENT(EndlessModePlaceholder)

namespace {
constexpr int MainMenuScene = 1;
}

void EndlessModePlaceholder::reflect(pt::TypeBuilder<EndlessModePlaceholder>& t) {
    t.op("BackBtn", &EndlessModePlaceholder::BackBtn)
        .op("PlayButtonClickSound", &EndlessModePlaceholder::PlayButtonClickSound);
}

void EndlessModePlaceholder::BackBtn() {
    if (sceneChangeStarted_) return;
    // Set before the load begins and not reset here, so the first press wins.
    sceneChangeStarted_ = true;
    pt::scenes::load_async(MainMenuScene);
}

void EndlessModePlaceholder::PlayButtonClickSound() {
    LevelFlowSounds().playButtonClickSound();
}
