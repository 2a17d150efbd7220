// The level flow's main menu on a small menu scene: what its first frame does, which menu
// registers, its buttons, the back key, the sound toggle (also after leaving muted), the
// turning sky, the simulated fill, the way on to the character store and the outbound links.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/device_backend.h"
#include "engine/settings_store.h"
#include "game/audio/SoundManager.h"
#include "game/state/PrefsKeys.h"
#include "game/state/StoreScriptHandler.h"
#include "level_flow/menus/MainMenu_Manager.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "test_support.h"

using pt::testing::component_at;

namespace {

namespace fs = std::filesystem;
using pt::testing::events;
using ::testing::ElementsAre;

// Records its creation, to tell how often a scene was loaded.
class LoadProbe : public pt::Behaviour {
  public:
    // The name of the object is part of the record, so a test can tell which scene was loaded as
    // well as how often: the store's probe writes "CharacterStore.create".
    void awake() override { events().push_back(game_object().name() + ".create"); }
};
OWN_COMPONENT(LoadProbe)

std::string menu_scene(const std::string& menuFields = "") {
    // The extra fields are spliced in after the menu's last own field with a comma put before
    // them. They must therefore be complete "name": value pairs, separated by commas, with none at
    // either end; an empty string leaves the JSON as it is. The music source starts at volume 0.3
    // and the fill at 0, so that a test can tell a value the code has set from the one in the
    // file.
    return R"({"objects": [
      {"name": "Sound", "components": [{"type": "SoundManager", "fields": {
        "mainMenuSound": "Menu", "buttonClick": "Click",
        "musicSource": "Sound/Music", "sfxSource": "Sound/Sfx",
        "levelFail_CompleteSource": "Sound/Jingle"}}],
       "children": [
        {"name": "Music", "components": [{"type": "AudioSource", "fields": {"volume": 0.3}}]},
        {"name": "Sfx", "components": [{"type": "AudioSource"}]},
        {"name": "Jingle", "components": [{"type": "AudioSource"}]}]},
      {"name": "Wallet", "components": [{"type": "StoreScriptHandler"}]},
      {"name": "Parrot"}, {"name": "Butterfly"},
      {"name": "Settings", "active": false}, {"name": "Shop", "active": false},
      {"name": "Exit", "active": false},
      {"name": "Coins", "components": [{"type": "Text"}]},
      {"name": "SoundButton", "components": [{"type": "Image", "fields": {"sprite": "On"}}]},
      {"name": "Loading", "active": false, "children": [
        {"name": "Percent", "components": [{"type": "Text"}]},
        {"name": "Bar", "components": [{"type": "Image", "fields": {"fill_amount": 0}}]}]},
      {"name": "Menu", "components": [{"type": "MainMenu_Manager", "fields": {
        "settingsDialoug": "Settings", "Shop": "Shop", "exitPanel": "Exit",
        "soundButton": "SoundButton", "soundOn": "On", "SoundOff": "Off",
        "UserCoinsText": "Coins", "parrot": "Parrot", "parrotButterfly": "Butterfly",
        "loadingPanel": "Loading", "loading_Text": "Loading/Percent",
        "LoadingBar": "Loading/Bar")" +
           (menuFields.empty() ? "" : ", " + menuFields) + R"(}}]}
    ]})";
}

class MainMenuTest : public pt::testing::EngineTest {
  protected:
    // The menu scene itself is not written here, although the build list already names its file:
    // open() writes it, because its fields differ from test to test. A test that loads "MainMenu"
    // by name has to call open() first.
    MainMenuTest() {
        write_content("assets/menu.json", R"({"sprites": ["On", "Off"],
            "clips": [{"name": "Menu", "length": 60}, {"name": "Click", "length": 0.2}],
            "materials": [{"name": "Sky", "floats": {"_Rotation": 0}}]})");
        write_content("scenes/splash.json", R"({"objects": [{"name": "Splash"}]})");
        write_content("scenes/store.json",
                      R"({"objects": [{"name": "CharacterStore",
                          "components": [{"type": "LoadProbe"}]}]})");
        engine_.scenes().set_build_list({{"Splash", "scenes/splash.json"},
                                         {"MainMenu", "scenes/menu.json"},
                                         {"CharacterStore", "scenes/store.json"}});
    }
    // Loads the menu and runs its first frame.
    MainMenu_Manager& open(const std::string& menuFields = "",
                           pt::LoadMode mode = pt::LoadMode::single) {
        // The file is written anew on each call, so a second open() in one test may use other
        // fields. In single mode the load replaces the scene before it, and references to the
        // former menu or its objects must not be used afterwards.
        write_content("scenes/menu.json", menu_scene(menuFields));
        EXPECT_NE(engine_.scenes().load_file_now("scenes/menu.json", mode), nullptr);
        frames(1);
        return menu();
    }
    // Looked up by path on each call and not kept, so after a reload it finds the menu of the new
    // scene.
    static MainMenu_Manager& menu() { return component_at<MainMenu_Manager>("Menu"); }
    static pt::GameObject& obj(const std::string& path) { return pt::testing::object_at(path); }
    // Reads through the image's sprite without a check, so the image at the path must have one.
    static const std::string& spriteOf(const std::string& path) {
        return component_at<pt::Image>(path).sprite->name();
    }

    // As a member of the derived class it is built after the engine it is given and destroyed
    // before it.
    pt::testing::StoreScope store_scope_{engine_};
};

