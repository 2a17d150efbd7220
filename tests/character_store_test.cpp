// The character store on a small scene of five characters: what a fresh install shows, the
// browse buttons and camera stops, the price, buying (at exactly the balance, short of it, and
// never twice), the 100-coin video, and the ways on to the level selection, the endless mode
// and back, each taken once.
#include <gmock/gmock.h>

#include <string>

#include "frontend_fixture.h"
#include "game/state/PrefsKeys.h"
#include "level_flow/menus/LevelSelection.h"
#include "level_flow/store/SelectionStoreHandler.h"
#include "platform/log.h"
#include "platform/render.h"

namespace {

using pt::testing::events;
using ::testing::ElementsAre;

// A store of `characters` characters; stop i stands at x = 10 i, turned 10 i degrees.
std::string StoreScene(int characters) {
    // The five lists grow in step, so index i means the same character in all of them: Parrot i,
    // Skin i and Stop i. The count has to be at least 1, because an empty parrot list would leave
    // two commas in a row in the scene.
    std::string objects, stops, textures, stopObjects, parrots;
    for (int i = 0; i < characters; ++i) {
        const std::string n = std::to_string(i);
        // The separator goes before every element but the first, which keeps each list valid JSON
        // without a trailing comma.
        const std::string sep = i ? "," : "";
        objects += sep + R"("Parrot)" + n + R"(")";
        // Only the end point is given. The move's duration stays at the component's own default,
        // which the browsing test waits out.
        stops += sep + R"({"endingTransform": "Stops/Stop)" + n + R"("})";
        textures += sep + R"("Skin)" + n + R"(")";
        // Position and yaw both encode the index, so stop 3 is at x = 30 and turned by 30 degrees.
        // A test can tell from the rig alone which stop it has reached.
        stopObjects += sep + R"({"name": "Stop)" + n + R"(", "position": [)" +
                       std::to_string(10 * i) + R"(, 2, -5], "rotation": [0, )" +
                       std::to_string(10 * i) + ", 0]}";
        parrots += sep + R"({"name": "Parrot)" + n + R"("})";
    }
    // The panels that the store has to switch on itself, such as Env, NotEnough, Black and
    // Loading, start inactive. Were they active from the start, a check that they appear would
    // prove nothing.
    return R"({"name": "Stops", "children": [)" + stopObjects + R"(]},
      )" + parrots +
           R"(,
      {"name": "Rig", "position": [0, 0, 0]},
      {"name": "Env", "active": false},
      {"name": "ParrotSound", "components": [{"type": "AudioSource", "fields": {
        "clip": "Squawk", "play_on_awake": false}}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Left"}, {"name": "Right"}, {"name": "Select"}, {"name": "Buy"},
        {"name": "Price", "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
        {"name": "NotEnough", "active": false, "components": [{"type": "NotEnough"}]},
        {"name": "Coins", "components": [{"type": "Text"}]},
        {"name": "Black", "active": false},
        {"name": "Loading", "active": false, "children": [
          {"name": "Percent", "components": [{"type": "Text"}]},
          {"name": "Bar", "components": [{"type": "Image", "fields": {"fill_amount": 0}}]}]}]},
      {"name": "Store", "components": [{"type": "SelectionStoreHandler", "fields": {
        "objectSelected": [)" +
           objects + R"(], "CameraTransform": [)" + stops + R"(],
        "cameraLookingAtPlayer": "Rig", "leftButton": "Canvas/Left", "rightButton": "Canvas/Right",
        "selectPlayer": "Canvas/Select", "buyPlayer": "Canvas/Buy", "costOfPlayer": "Canvas/Price",
        "costOfPlayerText": "Canvas/Price/Text", "notEnoughCoins": "Canvas/NotEnough",
        "UserCoinsText": "Canvas/Coins", "parrotMaterial": "ParrotSkin",
        "parrotTextures": [)" +
           textures + R"(], "parrotSound": "ParrotSound", "env": "Env",
        "canvasBlack": "Canvas/Black", "loadingPanel": "Canvas/Loading",
        "loading_Text": "Canvas/Loading/Percent", "LoadingBar": "Canvas/Loading/Bar"}}]})";
}

