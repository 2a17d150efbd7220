// The quest flow's menu scene (scene 0 of its build list). It switches between the main-menu,
// dog-selection, mode-selection and level-selection panels, keeps the level list of the only
// mode ("mode 1"), adds a day or night environment behind the menu, covers the menu for its
// first 4 s, starts the menu music and opens the quest gameplay behind the loading screen
// 2.5 s after a dog or a level is chosen. The back key opens the exit dialogue, or, once the
// level panel has been opened, goes back to the main menu. A rewarded video on the level panel
// opens one more level.
//
// Both waits are in game time; the menu sets the time scale to 1 when it is created and
// activated, so a pause left over from the gameplay scene cannot stretch them. The cover and
// the loader share one loading screen: a dog chosen within the first 4 s has its loading
// screen hidden when the cover ends, while the loader still waits out its 2.5 s.
#pragma once

#include <string>

#include "game/services/RewardedVideoListenrer.h"
#include "platform/assets.h"
#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/ui.h"

class Menus_Script_Handler : public pt::Behaviour, public RewardedVideoListenrer {
  public:
    // What the next rewarded video pays.
    enum class Rewarded_VideoAd { Rewarded_mode1 = 0 };

    pt::Ref<pt::GameObject> main_menu_screen;
    pt::Ref<pt::GameObject> Dog_Selection_Panel;
    // Shows the dogs; enabled while the dog and mode panels are in use.
    pt::Ref<pt::Camera> Dog_Selection_Camera;
    pt::Ref<pt::GameObject> Mode_Selections;
    pt::Ref<pt::GameObject> level_selection;
    // The level entries of mode 1: entry j is level j + 1; child 0 of an entry is its lock
    // overlay, and the entry carries the level's button.
    pt::EditorArray<pt::Ref<pt::GameObject>> levels_Mode1;
    // Open mode-1 levels, as last read.
    int playerPrefUnlockValue_mode1 = 0;
    // Set when the level panel is first opened; from then on the back key leads to the main
    // menu instead of the exit dialogue.
    bool inLevelSelection_mode1 = false;
    // The level panel's watch-a-video-to-open-a-level button.
    pt::Ref<pt::GameObject> rewardedAdsButton;
    Rewarded_VideoAd modes_rewards = Rewarded_VideoAd::Rewarded_mode1;
    pt::Ref<pt::GameObject> loadingScreenObject;
    // The exit dialogue.
    pt::Ref<pt::GameObject> ClosePannel;
    // The environment drawn: 0 day, 1 night.
    int RandomEnv = 0;
    const pt::Material* _DaySky = nullptr;
    const pt::Material* _NightSky = nullptr;
    // Degrees per second of game time the sky turns.
    float rotatespeed = 0.4f;

    // The sound toggle: its image and the two pictures. The state is not stored: a new visit
    // starts on, whatever the listener's volume.
    pt::Ref<pt::Image> soundButton;
    const pt::Sprite* soundOn = nullptr;
    const pt::Sprite* SoundOff = nullptr;
    bool soundState = true;

    // Outbound addresses, set in the menu scene. Only http and https addresses open.
    std::string privacyPolicyUrl;
    std::string storePageUrl;
    std::string moreAppsUrl;
    std::string facebookPageUrl;

    void awake() override;
    void on_enable() override;
    void start() override;
    void update() override;
    void fixed_update() override;
    void on_disable() override;

    void playButton();
    void backButton_Dogselection();
    // The chosen dog's button: leaves for the quest gameplay through the loading screen.
    void Select_Dog();
    void backbutton_Modeselection();
    void Select_Mode1();
    void level_selection_initaliztion();
    void levelCheck_mode1();
    // A level of the level panel, numbered from 1; a locked one (up to level 9) ignores it.
    void PlayLevel(int levelNumber);
    void backButton_levelselection();
    // Offers the video that opens the next level of mode 1.
    void showRewardedAd();
    void RewardedVideoComplete() override;
    void SoundToggle();
    void Yes_Exit();
    void No_Exit();
    void privacyButton_Click();
    void rateUSButton();
    void moreAppsButton();
    void Facebook();
    // The button click, through the flow's lasting sound manager when there is one: the menu
    // scene's own copy removes itself when the player comes back from a quest.
    void PlayButtonClickSound();

    static void reflect(pt::TypeBuilder<Menus_Script_Handler>& t);

  private:
    pt::Routine delay_Sceneload();
    pt::Routine loadScreenDisplay();
    // Starts the fixed-delay loader once: presses while it is pending change nothing.
    void StartGameplayLoad();
    void rewardedAdCompleted();

    bool loadPending_ = false;
    // A video of the level panel is showing and has not paid yet.
    bool rewardPending_ = false;
};

PT_ENUM_NAMES(Menus_Script_Handler::Rewarded_VideoAd, "Rewarded_mode1")