// The coins are saved before the scene loads, so the 75 on show must come from the stored setting.
// The music's volume is 0.3 in the scene file, so the 1.0 found after one frame was set by the
// code.
TEST_F(MainMenuTest, FirstFrameStartsTheMenu) {
    pt::prefs::set_int(Keys::TotalCoinsEarned, 75);
    pt::time::set_scale(0.01f);  // as a paused level may leave it
    MainMenu_Manager& m = open();
    EXPECT_EQ(pt::time::scale(), 1.0f);
    auto& music = component_at<pt::AudioSource>("Sound/Music");
    EXPECT_TRUE(music.is_playing());
    ASSERT_NE(music.clip, nullptr);
    EXPECT_EQ(music.clip->name(), "Menu");
    EXPECT_EQ(music.volume, 1.0f);
    EXPECT_EQ(component_at<pt::Text>("Coins").text, "75");
    EXPECT_EQ(pt::log::count("Analytics: Main_menu"), 1u);
    EXPECT_EQ(MainMenu_Manager::mmsh.get(), &m);

    // The coin text follows the wallet.
    StoreScriptHandler::storeScript->setTotalEarnedCoins(90);
    EXPECT_EQ(component_at<pt::Text>("Coins").text, "90");
}

// The second menu is loaded additively, which leaves the first one alive, so the first stays
// registered. The later open() loads in single mode: the first menu goes with its scene, and the
// menu that comes next can take its place.
TEST_F(MainMenuTest, OnlyAMenuStartingWithoutALiveOneRegisters) {
    MainMenu_Manager& first = open();
    write_content("scenes/menu2.json", R"({"objects": [{"name": "Menu2", "components": [
        {"type": "Text"},
        {"type": "MainMenu_Manager", "fields": {"UserCoinsText": "Menu2"}}]}]})");
    ASSERT_NE(engine_.scenes().load_file_now("scenes/menu2.json", pt::LoadMode::additive), nullptr);
    frames(1);
    EXPECT_EQ(MainMenu_Manager::mmsh.get(), &first);

    // Coming back to the menu: the old one is gone, the new one registers.
    MainMenu_Manager& again = open();
    EXPECT_NE(&again, &first);
    EXPECT_EQ(MainMenu_Manager::mmsh.get(), &again);
}

TEST_F(MainMenuTest, PanelButtons) {
    MainMenu_Manager& m = open();
    m.settingsDialougStatus(true);
    EXPECT_TRUE(obj("Settings").active_self());
    m.settingsDialougStatus(false);
    EXPECT_FALSE(obj("Settings").active_self());
    m.GotoShop();
    EXPECT_TRUE(obj("Shop").active_self());
    m.PlayButtonClickSound();
    auto& sfx = component_at<pt::AudioSource>("Sound/Sfx");
    EXPECT_TRUE(sfx.is_playing());
    EXPECT_EQ(sfx.clip->name(), "Click");

    // Both are shown in the scene file, so they are hidden first; otherwise the checks after
    // ExitCancel() would pass even if it did nothing.
    obj("Parrot").set_active(false);
    obj("Butterfly").set_active(false);
    m.ExitCancel();
    EXPECT_TRUE(obj("Parrot").active_self());
    EXPECT_TRUE(obj("Butterfly").active_self());
    // Checked between the two calls, so that the request seen below can only come from Exitbtn().
    EXPECT_FALSE(pt::device::quit_requested());
    m.Exitbtn();
    EXPECT_TRUE(pt::device::quit_requested());
}