class CharacterStoreTest : public frontend_fixture::FrontEndTest {
  protected:
    // May be called several times in one test. Each call opens the scene afresh, so references
    // taken from an earlier one must not be kept.
    SelectionStoreHandler& OpenStore(int characters = 5) {
        Open("CharacterStore", 2, StoreScene(characters));
        return Store();
    }
    // Looks the component up on every call and stores nothing, so it stays correct after the scene
    // has been opened again.
    static SelectionStoreHandler& Store() { return component_at<SelectionStoreHandler>("Store"); }
    // What the shown character's panel offers: the browse buttons, then "select" or the price.
    static std::string Offer() {
        // Packs the whole panel into one string, such as "> select" for the first character or "<
        // > buy 500" for the second. One comparison then also catches a button that should be
        // hidden.
        std::string s =
            std::string(Active("Canvas/Left") ? "< " : "") + (Active("Canvas/Right") ? "> " : "");
        if (Active("Canvas/Select")) s += "select";
        // The purchase counts as offered only when button and price are both visible. If just one
        // of them is, the string lacks this part and the comparison fails.
        if (Active("Canvas/Buy") && Active("Canvas/Price"))
            s += "buy " + component_at<pt::Text>("Canvas/Price/Text").text;
        return s;
    }
    static std::string Skin() {
        // Reads the texture from the material asset and not from a parrot in the scene. A missing
        // material or texture gives "none", so a test fails with a readable value instead of
        // following a null pointer.
        const auto* m = pt::find_asset<pt::Material>("ParrotSkin");
        const pt::Texture* t = m ? m->get_texture("_MainTex") : nullptr;
        return t ? t->name() : "none";
    }
    static float RigX() { return Obj("Rig").transform().position().x; }
};

TEST_F(CharacterStoreTest, AFreshInstallOwnsCharacterZeroAndShowsTheRestWithTheirPrices) {
    pt::prefs::set_int(Keys::TotalCoinsEarned, 750);
    OpenStore();
    // The test never writes this key, so the store must have unlocked character 0 itself while
    // opening.
    EXPECT_EQ(Key(Keys::UnlockedPlayer(0)), 1);
    EXPECT_TRUE(Active("Env"));
    EXPECT_EQ(Offer(), "select") << "no browse buttons for the first 5 seconds";
    EXPECT_EQ(Skin(), "Skin0");
    EXPECT_EQ(component_at<pt::Text>("Canvas/Coins").text, "750");
    EXPECT_EQ(pt::log::count("start"), 1u);

    // 4.9 s and then 0.2 s more bracket the 5 second mark from both sides, so a delay that is too
    // short fails here and one that is too long fails below.
    Real(4.9);
    EXPECT_FALSE(Active("Canvas/Black"));
    EXPECT_EQ(Offer(), "select");
    Real(0.2);
    EXPECT_TRUE(Active("Canvas/Black"));
    EXPECT_EQ(Offer(), "> select");

    // Entry i - 1 belongs to character i, and the price is 500 * i. The last entry has no ">"
    // because nothing follows character 4.
    const char* expected[] = {"< > buy 500", "< > buy 1000", "< > buy 1500", "< buy 2000"};
    for (int i = 1; i <= 4; ++i) {
        Store().leftRightState(true);
        EXPECT_EQ(Store().currentSelected, i);
        EXPECT_EQ(Offer(), expected[i - 1]);
        EXPECT_EQ(Skin(), "Skin" + std::to_string(i));
    }
    // Four presses, from character 4 back to 0. Character 0 must be offered as owned again, now
    // with the right button alone.
    for (int i = 3; i >= 0; --i) Store().leftRightState(false);
    EXPECT_EQ(Offer(), "> select");
}

