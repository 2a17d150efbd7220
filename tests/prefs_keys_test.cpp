#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "game/state/PrefsKeys.h"

namespace {

// Devices already hold these keys, so every text must match letter for letter, including
// its misspellings; one table so a typo in any of them shows up as a named failure.
TEST(PrefsKeys, ConstantsHaveTheStoredTexts) {
    struct Row {
        std::string_view constant;
        std::string_view text;
    };
    const Row rows[] = {
        {Keys::SelectedLevel, "SelectedLevel"},
        {Keys::TotalLevelsUnlocked, "TotalLevelsUnlocked"},
        {Keys::TotalCoinsEarned, "TotalCoinsEarned"},
        {Keys::FirstTimeComing_1, "FirstTimeComing_1"},
        {Keys::UnlockedPlayerPrefix, "UnlockedPlayer"},
        {Keys::QuestCompleted, "QuestCompleted"},
        {Keys::GoldCollected, "GoldCollected"},
        {Keys::Rewardsilver, "Rewardsilver"},
        {Keys::FirstAttempt, "FirstAttempt"},
        {Keys::CharUnlockPrefix, "char_unlock"},
        {Keys::SelectedDog, "SelectedDog"},
        {Keys::unlockLevel_mode1, "unlockLevel_mode1"},
        {Keys::unlockLevel_mode2, "unlockLevel_mode2"},
        {Keys::unlockLevel_Dog1_Dialoge, "unlockLevel_Dog1_Dialoge"},
        {Keys::unlockLevel_Dog2_Dialoge, "unlockLevel_Dog2_Dialoge"},
        {Keys::unlockLevel_Dog3_Dialoge, "unlockLevel_Dog3_Dialoge"},
        {Keys::Vol, "Vol"},
        {Keys::SFXVol, "SFXVol"},
        {Keys::ScreenResolutionWidth, "ScreenResolutionWidth"},
        {Keys::ScreenResolutionHeight, "ScreenResolutionHeight"},
        {Keys::GotOriginals, "GotOriginals"},
        {Keys::OriginalResolutionWidth, "OriginalResolutionWidth"},
        {Keys::OriginalResolutionHeight, "OriginalResolutionHeight"},
        {Keys::ScreenResolutionCounter, "ScreenResolutionCounter"},
        {Keys::ConsentAccepted, "ConsentAccepted"},
    };
    for (const Row& row : rows) EXPECT_EQ(row.constant, row.text);
}

TEST(PrefsKeys, IndexedFamiliesAppendThePlainDecimalIndex) {
    struct Row {
        int index;
        std::string dog;
        std::string character;
    };
    const Row rows[] = {
        {0, "char_unlock0", "UnlockedPlayer0"},
        {3, "char_unlock3", "UnlockedPlayer3"},
        {10, "char_unlock10", "UnlockedPlayer10"},
        {123, "char_unlock123", "UnlockedPlayer123"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(Keys::char_unlock(row.index), row.dog);
        EXPECT_EQ(Keys::UnlockedPlayer(row.index), row.character);
    }
}

}  // namespace
