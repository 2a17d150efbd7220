/*
 * Runs the menu by switching panel objects on and off from button handlers. Both ways into the
 * gameplay, Select_Dog and PlayLevel, meet in StartGameplayLoad, where loadPending_ is raised to
 * hold off a second loader. The number of open levels lives in the stored key unlockLevel_mode1:
 * levelCheck_mode1 reads it and unlocks the entries, and a paid video raises it through
 * showRewardedAd, RewardedVideoComplete and rewardedAdCompleted, in that order. The timed waits
 * are routines, so the menu keeps updating meanwhile.
 */
#include "quest_flow/menus/Menus_Script_Handler.h"

#include <string>

#include "game/audio/SoundManager_Script.h"
#include "game/services/CustomAnalytics.h"
#include "game/services/GoogleAdMobController.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/fault.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "quest_flow/world/QuestEnvironment.h"

namespace {
constexpr float LoaderDelay = 2.5f;
constexpr float StartupCover = 4.0f;
// Levels above this number open without a look at their lock.
constexpr int LastLockedLevel = 9;

void ClickSound() {
    if (SoundManager_Script::_instance) SoundManager_Script::_instance->buttonClickSound();
}

// The lock overlay of a level entry: its first child.
pt::GameObject& LockOf(pt::GameObject& entry) {
    // Child 0 must exist and stay the lock: PlayLevel and levelCheck_mode1 find it by position,
    // not by name.
    return entry.transform().child(0).game_object();
}
}  // namespace

void Menus_Script_Handler::reflect(pt::TypeBuilder<Menus_Script_Handler>& t) {
    using M = Menus_Script_Handler;
    // The strings are separate from the C++ names, so renaming a member leaves its registered name
    // as it was. Some registered values are results rather than settings: on_enable overwrites
    // RandomEnv, and levelCheck_mode1 overwrites playerPrefUnlockValue_mode1.
    t.field("main_menu_screen", &M::main_menu_screen)
        .field("Dog_Selection_Panel", &M::Dog_Selection_Panel)
        .field("Dog_Selection_Camera", &M::Dog_Selection_Camera)
        .field("Mode_Selections", &M::Mode_Selections)
        .field("level_selection", &M::level_selection)
        .field("levels_Mode1", &M::levels_Mode1)
        .field("playerPrefUnlockValue_mode1", &M::playerPrefUnlockValue_mode1)
        .field("inLevelSelection_mode1", &M::inLevelSelection_mode1)
        .field("rewardedAdsButton", &M::rewardedAdsButton)
        .field("modes_rewards", &M::modes_rewards)
        .field("loadingScreenObject", &M::loadingScreenObject)
        .field("ClosePannel", &M::ClosePannel)
        .field("RandomEnv", &M::RandomEnv)
        .field("_DaySky", &M::_DaySky)
        .field("_NightSky", &M::_NightSky)
        .field("rotatespeed", &M::rotatespeed)
        .field("soundButton", &M::soundButton)
        .field("soundOn", &M::soundOn)
        .field("SoundOff", &M::SoundOff)
        .field("soundState", &M::soundState)
        .field("privacyPolicyUrl", &M::privacyPolicyUrl)
        .field("storePageUrl", &M::storePageUrl)
        .field("moreAppsUrl", &M::moreAppsUrl)
        .field("facebookPageUrl", &M::facebookPageUrl)
        .op("playButton", &M::playButton)
        .op("backButton_Dogselection", &M::backButton_Dogselection)
        .op("Select_Dog", &M::Select_Dog)
        .op("backbutton_Modeselection", &M::backbutton_Modeselection)
        .op("Select_Mode1", &M::Select_Mode1)
        .op("level_selection_initaliztion", &M::level_selection_initaliztion)
        .op("levelCheck_mode1", &M::levelCheck_mode1)
        .op("PlayLevel", &M::PlayLevel)
        .op("backButton_levelselection", &M::backButton_levelselection)
        .op("showRewardedAd", &M::showRewardedAd)
        .op("RewardedVideoComplete", &M::RewardedVideoComplete)
        .op("SoundToggle", &M::SoundToggle)
        .op("Yes_Exit", &M::Yes_Exit)
        .op("No_Exit", &M::No_Exit)
        .op("privacyButton_Click", &M::privacyButton_Click)
        .op("rateUSButton", &M::rateUSButton)
        .op("moreAppsButton", &M::moreAppsButton)
        .op("Facebook", &M::Facebook)
        .op("PlayButtonClickSound", &M::PlayButtonClickSound);
}