TEST_F(CharacterStoreTest, BrowsingMovesTheCameraAndSquawksExceptAtCharacterFour) {
    OpenStore();
    Real(1.5);
    EXPECT_GT(RigX(), -1.0f);  // the opening move to stop 0 from where the rig stood
    auto& squawk = component_at<pt::AudioSource>("ParrotSound");
    for (int i = 1; i <= 4; ++i) {
        // Silenced before each press, so that is_playing tells about this press and not about a
        // sound left over from the previous one.
        squawk.stop();
        Store().leftRightState(true);
        EXPECT_EQ(squawk.is_playing(), i != 4) << "character " << i;
        // Waiting a little past the duration means the rig should stand exactly on the stop, at x
        // = 10 * i, before the next press starts another move.
        Real(3.05);  // a stop's editor duration is 3 s
        EXPECT_NEAR(RigX(), 10.0f * i, 1e-3f);
        EXPECT_NEAR(Obj("Rig").transform().euler_angles().y, 10.0f * i, 1e-2f);
    }
    // Past the last character a press does nothing: no such character, no move.
    Store().leftRightState(true);
    // Only the index is checked, as it is what the shown character, skin and price are chosen by.
    EXPECT_EQ(Store().currentSelected, 4);

    // Back to character 0: after the first step right its stop takes half a second.
    for (int i = 0; i < 3; ++i) {
        Store().leftRightState(false);
        Real(3.05);
    }
    Store().leftRightState(false);
    // The duration of stop 0 has been changed from the one used by the opening move. The rig is
    // still at x = 10 here, and 0.55 s is enough to bring it to 0.
    EXPECT_FLOAT_EQ(Store().CameraTransform[0].tweenDuration, 0.5f);
    Real(0.55);
    EXPECT_NEAR(RigX(), 0.0f, 1e-3f);
    // The lower end behaves like the upper one: a left press at character 0 must not take the
    // index to -1.
    Store().leftRightState(false);
    EXPECT_EQ(Store().currentSelected, 0);
}

TEST_F(CharacterStoreTest, BuyingTakesThePriceOnceAndAShortBalanceShowsTheNote) {
    struct Case {
        const char* name;
        int balance;
        bool bought;
        int after;
    };
    const Case cases[] = {
        {"exactly the price", 500, true, 0},
        {"one coin short", 499, false, 499},
        {"more than enough", 1234, true, 734},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Saved keys survive reopening the store. Without this reset the second case would find
        // character 1 already bought by the first.
        pt::prefs::set_int(Keys::UnlockedPlayer(1), 0);
        // Both keys are set before the store opens, so that it starts with this balance and shows
        // it.
        pt::prefs::set_int(Keys::TotalCoinsEarned, c.balance);
        OpenStore();
        Store().leftRightState(true);
        Store().buyProduct();
        EXPECT_EQ(Key(Keys::TotalCoinsEarned), c.after);
        EXPECT_EQ(Key(Keys::UnlockedPlayer(1)), c.bought ? 1 : 0);
        EXPECT_EQ(Active("Canvas/NotEnough"), !c.bought);
        // Matching only the end leaves the browse buttons out of the comparison, because this test
        // is about the offer itself.
        EXPECT_THAT(Offer(), ::testing::EndsWith(c.bought ? "select" : "buy 500"));
        EXPECT_EQ(component_at<pt::Text>("Canvas/Coins").text, std::to_string(c.after));

        // A second press (a double tap, a hook) on a character now owned takes nothing.
        Store().buyProduct();
        // The third case tells the most: 734 coins would still cover another 500, so a second
        // charge would show as 234. In the case of 499 coins the character is still locked, and
        // the press is simply refused again.
        EXPECT_EQ(Key(Keys::TotalCoinsEarned), c.after);
    }
    // The note hides itself after 4 s.
    Real(4.1);
    EXPECT_FALSE(Active("Canvas/NotEnough"));
}

TEST_F(CharacterStoreTest, AStoreOfOneCharacterHasNoBrowseButtons) {
    OpenStore(1);
    // Waits past the 5 seconds after which the browse buttons would appear. Character 0 is both
    // the first and the last one here, so neither direction leads anywhere.
    Real(5.1);
    EXPECT_EQ(Offer(), "select");
    Store().leftRightState(true);
    Store().leftRightState(false);
    EXPECT_EQ(Store().currentSelected, 0);
}

