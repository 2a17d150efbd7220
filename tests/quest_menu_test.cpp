// The quest menu's panels on a small menu scene: the way between the main menu, the dog, mode
// and level panels; the back key and the exit dialogue; the level list of mode 1 and its
// rewarded video; playing a level or a dog once however often it is pressed; the sound
// toggle, the turning sky and the outbound links.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "ad_service_fixture.h"
#include "engine/device_backend.h"
#include "game/audio/SoundManager_Script.h"
#include "game/services/GoogleAdMobController.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "quest_flow/menus/Menus_Script_Handler.h"
#include "test_support.h"

using pt::testing::component_at;

namespace {

using pt::testing::events;
using ::testing::ElementsAre;

// Records its creation, to tell how often the gameplay scene was loaded.
class QuestLoadProbe : public pt::Behaviour {
  public:
    // The object's name makes the event: the one in scenes/gameplay.json gives "Gameplay.create",
    // once for every time that scene is loaded.
    void awake() override { events().push_back(game_object().name() + ".create"); }
};
OWN_COMPONENT(QuestLoadProbe)

constexpr int Levels = 5;

// Builds the level entries and the list of paths to them in one loop, so that item j of
// levels_Mode1 is always Level j + 1. All entries start locked with their button disabled, so an
// open one was opened by the menu.
std::string MenuScene() {
    std::string entries, refs;
    for (int j = 0; j < Levels; ++j) {
        // Levels are numbered from 1 while the loop counts from 0, so the entries run from Level1
        // to Level5.
        const std::string n = std::to_string(j + 1);
        // The std::string around the separator is needed because two plain character pointers
        // cannot be joined with +.
        entries += std::string(j ? ", " : "") + R"({"name": "Level)" + n +
                   R"(", "components": [{"type": "Button", "fields": {"interactable": false}}],
                   "children": [{"name": "Lock"}]})";
        refs += std::string(j ? ", " : "") + "\"Canvas/Levels/Level" + n + "\"";
    }
    // The paths go into the menu's levels_Mode1 and the entries under Canvas/Levels, with the
    // video button after them. Of the panels only Main starts active. The dog camera starts
    // enabled, so a test switches it off before checking that a button brings it back.
    return R"({"objects": [
  {"name": "Ads", "components": [{"type": "GoogleAdMobController",
    "fields": {"RewardedID": "level-unit"}}]},
  {"name": "Sound", "components": [{"type": "SoundManager_Script", "fields": {"mmSound": "Tune", "buttonClick": "Click"}}],
   "children": [{"name": "Music", "components": [{"type": "AudioSource"}]}, {"name": "Unused"},
                {"name": "Click", "components": [{"type": "AudioSource"}]}, {"name": "Result"}]},
  {"name": "Menu", "components": [{"type": "Menus_Script_Handler", "fields": {
    "main_menu_screen": "Canvas/Main", "Dog_Selection_Panel": "Canvas/Dogs",
    "Dog_Selection_Camera": "DogCamera", "Mode_Selections": "Canvas/Modes",
    "level_selection": "Canvas/Levels", "levels_Mode1": [)" +
           refs + R"(],
    "rewardedAdsButton": "Canvas/Levels/Video", "loadingScreenObject": "Canvas/Loading",
    "ClosePannel": "Canvas/Exit", "_DaySky": "DaySky", "_NightSky": "NightSky",
    "soundButton": "Canvas/Main/Sound", "soundOn": "On", "SoundOff": "Off",
    "privacyPolicyUrl": "https://pawtown.example/privacy",
    "storePageUrl": "https://pawtown.example/store",
    "moreAppsUrl": "https://pawtown.example/more",
    "facebookPageUrl": "https://pawtown.example/social"}}]},
  {"name": "DogCamera", "components": [{"type": "Camera"}]},
  {"name": "Canvas", "children": [
    {"name": "Main", "children": [{"name": "Sound", "components": [{"type": "Image", "fields": {"sprite": "On"}}]}]},
    {"name": "Dogs", "active": false}, {"name": "Modes", "active": false},
    {"name": "Levels", "active": false, "children": [)" +
           entries + R"(, {"name": "Video"}]},
    {"name": "Exit", "active": false}, {"name": "Loading", "active": false}]}
]})";
}

