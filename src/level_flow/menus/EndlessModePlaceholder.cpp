/*
 * Gives the scene's buttons two operations: one leaves for the main menu, the other plays the
 * click through the shared sound manager.
 */
#include "level_flow/menus/EndlessModePlaceholder.h"

#include "level_flow/menus/LevelFlowInstances.h"
#include "level_flow/menus/LevelScenes.h"
#include "platform/scene.h"

void EndlessModePlaceholder::reflect(pt::TypeBuilder<EndlessModePlaceholder>& t) {
    t.op("BackBtn", &EndlessModePlaceholder::BackBtn)
        .op("PlayButtonClickSound", &EndlessModePlaceholder::PlayButtonClickSound);
}

void EndlessModePlaceholder::BackBtn() {
    if (sceneChangeStarted_) return;
    // Nothing here sets it back, so this object accepts one press.
    sceneChangeStarted_ = true;
    pt::scenes::load_async(LevelScenes::MainMenu);
}

void EndlessModePlaceholder::PlayButtonClickSound() {
    LevelFlowSounds().playButtonClickSound();
}
