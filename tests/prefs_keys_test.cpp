/*
 * Guards the names under which settings are stored, both against changes and against going
 * undocumented. The first two tests compare compiled constants and the indexed key helpers with
 * texts written out by hand. The last one reads the header and the documentation as plain text and
 * checks one against the other, so it needs the source tree when it runs. The tests share no state
 * and may run in any order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/state/PrefsKeys.h"
#include "platform/daily_rewards.h"
#include "process_support.h"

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
    // string_view compares contents, not addresses, and EXPECT_EQ goes on after a mismatch, so one
    // run shows every wrong text.
    for (const Row& row : rows) EXPECT_EQ(row.constant, row.text);
}

TEST(PrefsKeys, IndexedFamiliesAppendThePlainDecimalIndex) {
    struct Row {
        int index;
        std::string dog;
        std::string character;
    };
    // Indexes of one, two and three digits show that the number is added without padding or a
    // separator: 3 gives "char_unlock3", not "char_unlock03".
    const Row rows[] = {
        {0, "char_unlock0", "UnlockedPlayer0"},
        {3, "char_unlock3", "UnlockedPlayer3"},
        {10, "char_unlock10", "UnlockedPlayer10"},
        {123, "char_unlock123", "UnlockedPlayer123"},
    };
    for (const Row& row : rows) {
        // Adds the index to any failure message below, since both checks repeat for each row.
        SCOPED_TRACE(row.index);
        EXPECT_EQ(Keys::char_unlock(row.index), row.dog);
        EXPECT_EQ(Keys::UnlockedPlayer(row.index), row.character);
    }
}

// docs/settings-keys.md has a row for every key the game keeps, read from the keys' header as
// it stands, so that a key added there without its row fails here; and the calendar's own.
TEST(PrefsKeys, TheSettingsKeysTableHasARowForEveryKey) {
    const std::filesystem::path source(PAWTOWN_SOURCE_DIR);
    const std::string header = pt::testing::read_file(source / "src/game/state/PrefsKeys.h");
    std::vector<std::string> keys = {pt::DailyRewards::last_claim_day_key,
                                     pt::DailyRewards::next_day_key};
    // The pattern itself contains a parenthesis followed by a quote, which would end a plain raw
    // string, hence the "re" delimiter. Group 1 is the stored text without its quotes. A constant
    // must be declared with this spacing to be found.
    const std::regex constant(R"re(std::string_view \w+ = "([^"]+)";)re");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), constant);
         it != std::sregex_iterator(); ++it)
        keys.push_back((*it)[1]);
    // An unreadable header comes back empty and would leave just the two calendar keys, so this
    // stops the test from passing on almost nothing.
    ASSERT_GT(keys.size(), 20u);
    std::string rows;
    std::istringstream doc(pt::testing::read_file(source / "docs/settings-keys.md"));
    // Keeps just the first cell of each table row that opens with a quoted key: a row starting |
    // "Vol" | is cut to | "Vol". A key mentioned in a later cell therefore does not count as
    // having its own row.
    for (std::string line; std::getline(doc, line);)
        if (line.starts_with("| \"")) rows += line.substr(0, line.find(" | ", 2)) + "\n";
    // The quotes are part of the search, so "SFXVol" cannot stand in for a lacking "Vol".
    for (const std::string& key : keys)
        EXPECT_NE(rows.find("\"" + key + "\""), std::string::npos)
            << "docs/settings-keys.md has no row for \"" << key << "\"";
}

}  // namespace