TEST_F(MainMenuTest, BackKeyOpensTheExitPanel) {
    open();
    // Some frames without the key come first, to show that the panel stays closed until the key is
    // pressed.
    frames(5);
    EXPECT_FALSE(obj("Exit").active_self());
    engine_.input().press_key(pt::input::Key::escape);
    frames(1);
    EXPECT_TRUE(obj("Exit").active_self());
    EXPECT_FALSE(obj("Parrot").active_self());
    EXPECT_FALSE(obj("Butterfly").active_self());
}

// The state belongs to the menu component, but the listener volume outlives the scene, so the two
// can disagree after a reload. As state and volume the test goes: on 1, off 0, on 1, off 0, then
// reloaded on 0, off 0, on 1.
TEST_F(MainMenuTest, SoundToggleStartsOnAgainAfterLeavingMuted) {
    MainMenu_Manager& m = open();
    m.SoundToggle();
    EXPECT_FALSE(m.soundState);
    EXPECT_EQ(spriteOf("SoundButton"), "Off");
    EXPECT_EQ(pt::audio::listener_volume(), 0.0f);
    m.SoundToggle();
    EXPECT_TRUE(m.soundState);
    EXPECT_EQ(spriteOf("SoundButton"), "On");
    EXPECT_EQ(pt::audio::listener_volume(), 1.0f);

    // Muted, off to another scene and back: the toggle is "on" again over a silent game, so
    // the first press keeps the sound off and the second turns it on.
    m.SoundToggle();
    MainMenu_Manager& back = open();
    EXPECT_TRUE(back.soundState);
    EXPECT_EQ(pt::audio::listener_volume(), 0.0f);
    back.SoundToggle();
    EXPECT_FALSE(back.soundState);
    EXPECT_EQ(spriteOf("SoundButton"), "Off");
    EXPECT_EQ(pt::audio::listener_volume(), 0.0f);
    back.SoundToggle();
    EXPECT_EQ(pt::audio::listener_volume(), 1.0f);
    EXPECT_EQ(spriteOf("SoundButton"), "On");
}

TEST_F(MainMenuTest, SkyTurnsTwoDegreesPerSecondOfGameTime) {
    const auto* sky = pt::find_asset<pt::Material>("Sky");
    ASSERT_NE(sky, nullptr);
    pt::render::set_sky_material(sky);
    open();
    // With the frame run by open() this makes 60 frames, one second of game time, so the sky has
    // turned 2 degrees. The next 60 run at half scale and add half a second, or 1 degree, which
    // gives 3; counting real time would give 4. One frame's turn is about 0.033 degrees, so the
    // 0.05 allows for one frame more or less.
    frames(59);
    EXPECT_NEAR(sky->get_float("_Rotation"), 2.0 * pt::time::since_start(), 1e-3);
    EXPECT_NEAR(sky->get_float("_Rotation"), 2.0, 0.05);
    pt::time::set_scale(0.5f);
    frames(60);
    EXPECT_NEAR(sky->get_float("_Rotation"), 3.0, 0.05) << "game time, not real time";
}