void Menus_Script_Handler::awake() {
    pt::time::set_scale(1);
    CustomAnalytics::logDesignEvent("GameStarted");
}

void Menus_Script_Handler::on_enable() {
    // Select_Dog leaves the camera off, so each activation has to switch it back on.
    pt::require(Dog_Selection_Camera).set_enabled(true);
    pt::time::set_scale(1);
    RandomEnv = PickQuestEnvironment(_DaySky, _NightSky);
}

void Menus_Script_Handler::start() {
    if (SoundManager_Script::_instance) {
        SoundManager_Script& sound = *SoundManager_Script::_instance;
        sound.playMusic_Sound(sound.mmSound);
    }
    start_routine(loadScreenDisplay());
}

void Menus_Script_Handler::update() {
    if (!pt::input::back_key_down()) return;
    // Once the level panel has been opened, the back key leads to the main menu for the rest
    // of the visit (the mode and level panels stay as they are).
    if (inLevelSelection_mode1)
        backButton_Dogselection();
    else
        pt::require(ClosePannel).set_active(true);
}

void Menus_Script_Handler::fixed_update() {
    // The angle comes from the total running time, not from small steps added up, so a missed tick
    // loses nothing: at 0.4 degrees per second, 100 s give 40 degrees. Without a sky material
    // there is nothing to turn.
    if (const pt::Material* sky = pt::render::sky_material())
        sky->set_float("_Rotation", static_cast<float>(pt::time::since_start()) * rotatespeed);
}

// Hiding the menu ends its loader with it, so the buttons work again when it is shown.
void Menus_Script_Handler::on_disable() {
    loadPending_ = false;
}

void Menus_Script_Handler::playButton() {
    ClickSound();
    // The camera is not switched here, because on_enable and backButton_Dogselection have already
    // left it on.
    pt::require(main_menu_screen).set_active(false);
    pt::require(Dog_Selection_Panel).set_active(true);
}

void Menus_Script_Handler::backButton_Dogselection() {
    pt::require(Dog_Selection_Camera).set_enabled(true);
    ClickSound();
    pt::require(Dog_Selection_Panel).set_active(false);
    pt::require(main_menu_screen).set_active(true);
}

void Menus_Script_Handler::Select_Dog() {
    // Tested before anything changes: a second press during the wait must not switch panels again
    // or start another loader.
    if (loadPending_) return;
    pt::require(Dog_Selection_Camera).set_enabled(false);
    pt::require(Dog_Selection_Panel).set_active(false);
    StartGameplayLoad();
}

void Menus_Script_Handler::backbutton_Modeselection() {
    pt::require(Dog_Selection_Camera).set_enabled(true);
    pt::require(Mode_Selections).set_active(false);
    pt::require(Dog_Selection_Panel).set_active(true);
}

void Menus_Script_Handler::Select_Mode1() {
    pt::require(Mode_Selections).set_active(false);
    pt::require(level_selection).set_active(true);
    inLevelSelection_mode1 = true;
    level_selection_initaliztion();
}

void Menus_Script_Handler::level_selection_initaliztion() {
    // The loader's wait is in game time, so a scale of 0 here would leave a chosen level waiting
    // for ever.
    pt::time::set_scale(1);
    // Absent, the key reads 0 here, so the button stays for a new player.
    if (pt::prefs::get_int("unlockLevel_mode1", 0) >= levels_Mode1.size())
        pt::require(rewardedAdsButton).set_active(false);
    levelCheck_mode1();
}

void Menus_Script_Handler::levelCheck_mode1() {
    // Absent, the key reads 1 here: the first level is always open.
    playerPrefUnlockValue_mode1 = pt::prefs::get_int("unlockLevel_mode1", 1);
    pt::log::info("value of mode 1 " + std::to_string(playerPrefUnlockValue_mode1));
    // Entries from the count on keep the locked look the scene gives them.
    for (int j = 0; j < levels_Mode1.size() && j < playerPrefUnlockValue_mode1; ++j) {
        // Entries are opened here and never locked again. With 10 entries, a stored 3 opens
        // entries 0 to 2, and a stored 12 stops at entry 9.
        pt::GameObject& entry = *levels_Mode1[j];
        LockOf(entry).set_active(false);
        auto* button = entry.get_component<pt::Button>();
        if (!button)
            pt::scene_fault("field levels_Mode1[" + std::to_string(j) + "]: \"" + entry.name() +
                            "\" carries no Button");
        button->interactable = true;
    }
}

