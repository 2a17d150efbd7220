// The main menu's settings on a small menu scene: the volumes move in tenths between silence and
// full and are kept at once; what was kept holds when the game starts again (the volumes) and
// when the menu starts again (the quality).
#include <gmock/gmock.h>

#include <optional>

#include "engine/screen_state.h"
#include "game/audio/SoundManager.h"
#include "game/state/PrefsKeys.h"
#include "game/state/StoreScriptHandler.h"
#include "level_flow/menus/MainMenu_Manager.h"
#include "level_flow/menus/SettingsPanel.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/store.h"
#include "test_support.h"

namespace {

// The fields refer to objects by their path from the scene's root, so renaming an object here
// means changing both the fields and the paths the tests look up. Panel starts inactive, yet the
// tests read its texts and bars through those same paths.
constexpr const char* MenuScene = R"({"objects": [
  {"name": "Sound", "components": [{"type": "SoundManager", "fields": {"mainMenuSound": "Music",
    "musicSource": "Sound/Music", "sfxSource": "Sound/Sfx", "levelFail_CompleteSource": "Sound/Jingle"}}],
   "children": [{"name": "Music", "components": [{"type": "AudioSource"}]},
                {"name": "Sfx", "components": [{"type": "AudioSource"}]},
                {"name": "Jingle", "components": [{"type": "AudioSource"}]}]},
  {"name": "Wallet", "components": [{"type": "StoreScriptHandler"}]},
  {"name": "Menu", "components": [{"type": "MainMenu_Manager", "fields": {
    "soundButton": "Panel/SoundButton", "settingsDialoug": "Panel", "UserCoinsText": "Panel/Coins"}}]},
  {"name": "GameSettings", "components": [{"type": "SettingsPanel", "fields": {
    "volumeText": "Panel/Volume", "volumeBar": "Panel/VolumeBar", "effectsText": "Panel/Effects",
    "effectsBar": "Panel/EffectsBar", "qualityText": "Panel/Quality"}}]},
  {"name": "Panel", "active": false, "children": [
    {"name": "SoundButton", "components": [{"type": "Image"}]},
    {"name": "Coins", "components": [{"type": "Text"}]},
    {"name": "Volume", "components": [{"type": "Text"}]},
    {"name": "VolumeBar", "components": [{"type": "Image"}]},
    {"name": "Effects", "components": [{"type": "Text"}]},
    {"name": "EffectsBar", "components": [{"type": "Image"}]},
    {"name": "Quality", "components": [{"type": "Text"}]}]}
]})";

// The three static pointers outlive a single test. They are cleared both before and after, so a
// test neither meets a manager of an earlier scene nor leaves one behind.
class SettingsPanelTest : public pt::testing::EngineTest {
  protected:
    SettingsPanelTest() {
        SoundManager::_SoundManager.reset();
        MainMenu_Manager::mmsh.reset();
        StoreScriptHandler::storeScript.reset();
        // The one clip listed has the name that the scene's mainMenuSound field gives. Both files
        // must be written before open() loads the scene.
        write_content("assets/menu.json", R"({"clips": [{"name": "Music", "length": 60}]})");
        write_content("scenes/menu.json", MenuScene);
    }
    ~SettingsPanelTest() override {
        StoreScriptHandler::storeScript.reset();
        SoundManager::_SoundManager.reset();
        MainMenu_Manager::mmsh.reset();
    }
    // Loads the menu alone, as a new start of the game does, and runs its first frame.
    SettingsPanel& open() {
        // This is an EXPECT because the function returns a reference: googletest's ASSERT macros
        // can only be used where the function returns void.
        EXPECT_NE(engine_.scenes().load_file_now("scenes/menu.json", pt::LoadMode::single),
                  nullptr);
        frames(1);
        // The reference belongs to the scene just loaded. After another open() the panel has to be
        // looked up again, as the quality test does.
        return pt::testing::component_at<SettingsPanel>("GameSettings");
    }
    static std::string TextOf(const std::string& path) {
        return pt::testing::component_at<pt::Text>(path).text;
    }
    static float SfxVolume() {
        return pt::testing::component_at<pt::AudioSource>("Sound/Sfx").volume;
    }

    // As a member it is set up before the constructor's body and torn down after the destructor's
    // body, but before the base class's engine_ goes away.
    pt::testing::StoreScope store_scope_{engine_};
};