TEST_F(CharacterStoreTest, AVideoPaysOneHundredCoinsAndTheButtonRearmsAfterFiveSeconds) {
    pt::prefs::set_int(Keys::TotalCoinsEarned, 40);
    OpenStore();
    VideoReady();
    Store().WatchVideoToEarnCoin();
    // Pressed twice before the video is watched. One reward makes 40 + 100 = 140, while a second
    // one would make 240.
    Store().WatchVideoToEarnCoin();
    Watch();
    EXPECT_EQ(Key(Keys::TotalCoinsEarned), 140);
    EXPECT_EQ(component_at<pt::Text>("Canvas/Coins").text, "140");
    EXPECT_EQ(NotLoaded(), 0u) << "the second press offered nothing";

    // Pressed while no video is ready: nothing is paid, and the button still re-arms.
    Real(5.1);
    Store().WatchVideoToEarnCoin();
    // Set by hand to get past the button's own lock, so that the second press really asks for a
    // video. It is turned down because one is already showing, which raises NotLoaded to 1. The
    // single Watch then pays 140 + 100 = 240 and not 340.
    Store().rewadedVideoFlag = true;
    Store().WatchVideoToEarnCoin();  // the first is still showing
    EXPECT_EQ(NotLoaded(), 1u);
    Watch();
    EXPECT_EQ(Key(Keys::TotalCoinsEarned), 240) << "one video, one reward";
    Real(5.1);
    EXPECT_TRUE(Store().rewadedVideoFlag);
}

// Two screens ask in turn: each video pays the screen that asked for it.
TEST_F(CharacterStoreTest, TheRewardGoesToTheScreenThatAsked) {
    pt::prefs::set_int(Keys::TotalCoinsEarned, 0);
    OpenStore();
    write_content("scenes/levels.json", R"({"objects": [
        {"name": "Levels", "children": [{"name": "Level0", "components": [
          {"type": "TransformTweener", "enabled": false}],
          "children": [{"name": "Card", "children": [{"name": "Lock"}]}]},
          {"name": "Level1", "components": [{"type": "TransformTweener", "enabled": false}],
          "children": [{"name": "Card", "children": [{"name": "Lock"}]}]}]},
        {"name": "LevelCoins", "components": [{"type": "Text"}]},
        {"name": "Selection", "components": [{"type": "LevelSelection", "fields": {
          "levelsParent": "Levels", "levelbar": "Levels", "UserCoinsText": "LevelCoins"}}]}]})");
    // Loaded additively so that the store stays alive beside the level selection. Only with both
    // screens present can a reward reach the wrong one.
    ASSERT_NE(engine_.scenes().load_file_now("scenes/levels.json", pt::LoadMode::additive),
              nullptr);
    VideoReady();

    Store().WatchVideoToEarnCoin();
    Watch();
    EXPECT_EQ(Key(Keys::TotalCoinsEarned), 100);
    // The level count must be untouched, since the level selection exists but did not ask for this
    // video.
    EXPECT_EQ(Key(Keys::TotalLevelsUnlocked), -1);

    frames(10);
    component_at<LevelSelection>("Selection").WatchVideoToUnlockLevel();
    Watch();
    // The second video leaves the coins at 100 and moves only the level count, so the store no
    // longer receives rewards it did not ask for.
    EXPECT_EQ(Key(Keys::TotalCoinsEarned), 100);
    EXPECT_EQ(Key(Keys::TotalLevelsUnlocked), 1);
}

TEST_F(CharacterStoreTest, TheWaysOnLoadTheirSceneOnceWhateverIsPressedAfter) {
    struct Case {
        const char* name;
        // A pointer to a member function lets the table name the first press. All three ways on
        // are then pressed after it, including the same one again.
        void (SelectionStoreHandler::*first)();
        const char* scene;
        bool panel;
    };
    const Case cases[] = {
        {"level mode", &SelectionStoreHandler::LevelMode, "LevelSelection", true},
        {"endless mode", &SelectionStoreHandler::EndlessMode, "EndlessMode", true},
        {"back", &SelectionStoreHandler::BackBtn, "MainMenu", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left its own scene's creation in this list, which would make the exact
        // match below fail.
        events().clear();
        OpenStore();
        (Store().*c.first)();
        Store().LevelMode();
        Store().EndlessMode();
        Store().BackBtn();
        frames(1);
        // Leaving by the back button goes without the loading panel, while the two modes show it.
        EXPECT_EQ(Active("Canvas/Loading"), c.panel);
        ASSERT_TRUE(ReachScene(c.scene));
        frames(5);
        // The match is exact, so a second load would show up as an extra entry even if it were the
        // same scene. The five frames before it give a late load time to appear.
        EXPECT_THAT(events(), ElementsAre(std::string(c.scene) + "Root.create"));
    }
}

}  // namespace
