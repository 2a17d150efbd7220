// Every key the game keeps in the settings store, and the defaults its readers pass.
//
// Keys are case-sensitive and used exactly as written here, misspellings included
// ("Dialoge", "Rewardsilver"): they are already on players' devices, so renaming one
// would silently reset that piece of progress.
//
// The keys fall into three groups that share nothing: the level flow, the quest flow and
// the device. No key of one flow is read by the other.
//
// Flags are ints: 1 means set, 0 or absent means not set. Readers differ in how they test
// (== 1 or != 0), so a flag should only ever be written as 0 or 1.
#pragma once

#include <string>
#include <string_view>

namespace Keys {

// Defaults for an absent key, unless a key below says otherwise. The store's own float
// default is 0, so float readers must pass DefaultFloat explicitly.
inline constexpr int DefaultInt = 0;
inline constexpr float DefaultFloat = 1.0f;

inline constexpr int FlagSet = 1;
inline constexpr int FlagClear = 0;

// ---- Level flow: level progress and the coin wallet -----------------------------------

// Index (from 0) of the level to play.
inline constexpr std::string_view SelectedLevel = "SelectedLevel";
// Index of the highest unlocked level; level i is playable when i <= this value.
inline constexpr std::string_view TotalLevelsUnlocked = "TotalLevelsUnlocked";
// The coin wallet. Only the wallet writes it.
inline constexpr std::string_view TotalCoinsEarned = "TotalCoinsEarned";
// Flag: the first-run coin grant has been made (readers test for 0).
inline constexpr std::string_view FirstTimeComing_1 = "FirstTimeComing_1";
// Prefix of the character-owned flags, see UnlockedPlayer(index).
inline constexpr std::string_view UnlockedPlayerPrefix = "UnlockedPlayer";

// ---- Quest flow: quest count, badges and dogs -----------------------------------------

// Number of quests completed so far; also the current quest number shown.
inline constexpr std::string_view QuestCompleted = "QuestCompleted";
// Gold badges, the currency of the dog selection.
inline constexpr std::string_view GoldCollected = "GoldCollected";
// Flag: the dog died, so the next completed quest pays silver instead of a gold badge.
inline constexpr std::string_view Rewardsilver = "Rewardsilver";
// 0 until the tutorial has been shown, then 1. Any other value neither starts the quests
// nor shows the tutorial.
inline constexpr std::string_view FirstAttempt = "FirstAttempt";
// Prefix of the dog-unlocked flags, see char_unlock(index).
inline constexpr std::string_view CharUnlockPrefix = "char_unlock";
// Index of the chosen dog; picks its texture in the gameplay scene.
inline constexpr std::string_view SelectedDog = "SelectedDog";
// Number of open level cards on the menu's level panel. Its readers disagree on the
// default: see the two constants below.
inline constexpr std::string_view unlockLevel_mode1 = "unlockLevel_mode1";
// Used where the level panel opens its cards and where a video adds a card, so a fresh
// install shows one open card.
inline constexpr int unlockLevel_mode1CardsDefault = 1;
// Used where the panel decides whether to hide its video button, and by the dog
// selection's progress grants, so a fresh install grants no dog.
inline constexpr int unlockLevel_mode1GrantDefault = 0;
// Progress of a second mode; nothing in the game writes it.
inline constexpr std::string_view unlockLevel_mode2 = "unlockLevel_mode2";
// Flags: the progress grant of dog 1, 2 or 3 has been made, so it is made only once.
inline constexpr std::string_view unlockLevel_Dog1_Dialoge = "unlockLevel_Dog1_Dialoge";
inline constexpr std::string_view unlockLevel_Dog2_Dialoge = "unlockLevel_Dog2_Dialoge";
inline constexpr std::string_view unlockLevel_Dog3_Dialoge = "unlockLevel_Dog3_Dialoge";

// ---- Device: sound volume, screen resolution, consent ---------------------------------

// Master listener volume, 0 to 1. Read as a float with VolDefault: an absent key means
// full volume, not silence.
inline constexpr std::string_view Vol = "Vol";
inline constexpr float VolDefault = DefaultFloat;
// Volume of the sound-effect source, 0 to 1; absent means full volume.
inline constexpr std::string_view SFXVol = "SFXVol";
inline constexpr float SFXVolDefault = DefaultFloat;
// A stored rendering resolution to apply; its presence is tested on the width key.
inline constexpr std::string_view ScreenResolutionWidth = "ScreenResolutionWidth";
inline constexpr std::string_view ScreenResolutionHeight = "ScreenResolutionHeight";
// Presence only (its value means nothing): the native resolution is stored below.
inline constexpr std::string_view GotOriginals = "GotOriginals";
inline constexpr std::string_view OriginalResolutionWidth = "OriginalResolutionWidth";
inline constexpr std::string_view OriginalResolutionHeight = "OriginalResolutionHeight";
// Step counter of the stored resolution; the game only ever deletes it.
inline constexpr std::string_view ScreenResolutionCounter = "ScreenResolutionCounter";
// Flag: the user's consent for the ad service is recorded (readers test for 0).
inline constexpr std::string_view ConsentAccepted = "ConsentAccepted";

// ---- Indexed families -----------------------------------------------------------------
// The prefix followed by the index in decimal, no leading zeros, no separator:
// char_unlock(10) is "char_unlock10", UnlockedPlayer(3) is "UnlockedPlayer3".

// Flag: the dog of this index is unlocked.
inline std::string char_unlock(int dogIndex) {
    return std::string(CharUnlockPrefix) + std::to_string(dogIndex);
}

// Flag: the store character of this index is owned.
inline std::string UnlockedPlayer(int characterIndex) {
    return std::string(UnlockedPlayerPrefix) + std::to_string(characterIndex);
}

}  // namespace Keys
