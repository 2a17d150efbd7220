// The quest flow's build list, and its day or night environment: a scene of its own added
// behind the menu and the gameplay scene, swapped after every completed quest.
#pragma once

#include "platform/render.h"

namespace QuestScenes {
inline constexpr int Menu = 0;
inline constexpr int Gameplay = 1;
inline constexpr int NightEnvironment = 2;
inline constexpr int DayEnvironment = 3;
// The game opens every scene of the list by index.
inline constexpr int OpenedByIndex = 4;
}  // namespace QuestScenes

// RandomEnv values.
inline constexpr int DayEnv = 0;
inline constexpr int NightEnv = 1;

// Adds the environment scene of `environment` (immediately, additively) and makes its sky
// the sky: NightEnv the night scene and nightSky, anything else the day scene and daySky.
void ShowQuestEnvironment(int environment, const pt::Material* daySky,
                          const pt::Material* nightSky);
// Draws day or night uniformly, shows it and returns it.
int PickQuestEnvironment(const pt::Material* daySky, const pt::Material* nightSky);