// The lock is looked up just for numbers up to LastLockedLevel, so a higher number never touches
// the list. Up to 9, the number must be at least 1 and have an entry, because level 4 reads
// levels_Mode1[3]. A locked level returns before the click sound.
void Menus_Script_Handler::PlayLevel(int levelNumber) {
    if (loadPending_) return;
    if (levelNumber <= LastLockedLevel && LockOf(*levels_Mode1[levelNumber - 1]).active_self())
        return;
    ClickSound();
    StartGameplayLoad();
}

void Menus_Script_Handler::backButton_levelselection() {
    ClickSound();
    pt::require(Mode_Selections).set_active(true);
    pt::require(level_selection).set_active(false);
}

// The video goes through the rewarded video service; the menu opens the level itself when the
// service says the video paid.
void Menus_Script_Handler::showRewardedAd() {
    // Set before the video is requested, because rewardedAdCompleted pays according to this value.
    modes_rewards = Rewarded_VideoAd::Rewarded_mode1;
    GoogleAdMobController& ads =
        pt::require(GoogleAdMobController::AdUtility, "GoogleAdMobController.AdUtility");
    if (ads.ShowRewardedAd(this)) rewardPending_ = true;
}

// One video opens one level, however often the service reports its reward.
void Menus_Script_Handler::RewardedVideoComplete() {
    // This method is also a registered op: called with no video pending, it pays nothing.
    if (!rewardPending_) return;
    rewardPending_ = false;
    rewardedAdCompleted();
}

void Menus_Script_Handler::rewardedAdCompleted() {
    if (modes_rewards != Rewarded_VideoAd::Rewarded_mode1) return;
    // A new player has no key and counts as having 1 level, so the first video stores 2. The
    // raised number is stored before levelCheck_mode1 runs, because that method reads the key
    // again instead of taking a value.
    const int unlocked = pt::prefs::get_int("unlockLevel_mode1", 1) + 1;
    pt::prefs::set_int("unlockLevel_mode1", unlocked);
    // With 10 entries the button goes away when the count rises from 9 to 10, as there is no
    // further level to open.
    if (unlocked >= levels_Mode1.size()) pt::require(rewardedAdsButton).set_active(false);
    levelCheck_mode1();
}

void Menus_Script_Handler::SoundToggle() {
    // The old state is kept because both choices below depend on it after the flip: from on, the
    // picture becomes SoundOff and the listener's volume 0.
    const bool wasOn = soundState;
    soundState = !soundState;
    pt::require(soundButton).sprite = wasOn ? SoundOff : soundOn;
    pt::audio::set_listener_volume(wasOn ? 0.0f : 1.0f);
}

void Menus_Script_Handler::Yes_Exit() {
    pt::device::quit();
}

void Menus_Script_Handler::No_Exit() {
    pt::require(ClosePannel).set_active(false);
}

void Menus_Script_Handler::PlayButtonClickSound() {
    ClickSound();
}

// The addresses are settings of the menu scene. open_url starts the browser directly (never
// through a shell) and refuses anything but http and https, with an error line.
void Menus_Script_Handler::privacyButton_Click() {
    ClickSound();
    pt::device::open_url(privacyPolicyUrl);
}

void Menus_Script_Handler::rateUSButton() {
    ClickSound();
    pt::device::open_url(storePageUrl);
}

void Menus_Script_Handler::moreAppsButton() {
    ClickSound();
    pt::device::open_url(moreAppsUrl);
}

void Menus_Script_Handler::Facebook() {
    pt::device::open_url(facebookPageUrl);
}

void Menus_Script_Handler::StartGameplayLoad() {
    // Raised before the routine starts, so the flag already holds when the loading screen appears.
    // In this class only on_disable lowers it again.
    loadPending_ = true;
    start_routine(delay_Sceneload());
}

pt::Routine Menus_Script_Handler::delay_Sceneload() {
    pt::require(loadingScreenObject).set_active(true);
    co_await pt::wait_seconds(LoaderDelay);
    pt::scenes::load(QuestScenes::Gameplay);
}

// Leaves loadPending_ alone, so the cover by itself does not make Select_Dog or PlayLevel refuse a
// press.
pt::Routine Menus_Script_Handler::loadScreenDisplay() {
    pt::require(loadingScreenObject).set_active(true);
    co_await pt::wait_seconds(StartupCover);
    pt::require(loadingScreenObject).set_active(false);
}