TEST_F(SettingsPanelTest, VolumesMoveInTenthsBetweenSilenceAndFullAndAreKeptAtOnce) {
    struct Case {
        const char* what;
        std::optional<float> stored;
        int steps;  // presses: up when positive, down when negative
        float after;
        const char* shown;
    };
    // Three presses down from 1.0 give 0.7, and three from 0.1 stop at 0 instead of reaching -0.2.
    // One press up from 0.43 gives 0.5, not 0.53.
    const Case cases[] = {
        {"a fresh install starts at full volume", std::nullopt, -3, 0.7f, "70%"},
        {"full stays full", 1.0f, 2, 1.0f, "100%"},
        {"silence stays silent", 0.1f, -3, 0.0f, "0%"},
        {"a value between the tenths comes back onto them", 0.43f, 1, 0.5f, "50%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto key : {Keys::Vol, Keys::SFXVol}) {
            // Without this the fresh-install case could find a value kept by an earlier test or
            // case, and the default would go untested.
            pt::prefs::delete_key(key);
            if (c.stored) pt::prefs::set_float(key, *c.stored);
        }
        // The stored values must be in place before the scene loads, because the presses start
        // from what the panel found then.
        SettingsPanel& panel = open();
        for (int k = 0; k < std::abs(c.steps); ++k) {
            if (c.steps > 0) {
                panel.VolumeUp();
                panel.EffectsUp();
            } else {
                panel.VolumeDown();
                panel.EffectsDown();
            }
        }
        // No frame runs and nothing is flushed between the presses and these checks, so a press
        // itself must update the store, the sound, the text and the bar.
        EXPECT_FLOAT_EQ(pt::prefs::get_float(Keys::Vol), c.after);
        // Vol is heard through the listener, while SFXVol is set on the source at Sound/Sfx. The
        // same presses went to both, so both must end on the same value.
        EXPECT_FLOAT_EQ(pt::audio::listener_volume(), c.after);
        EXPECT_EQ(TextOf("Panel/Volume"), c.shown);
        EXPECT_FLOAT_EQ(pt::testing::component_at<pt::Image>("Panel/VolumeBar").fill_amount(),
                        c.after);
        EXPECT_FLOAT_EQ(pt::prefs::get_float(Keys::SFXVol), c.after);
        EXPECT_FLOAT_EQ(SfxVolume(), c.after) << "the clicks' channel";
        EXPECT_EQ(TextOf("Panel/Effects"), c.shown);
    }
}

TEST_F(SettingsPanelTest, TheKeptVolumesHoldWhenTheGameStartsAgain) {
    // The values go straight into the prefs without a press, so what is heard after open() can
    // only come from reading them at the start.
    pt::prefs::set_float(Keys::Vol, 0.4f);
    pt::prefs::set_float(Keys::SFXVol, 0.6f);
    open();
    EXPECT_FLOAT_EQ(pt::audio::listener_volume(), 0.4f);
    EXPECT_FLOAT_EQ(SfxVolume(), 0.6f);
    EXPECT_EQ(TextOf("Panel/Volume"), "40%");

    // Muted by the menu's toggle, a new volume is kept but not heard until the toggle turns
    // the sound on again, at that volume.
    auto& menu = pt::testing::component_at<MainMenu_Manager>("Menu");
    // The first toggle silences the listener but leaves Vol at 0.4. The press then keeps 0.5 while
    // the listener stays at 0, and the second toggle brings it to 0.5.
    menu.SoundToggle();
    pt::testing::component_at<SettingsPanel>("GameSettings").VolumeUp();
    EXPECT_FLOAT_EQ(pt::prefs::get_float(Keys::Vol), 0.5f);
    EXPECT_FLOAT_EQ(pt::audio::listener_volume(), 0.0f);
    menu.SoundToggle();
    EXPECT_FLOAT_EQ(pt::audio::listener_volume(), 0.5f);
}

TEST_F(SettingsPanelTest, QualityDrawsAtAShareOfTheDisplayAndHoldsWhenTheMenuStartsAgain) {
    // The display's size must be known before the menu opens, since the lower qualities are shares
    // of it.
    pt::engine::set_display(1080, 2340);
    SettingsPanel& panel = open();
    EXPECT_EQ(TextOf("Panel/Quality"), "High");
    panel.QualityDown();
    EXPECT_EQ(TextOf("Panel/Quality"), "Medium");
    // Medium is 85% of both sides: 1080 becomes 918 and 2340 becomes 1989, so the picture keeps
    // its shape.
    EXPECT_EQ(pt::screen::width(), 918);
    EXPECT_EQ(pt::screen::height(), 1989);
    EXPECT_FALSE(pt::screen::full_screen());
    // The first of these presses goes from Medium to Low, and the second has nowhere lower to go.
    panel.QualityDown();
    panel.QualityDown();
    EXPECT_EQ(TextOf("Panel/Quality"), "Low") << "Low is the lowest";
    // Low is 70% of both sides, 756 by 1638. The prefs hold the size in pixels.
    EXPECT_EQ(pt::prefs::get_int(Keys::ScreenResolutionWidth), 756);
    EXPECT_EQ(pt::prefs::get_int(Keys::ScreenResolutionHeight), 1638);

    // A new start of the game draws at the display's own resolution until the menu applies
    // the kept one.
    pt::engine::set_display(1080, 2340);
    open();
    EXPECT_EQ(pt::screen::width(), 756);
    EXPECT_EQ(pt::screen::height(), 1638);
    EXPECT_EQ(TextOf("Panel/Quality"), "Low");

    SettingsPanel& again = pt::testing::component_at<SettingsPanel>("GameSettings");
    // Two presses are needed, from Low through Medium to High.
    again.QualityUp();
    again.QualityUp();
    EXPECT_EQ(TextOf("Panel/Quality"), "High");
    EXPECT_EQ(pt::screen::width(), 1080);
    // has_key is asked because a getter could not tell an absent key from one that holds the
    // default.
    EXPECT_FALSE(pt::prefs::has_key(Keys::ScreenResolutionWidth)) << "High keeps none";
}

}  // namespace
