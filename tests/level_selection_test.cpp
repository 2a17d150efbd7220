// The level selection on a small strip of entries: which entries open, which one is
// highlighted, where the strip scrolls to, picking a level (once), the way back, and the
// rewarded video that opens one more level.
#include <gmock/gmock.h>

#include <string>

#include "frontend_fixture.h"
#include "game/state/PrefsKeys.h"
#include "game/ui/TransformTweener.h"
#include "level_flow/menus/LevelSelection.h"

namespace {

using pt::testing::events;
using ::testing::ElementsAre;

// A level selection scene with `entries` level entries on a strip that starts at x = 123.
std::string SelectionScene(int entries) {
    std::string levels;
    for (int i = 0; i < entries; ++i) {
        if (i) levels += ",";
        levels += R"({"name": "Level)" + std::to_string(i) + R"(", "components": [
            {"type": "RectTransform"},
            {"type": "TransformTweener", "enabled": false, "fields": {"isLoop": true,
              "duration": 1, "startVector": [1, 1, 1], "endVector": [1.1, 1.1, 1]}},
            {"type": "Button", "fields": {"on_click": [{"target": "Selection",
              "component": "LevelSelection", "operation": "selectLevel", "arg": )" +
                  std::to_string(i) + R"(}]}}],
          "children": [{"name": "Frame", "children": [{"name": "Lock"}]}]})";
    }
    return R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Strip", "components": [{"type": "RectTransform", "fields": {
          "anchored_position": [123, 45]}}], "children": [)" +
           levels + R"(]},
        {"name": "Coins", "components": [{"type": "Text"}]},
        {"name": "Loading", "active": false, "children": [
          {"name": "Percent", "components": [{"type": "Text"}]},
          {"name": "Bar", "components": [{"type": "Image", "fields": {"fill_amount": 0}}]}]}]},
      {"name": "Selection", "components": [{"type": "LevelSelection", "fields": {
        "levelsParent": "Canvas/Strip", "levelbar": "Canvas/Strip",
        "UserCoinsText": "Canvas/Coins", "loadingPanel": "Canvas/Loading",
        "loading_Text": "Canvas/Loading/Percent", "LoadingBar": "Canvas/Loading/Bar"}}]})";
}

class LevelSelectionTest : public frontend_fixture::FrontEndTest {
  protected:
    LevelSelection& OpenSelection(int entries = 10) {
        Open("LevelSelection", 3, SelectionScene(entries));
        return component_at<LevelSelection>("Selection");
    }
    static std::string Entry(int i) { return "Canvas/Strip/Level" + std::to_string(i); }
    static bool Locked(int i) { return Active(Entry(i) + "/Frame/Lock"); }
    static bool Highlighted(int i) { return component_at<TransformTweener>(Entry(i)).enabled(); }
    static float StripX() {
        return component_at<pt::RectTransform>("Canvas/Strip").anchored_position.x;
    }
    // "open" for an open entry, "locked" for a locked one, with a * on highlighted ones.
    static std::string Strip(int entries) {
        std::string s;
        for (int i = 0; i < entries; ++i)
            s += std::string(Locked(i) ? "L" : "o") + (Highlighted(i) ? "*" : "") + " ";
        return s;
    }
};

TEST_F(LevelSelectionTest, OpensEveryLevelUpToTheHighestUnlockedHighlightsItAndScrollsToIt) {
    struct Case {
        int unlocked;
        const char* strip;
        float stopsAt;  // where the strip ends up
        int steps;      // positions the scroll sets, one a frame
    };
    const Case cases[] = {
        // A fresh install: level 0 only, and the strip stays where the scene put it.
        {0, "o* L L L L ", 123, 0},
        {1, "o o* L L L ", 1525, 22},
        {3, "o o o o* L ", 475, 64},
        {4, "o o o o o* ", -50, 85},
        // Counts beyond the strip (a level without its card) and below it.
        {12, "o o o o o* ", -50, 85},
        {-3, "o* L L L L ", 123, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unlocked);
        pt::prefs::set_int(Keys::TotalLevelsUnlocked, c.unlocked);
        pt::prefs::set_int(Keys::TotalCoinsEarned, 330);
        OpenSelection(5);
        EXPECT_EQ(component_at<LevelSelection>("Selection").Levels.size(), 5);
        EXPECT_EQ(Strip(5), c.strip);
        EXPECT_EQ(component_at<pt::Text>("Canvas/Coins").text, "330");
        if (c.steps > 0) {
            frames(1);
            EXPECT_EQ(StripX(), 2050) << "the scroll starts at the strip's start";
            frames(c.steps - 2);
            EXPECT_EQ(StripX(), c.stopsAt + 25);
            frames(1);
        }
        EXPECT_EQ(StripX(), c.stopsAt);
        EXPECT_FLOAT_EQ(component_at<pt::RectTransform>("Canvas/Strip").anchored_position.y,
                        c.steps ? -21.9f : 45.0f);
        frames(30);
        EXPECT_EQ(StripX(), c.stopsAt) << "and stays there";
    }
}