// A test calls Boot, presses the menu's buttons by calling its methods, and reads the result from
// the panels, the stored settings or the active scene. The base fixture supplies the simulated
// video ads.
class QuestMenuTest : public pt::testing::AdServiceFixture {
  protected:
    QuestMenuTest() {
        ResetStatics();
        // Both skies start with a rotation of 0, so the test of the turning sky holds whichever
        // environment is drawn. The click lasts only 0.2 seconds, so tests look for it right after
        // the press.
        write_content("assets/menu.json", R"({"sprites": ["On", "Off"],
            "materials": [{"name": "DaySky", "floats": {"_Rotation": 0}},
                          {"name": "NightSky", "floats": {"_Rotation": 0}}],
            "clips": [{"name": "Click", "length": 0.2}, {"name": "Tune", "length": 60}]})");
        write_content("scenes/menu.json", MenuScene());
        // The probe is this scene's only component, and its events show how many times the
        // gameplay was loaded.
        write_content("scenes/gameplay.json", R"({"objects": [{"name": "Gameplay",
            "components": [{"type": "QuestLoadProbe"}]}]})");
        write_content("scenes/night.json", R"({"objects": [{"name": "Night"}]})");
        write_content("scenes/day.json", R"({"objects": [{"name": "Day"}]})");
        // The order sets the numbers by which scenes are loaded: Boot asks for 0, the menu. The
        // list is given directly here, with no flow file.
        engine_.scenes().set_build_list({{"QuestMenu", "scenes/menu.json"},
                                         {"Gameplay", "scenes/gameplay.json"},
                                         {"NightEnvironment", "scenes/night.json"},
                                         {"DayEnvironment", "scenes/day.json"}});
        // Takes out the base fixture's scene, so that lookups by path find the menu's objects.
        engine_.world().remove_scene(*scene_);
    }
    // Puts back the scale that some tests slow down, and clears the handles while the base class's
    // engine still exists.
    ~QuestMenuTest() override {
        pt::time::set_scale(1);
        ResetStatics();
    }
    static void ResetStatics() {
        SoundManager_Script::_instance.reset();
        GoogleAdMobController::AdUtility.reset();
    }
    // Boots the menu as the game starts and runs its first frame.
    Menus_Script_Handler& Boot() {
        // May be called several times in one test: a single-mode load replaces the previous scene,
        // and references into the old menu must not be used afterwards. Stored settings stay as
        // they are.
        engine_.scenes().load(0, pt::LoadMode::single);
        engine_.scenes().end_of_frame();
        frames(1);
        return component_at<Menus_Script_Handler>("Menu");
    }
    // Which panels show: main, dogs, modes, levels, exit.
    std::vector<bool> Panels() {
        // The comparisons in the tests rely on this order, so a new panel belongs at the end and
        // in every expected list.
        return {Shown("Canvas/Main"), Shown("Canvas/Dogs"), Shown("Canvas/Modes"),
                Shown("Canvas/Levels"), Shown("Canvas/Exit")};
    }
    // The levels whose entry is open: no lock, button pressable.
    std::vector<int> OpenLevels() {
        // Judges an entry by its lock and also checks that its button agrees, so a level that is
        // half opened fails with its path in the message. It also works while the level panel is
        // closed, because Shown ignores the parents.
        std::vector<int> open;
        for (int n = 1; n <= Levels; ++n) {
            const std::string entry = "Canvas/Levels/Level" + std::to_string(n);
            const bool unlocked = !Shown(entry + "/Lock");
            EXPECT_EQ(component_at<pt::Button>(entry).interactable, unlocked) << entry;
            if (unlocked) open.push_back(n);
        }
        return open;
    }
    void BackKey() {
        // The press is queued first and the frame run afterwards, so the menu meets the key in its
        // update.
        engine_.input().press_key(pt::input::Key::escape);
        frames(1);
    }
    void Seconds(double s) {
        const double until = pt::time::since_start() + s;
        while (pt::time::since_start() < until - 1e-9) frames(1);
    }
    bool CameraOn() { return component_at<pt::Camera>("DogCamera").enabled(); }
    // Plays the video that is showing to its end: it pays the screen that asked.
    void WatchVideo() {
        // An ASSERT in a helper leaves only the helper, so the test goes on after a failure here.
        ASSERT_TRUE(Video().is_showing());
        // 61 frames are enough for the simulated video to run out, as the next check confirms.
        frames(61);
        ASSERT_FALSE(Video().is_showing());
    }
    static pt::ads::RewardBasedVideoAd Video() { return pt::ads::RewardBasedVideoAd::instance(); }

    pt::GameObject& Find(const std::string& path) { return pt::testing::object_at(path); }
    // Reads the object's own flag and not its parents', unlike Active in the other fixtures. A
    // lock can thus count as shown inside a closed panel.
    bool Shown(const std::string& path) { return Find(path).active_self(); }
};

