// What the world's counters and triggers ask of the level controller: the level being
// played and the end of the level. Without a live controller (a scene that lacks one) each
// call is a scene fault naming the component that asked, and the game goes on.
#pragma once

#include "level_flow/play/GameplayScript_Handler.h"
#include "platform/handle.h"

inline GameplayScript_Handler& LevelController() {
    return pt::require(GameplayScript_Handler::gsh, "GameplayScript_Handler.gsh");
}

// The 0-based index of the level being played.
inline int SelectedLevel() {
    return LevelController().selectedLevel;
}

// The level is won: the controller shows the result panel two seconds later.
inline void CompleteLevel() {
    LevelController().levelFail_CompleteStatusEvent(true);
}