TEST_F(LevelSelectionTest, PickingAnOpenLevelStoresItsIndexAndLoadsTheLevelOnce) {
    pt::prefs::set_int(Keys::TotalLevelsUnlocked, 2);
    OpenSelection();
    engine_.input().press_button(&component_at<pt::Button>(Entry(3)));  // locked: ignored
    frames(1);
    EXPECT_EQ(Key(Keys::SelectedLevel), -1);
    EXPECT_FALSE(Active("Canvas/Loading"));

    // A double tap on one level and a tap on another in the same frame: the first counts.
    engine_.input().press_button(&component_at<pt::Button>(Entry(2)));
    engine_.input().press_button(&component_at<pt::Button>(Entry(2)));
    engine_.input().press_button(&component_at<pt::Button>(Entry(1)));
    frames(1);
    EXPECT_EQ(Key(Keys::SelectedLevel), 2);
    EXPECT_TRUE(Active("Canvas/Loading"));
    EXPECT_THAT(component_at<pt::Text>("Canvas/Loading/Percent").text, ::testing::EndsWith("%"));
    component_at<LevelSelection>("Selection").BackBtn();
    ASSERT_TRUE(ReachScene("Gameplay"));
    frames(5);
    EXPECT_THAT(events(), ElementsAre("GameplayRoot.create"));
    EXPECT_EQ(Key(Keys::SelectedLevel), 2);
}

TEST_F(LevelSelectionTest, BackGoesToTheMainMenuWithNothingShown) {
    OpenSelection();
    LevelSelection& s = component_at<LevelSelection>("Selection");
    s.BackBtn();
    s.BackBtn();
    s.selectLevel(0);
    frames(1);
    EXPECT_FALSE(Active("Canvas/Loading"));
    EXPECT_EQ(Key(Keys::SelectedLevel), -1) << "the way back was taken first";
    ASSERT_TRUE(ReachScene("MainMenu"));
    frames(5);
    EXPECT_THAT(events(), ElementsAre("MainMenuRoot.create"));
}

TEST_F(LevelSelectionTest, ARewardedVideoOpensOneMoreLevelAndScrollsAgain) {
    pt::prefs::set_int(Keys::TotalLevelsUnlocked, 1);
    LevelSelection& s = OpenSelection(4);
    VideoReady();
    frames(40);
    ASSERT_EQ(StripX(), 1525);

    // A second press while the button is disarmed offers nothing.
    s.WatchVideoToUnlockLevel();
    s.WatchVideoToUnlockLevel();
    EXPECT_TRUE(Video().is_showing());
    EXPECT_EQ(Key(Keys::TotalLevelsUnlocked), 1) << "nothing before the video has played";
    Watch();
    EXPECT_EQ(Key(Keys::TotalLevelsUnlocked), 2);
    EXPECT_EQ(Strip(4), "o o* o* L ") << "the old highlight stays, the new one joins it";
    EXPECT_GT(StripX(), 1525) << "a new scroll from the start";
    frames(60);
    EXPECT_EQ(StripX(), 2050 - 25 * 42);
    s.WatchVideoToUnlockLevel();  // 2 s after the first offer: still disarmed
    EXPECT_FALSE(Video().is_showing());
    EXPECT_EQ(NotLoaded(), 0u);

    // Re-armed after 5 s; at the last level the reward only refreshes the list.
    for (int expected : {3, 3}) {
        Real(5.1);
        s.WatchVideoToUnlockLevel();
        Watch();
        EXPECT_EQ(Key(Keys::TotalLevelsUnlocked), expected);
    }
    EXPECT_EQ(Strip(4), "o o* o* o* ");
}

TEST_F(LevelSelectionTest, ACardForALevelBeyondTheStripIsAFaultAndPicksNothing) {
    // The last card's hook names level 3 on a strip of three entries.
    std::string broken = SelectionScene(3);
    const std::string arg = R"("operation": "selectLevel", "arg": 2})";
    broken.replace(broken.rfind(arg), arg.size(), R"("operation": "selectLevel", "arg": 3})");
    pt::prefs::set_int(Keys::TotalLevelsUnlocked, 2);
    Open("LevelSelection", 3, broken);
    expect_error("level 3 has no entry on the level strip (3 entries)");
    engine_.input().press_button(&component_at<pt::Button>(Entry(2)));
    frames(1);
    EXPECT_THAT(
        Errors(),
        ElementsAre(::testing::HasSubstr("level 3 has no entry on the level strip (3 entries)")));
    EXPECT_EQ(Key(Keys::SelectedLevel), -1) << "nothing was picked";
    EXPECT_FALSE(Active("Canvas/Loading"));
    // The other cards still work.
    engine_.input().press_button(&component_at<pt::Button>(Entry(1)));
    frames(1);
    EXPECT_EQ(Key(Keys::SelectedLevel), 1);
}

TEST_F(LevelSelectionTest, AnEntryWithoutItsLockIsAFaultNamingIt) {
    // Level 1, the last entry, lost its lock overlay.
    std::string broken = SelectionScene(2);
    const std::string lock = R"({"name": "Frame", "children": [{"name": "Lock"}]})";
    broken.replace(broken.rfind(lock), lock.size(), R"({"name": "Frame"})");
    pt::prefs::set_int(Keys::TotalLevelsUnlocked, 1);
    expect_error("level entry \"Canvas/Strip/Level1\" (Levels[1]) has no lock overlay");
    Open("LevelSelection", 3, broken);
    EXPECT_THAT(Errors(), ElementsAre(::testing::HasSubstr(
                              "level entry \"Canvas/Strip/Level1\" (Levels[1]) has no lock")));
    EXPECT_FALSE(Locked(0)) << "the entries before it are open";
}

}  // namespace