TEST_F(QuestMenuTest, ThePanelsLeadFromTheMainMenuToTheDogsModesAndLevelsAndBack) {
    Menus_Script_Handler& menu = Boot();
    EXPECT_EQ(Panels(), (std::vector<bool>{true, false, false, false, false}));
    menu.playButton();
    EXPECT_EQ(Panels(), (std::vector<bool>{false, true, false, false, false}));
    EXPECT_TRUE(component_at<pt::AudioSource>("Sound/Click").is_playing()) << "a click";
    // Switched off by hand, so that the check further down proves the back button turned it on.
    component_at<pt::Camera>("DogCamera").set_enabled(false);
    menu.backButton_Dogselection();
    EXPECT_EQ(Panels(), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_TRUE(CameraOn());

    // The dog panel's way to the modes is the scene's wiring.
    menu.playButton();
    // Does by hand what the scene's wiring would do, since this small scene has no button events
    // for it.
    Find("Canvas/Dogs").set_active(false);
    Find("Canvas/Modes").set_active(true);
    component_at<pt::Camera>("DogCamera").set_enabled(false);
    menu.backbutton_Modeselection();
    EXPECT_EQ(Panels(), (std::vector<bool>{false, true, false, false, false}));
    EXPECT_TRUE(CameraOn());

    Find("Canvas/Dogs").set_active(false);
    Find("Canvas/Modes").set_active(true);
    EXPECT_FALSE(menu.inLevelSelection_mode1);
    menu.Select_Mode1();
    EXPECT_EQ(Panels(), (std::vector<bool>{false, false, false, true, false}));
    EXPECT_TRUE(menu.inLevelSelection_mode1);
    menu.backButton_levelselection();
    EXPECT_EQ(Panels(), (std::vector<bool>{false, false, true, false, false}));
    EXPECT_TRUE(menu.inLevelSelection_mode1) << "never cleared";
}

TEST_F(QuestMenuTest, TheBackKeyOpensTheExitDialogueUntilTheLevelPanelHasBeenOpened) {
    Menus_Script_Handler& menu = Boot();
    menu.playButton();
    // The exit dialogue opens on top: the dog panel stays active beneath it.
    BackKey();
    EXPECT_EQ(Panels(), (std::vector<bool>{false, true, false, false, true}));
    menu.No_Exit();
    EXPECT_FALSE(Shown("Canvas/Exit"));

    // From the level panel and back to the modes: the back key now leads to the main menu and
    // leaves the mode panel as it is.
    Find("Canvas/Dogs").set_active(false);
    Find("Canvas/Modes").set_active(true);
    menu.Select_Mode1();
    menu.backButton_levelselection();
    // Off again, so that the camera check after the back key means something.
    component_at<pt::Camera>("DogCamera").set_enabled(false);
    BackKey();
    EXPECT_EQ(Panels(), (std::vector<bool>{true, false, true, false, false}));
    EXPECT_TRUE(CameraOn());

    menu.Yes_Exit();
    EXPECT_TRUE(pt::device::quit_requested());
}

TEST_F(QuestMenuTest, TheLevelListOpensTheStoredNumberOfLevels) {
    struct Case {
        // Also decides how the loop prepares the store: a negative value deletes the key, any
        // other is written to it.
        int stored;  // -1: never written
        std::vector<int> open;
        bool videoButton;
    };
    // The last case stores 7 for a list of five: all five open, the video button is hidden, and
    // the menu still reports 7 and not 5.
    const Case cases[] = {
        {-1, {1}, true},  // a new player: one open level, and the video offered
        {3, {1, 2, 3}, true},
        {Levels, {1, 2, 3, 4, 5}, false},
        {Levels + 2, {1, 2, 3, 4, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The store carries over from one case to the next, so the key has to be deleted to look
        // like a new player's.
        if (c.stored < 0)
            pt::prefs::delete_key("unlockLevel_mode1");
        else
            pt::prefs::set_int("unlockLevel_mode1", c.stored);
        Menus_Script_Handler& menu = Boot();
        // Cleared after the boot, so the count at the end covers only what Select_Mode1 logs in
        // this case.
        pt::log::clear();
        // Slowed on purpose, to show that opening the level list sets the scale back to 1.
        pt::time::set_scale(0.001f);
        menu.Select_Mode1();
        EXPECT_EQ(pt::time::scale(), 1.0f);
        EXPECT_EQ(OpenLevels(), c.open);
        EXPECT_EQ(Shown("Canvas/Levels/Video"), c.videoButton);
        // A missing key reads as 1, so a new player has the first level open.
        EXPECT_EQ(menu.playerPrefUnlockValue_mode1, c.stored < 0 ? 1 : c.stored);
        EXPECT_EQ(pt::log::count("value of mode 1 " + std::to_string(c.stored < 0 ? 1 : c.stored)),
                  1u);
    }
}

TEST_F(QuestMenuTest, AnOpenLevelStartsTheGameplayAndALockedOneIsIgnored) {
    pt::prefs::set_int("unlockLevel_mode1", 2);
    Menus_Script_Handler& menu = Boot();
    // The cover uses the same loading screen, so it has to be gone before the screen's absence can
    // show that level 3 was ignored.
    Seconds(4.1);  // past the start-up cover
    menu.Select_Mode1();
    menu.PlayLevel(3);
    EXPECT_FALSE(Shown("Canvas/Loading"));
    // Longer than the 2.5 second loading delay, so a load wrongly started would have happened by
    // now.
    Seconds(3);
    EXPECT_EQ(pt::scenes::active_name(), "QuestMenu");

    menu.PlayLevel(2);
    EXPECT_TRUE(Shown("Canvas/Loading"));
    EXPECT_TRUE(component_at<pt::AudioSource>("Sound/Click").is_playing());
    // Stops just short of the 2.5 second delay; the 0.1 that follows takes it to 2.55.
    Seconds(2.45);
    EXPECT_EQ(pt::scenes::active_name(), "QuestMenu");
    Seconds(0.1);
    EXPECT_EQ(pt::scenes::active_name(), "Gameplay");
}

TEST_F(QuestMenuTest, LevelsAboveNineOpenWithoutALookAtTheirLock) {
    Menus_Script_Handler& menu = Boot();
    // The level panel has not been opened and no entry 10 exists, so the load cannot have depended
    // on a lock.
    menu.PlayLevel(10);  // there are only five entries
    Seconds(2.6);
    EXPECT_EQ(pt::scenes::active_name(), "Gameplay");
}

TEST_F(QuestMenuTest, TheGameplayLoadsOnceHoweverOftenItIsAskedFor) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. The comma
        // operator in them makes both presses in turn with no frame in between, like a very fast
        // double tap.
        void (*press)(Menus_Script_Handler&);
    };
    const Case cases[] = {
        {"a double tap on the dog",
         [](Menus_Script_Handler& m) { m.Select_Dog(), m.Select_Dog(); }},
        {"a level after the dog", [](Menus_Script_Handler& m) { m.Select_Dog(), m.PlayLevel(1); }},
        {"a double tap on a level",
         [](Menus_Script_Handler& m) { m.PlayLevel(1), m.PlayLevel(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The event list is shared by all cases, so without this each later one would also count
        // the loads before it.
        events().clear();
        Menus_Script_Handler& menu = Boot();
        menu.Select_Mode1();
        c.press(menu);
        // Half a second longer than the delay, which leaves time for a second load to show itself
        // as a second event.
        Seconds(3);
        EXPECT_EQ(pt::scenes::active_name(), "Gameplay");
        EXPECT_THAT(events(), ElementsAre("Gameplay.create"));
    }
}

TEST_F(QuestMenuTest, AWatchedVideoOpensOneMoreLevelOncePerVideo) {
    Menus_Script_Handler& menu = Boot();
    frames(6);  // the video service starts and loads its first video
    menu.Select_Mode1();
    menu.showRewardedAd();
    WatchVideo();
    EXPECT_EQ(pt::prefs::get_int("unlockLevel_mode1"), 2) << "from the one level a new player has";
    EXPECT_EQ(OpenLevels(), (std::vector<int>{1, 2}));
    // The reward was already paid for this video, so the repeated report must leave the stored
    // number at 2.
    menu.RewardedVideoComplete();  // the same video reported a second time
    EXPECT_EQ(pt::prefs::get_int("unlockLevel_mode1"), 2);

    // Three more videos take the number from 2 to 5, which is Levels; a different number of levels
    // needs a different count here.
    for (int video = 0; video < 3; ++video) {
        // Time for the next video to load, as after the boot.
        frames(6);
        menu.showRewardedAd();
        WatchVideo();
    }
    EXPECT_EQ(pt::prefs::get_int("unlockLevel_mode1"), Levels);
    EXPECT_EQ(OpenLevels(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(Shown("Canvas/Levels/Video")) << "nothing left to open";
}

TEST_F(QuestMenuTest, AVideoThatCannotShowOpensNothing) {
    // Set before the boot, so that the service's first request for a video already goes unfilled.
    set_fill_rate(0);
    Menus_Script_Handler& menu = Boot();
    frames(6);
    menu.Select_Mode1();
    menu.showRewardedAd();
    // More than the 61 frames a video takes, so one that did show would have finished and paid.
    frames(70);
    menu.RewardedVideoComplete();  // a report for no video of this screen's
    // Checks that the key was never written, which is stricter than reading 1, the value a missing
    // key stands for anyway.
    EXPECT_FALSE(pt::prefs::has_key("unlockLevel_mode1"));
    EXPECT_EQ(OpenLevels(), (std::vector<int>{1}));
}

TEST_F(QuestMenuTest, TheSoundToggleMutesAndRestoresEverythingAndTheSkyTurns) {
    Menus_Script_Handler& menu = Boot();
    menu.SoundToggle();
    // Muting works on the listener, which affects every source at once, and not on the music
    // alone.
    EXPECT_EQ(pt::audio::listener_volume(), 0.0f);
    EXPECT_EQ(component_at<pt::Image>("Canvas/Main/Sound").sprite->name(), "Off");
    menu.SoundToggle();
    EXPECT_EQ(pt::audio::listener_volume(), 1.0f);
    EXPECT_EQ(component_at<pt::Image>("Canvas/Main/Sound").sprite->name(), "On");

    Seconds(2);
    const pt::Material* sky = pt::render::sky_material();
    ASSERT_NE(sky, nullptr);
    // The sky turns 0.4 units per second of game time, so about 0.8 after two seconds. The
    // tolerance of 0.02 allows for 0.05 seconds of difference, since the rotation is updated once
    // a frame.
    EXPECT_NEAR(sky->get_float("_Rotation"), 0.4 * pt::time::since_start(), 0.02);
}

TEST_F(QuestMenuTest, TheLinksOpenTheirConfiguredAddresses) {
    std::vector<std::string> opened;
    // The opener replaces the real one, so no browser starts. It copies each address into a
    // string, because a string_view does not own its text.
    pt::engine::set_url_opener([&](std::string_view url) { opened.emplace_back(url); });
    Menus_Script_Handler& menu = Boot();
    menu.privacyButton_Click();
    menu.rateUSButton();
    menu.moreAppsButton();
    menu.Facebook();
    EXPECT_THAT(opened,
                ElementsAre("https://pawtown.example/privacy", "https://pawtown.example/store",
                            "https://pawtown.example/more", "https://pawtown.example/social"));
    // Must happen before the test returns, as the opener holds a reference to the local vector.
    pt::engine::set_url_opener(nullptr);
}

}  // namespace