TEST_F(MainMenuTest, SimulatedFillGrowsEachFrameUntilFull) {
    MainMenu_Manager& m = open(R"("isLoading": true)");
    auto& bar = component_at<pt::Image>("Loading/Bar");
    // The fill grows by 0.006 a frame and open() has already run one. Nine more make ten, or
    // 0.060. It is full after 167 frames (167 x 0.006 = 1.002), so the 200 that follow are more
    // than enough, and the exact comparison with 1 shows that the value is held there.
    EXPECT_NEAR(bar.fill_amount(), 0.006, 1e-5) << "after the first frame";
    frames(9);
    EXPECT_NEAR(bar.fill_amount(), 0.060, 1e-4);
    EXPECT_TRUE(m.isLoading);
    frames(200);
    EXPECT_EQ(bar.fill_amount(), 1.0f);
    EXPECT_FALSE(m.isLoading);

    // Without the flag nothing moves.
    MainMenu_Manager& idle = open();
    frames(10);
    EXPECT_FALSE(idle.isLoading);
    EXPECT_EQ(component_at<pt::Image>("Loading/Bar").fill_amount(), 0.0f);
}

TEST_F(MainMenuTest, PlayLoadsTheCharacterStoreOnceBehindTheLoadingPanel) {
    MainMenu_Manager& m = open();
    m.Play();
    m.Play();  // a double tap
    EXPECT_TRUE(obj("Loading").active_self());
    EXPECT_FALSE(obj("Parrot").active_self());
    EXPECT_FALSE(obj("Butterfly").active_self());
    // No frame has run since Play(), so this is the text the panel opens with.
    EXPECT_EQ(component_at<pt::Text>("Loading/Percent").text, "0%");
    // The load takes a number of frames the test does not fix. The limit of 20 makes a load that
    // never finishes fail at the next check instead of hanging the test.
    for (int i = 0; i < 20 && pt::scenes::active_name() != "CharacterStore"; ++i) frames(1);
    EXPECT_EQ(pt::scenes::active_name(), "CharacterStore");
    // A second load started by the double tap would need time to show, so more frames run before
    // the records are compared; it would add a second "CharacterStore.create".
    frames(10);
    EXPECT_THAT(events(), ElementsAre("CharacterStore.create"));
    // The store's scene file has no SoundManager of its own, so the one alive here came over from
    // the menu scene.
    EXPECT_TRUE(SoundManager::_SoundManager) << "the music carries on into the store";
}

// The outbound links reach the browser as one argument each, only as http or https.
TEST_F(MainMenuTest, LinksOpenOnlyWebAddressesAndNeverThroughAShell) {
    expect_error("Refused to open address: file:///etc/passwd");
    const pt::testing::TempDir browser_dir;
    const fs::path dir = browser_dir.path();
    const fs::path record = dir / "record";
    const fs::path script = dir / "browser";
    // The script stands in for the browser and appends the number of its arguments, a bar and the
    // first argument, closed by a zero byte. An address cannot contain that byte, so records stay
    // apart whatever characters they hold. Appending keeps the records of earlier calls.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\0' \"$#\" \"$1\" >> '" << record.string()
                          << "'\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    pt::engine::set_browser_command(script.string());

    // This address is full of characters a shell would act on. If one ever read it as a command,
    // the touch would create the file "pwned"; ${IFS} takes the place of the space between the
    // command and its argument.
    const std::string sneaky =
        "https://pawtown.example/privacy?q=$(touch${IFS}" + (dir / "pwned").string() + ")&a=`id`;b";
    MainMenu_Manager& m = open(R"("privacyPolicyUrl": ")" + sneaky + R"(",
        "moreAppsUrl": "file:///etc/passwd",
        "storePageUrlPrefix": "https://play.google.com/store/apps/details?id=")");
    pt::log::clear();
    m.OpenPrivacyLink();
    m.OpenMoreapps();
    m.rateUsApp();
    EXPECT_EQ(pt::log::count("Refused to open address: file:///etc/passwd"), 1u);

    std::vector<std::string> got;
    // The browser is a process of its own and may write its record after the call has returned, so
    // the file is polled. Two records are awaited, not three, since the file: address is refused.
    // Each pass reads the file again from the start, which is why the list is cleared first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        got.clear();
        std::string item;
        while (std::getline(text, item, '\0')) got.push_back(item);
    }
    std::sort(got.begin(), got.end());
    EXPECT_THAT(got, ElementsAre("1|" + sneaky, "1|https://play.google.com/store/apps/details?id=" +
                                                    pt::device::application_identifier()));
    EXPECT_FALSE(fs::exists(dir / "pwned")) << "nothing of the address ran";
}

}  // namespace
