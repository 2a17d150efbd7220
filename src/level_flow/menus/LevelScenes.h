// The level flow's build list as the game opens it: the splash, the menus, the gameplay and the
// endless mode by index, the town by name. Every further scene of the list is a section of the
// town, streamed in and out by a LoadScene volume, so something in the town must name it.
#pragma once

namespace LevelScenes {
inline constexpr int Splash = 0;
inline constexpr int MainMenu = 1;
inline constexpr int CharacterStore = 2;
inline constexpr int LevelSelection = 3;
inline constexpr int Gameplay = 4;
inline constexpr int EndlessMode = 5;
// The indices below this one are the scenes the game opens by index.
inline constexpr int OpenedByIndex = 6;
// The town, added behind the gameplay when a level starts.
inline constexpr const char* City = "Parrot_City";
}  // namespace LevelScenes
