#include "level_flow/menus/MainMenu_Manager.h"

#include <string>

#include "game/audio/SoundManager.h"
#include "game/services/CustomAnalytics.h"
#include "game/state/PrefsKeys.h"
#include "game/state/StoreScriptHandler.h"
#include "game/ui/CoinCounter.h"
#include "level_flow/menus/LevelScenes.h"
#include "level_flow/menus/LoadProgress.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/time.h"

namespace {

// Both persist from earlier scenes of the level flow; the menu requires them.
SoundManager& Sounds() {
    return pt::require(SoundManager::_SoundManager, "SoundManager._SoundManager");
}

StoreScriptHandler& Wallet() {
    return pt::require(StoreScriptHandler::storeScript, "StoreScriptHandler.storeScript");
}

}  // namespace

void MainMenu_Manager::start() {
    if (!mmsh) mmsh = this;
    // The toggle's state is not stored: a menu visited again after muting starts "on" while
    // the game is still silent, so its first press keeps the sound off and the second brings
    // it back. Players and stored files know it this way.
    OnStart();
    // The coin text follows the wallet from here on: a daily prize claimed on this menu shows
    // at once.
    if (StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get()) {
        pt::Ref<MainMenu_Manager> self(this);
        wallet->coinsChanged.add(id(), "MainMenu_Manager.updateCoins", [self](int) {
            if (MainMenu_Manager* menu = self.get()) menu->updateCoins();
        });
    }
}

void MainMenu_Manager::OnStart() {
    pt::time::set_scale(1);
    Sounds().playMainMenuSounds(1.0f);
    updateCoins();
    CustomAnalytics::logDesignEvent("Main menu");
}

void MainMenu_Manager::update() {
    // The sky turns 2 degrees per second of game time.
    if (const pt::Material* sky = pt::render::sky_material())
        sky->set_float("_Rotation", static_cast<float>(pt::time::since_start() * 2.0));
}

void MainMenu_Manager::late_update() {
    if (pt::input::back_key_down()) {
        exitPanel->set_active(true);
        parrot->set_active(false);
        parrotButterfly->set_active(false);
    }
    if (isLoading) {
        isLoading = false;  // so that a missing bar is reported once, not every frame
        pt::Image& bar = pt::require(LoadingBar);
        bar.set_fill_amount(LoadingBarStep(bar.fill_amount(), 0.006f));
        // The percentage says what the bar shows.
        if (loading_Text) loading_Text->text = LoadProgressText(bar.fill_amount());
        isLoading = bar.fill_amount() < 1.0f;
    }
}

void MainMenu_Manager::updateCoins() {
    CoinCounter::Show(*UserCoinsText, Wallet().getTotalEarnedCoins());
}

void MainMenu_Manager::PlayButtonClickSound() {
    Sounds().playButtonClickSound();
}

void MainMenu_Manager::settingsDialougStatus(bool status) {
    settingsDialoug->set_active(status);
}

void MainMenu_Manager::Play() {
    // A second press while the store loads would queue the same scene change twice.
    if (loadStarted_) return;
    loadStarted_ = true;
    start_routine(LoadScene());
    parrotButterfly->set_active(false);
    parrot->set_active(false);
}

pt::Routine MainMenu_Manager::LoadScene() {
    co_await LoadProgress(LevelScenes::CharacterStore, loadingPanel, loading_Text, LoadingBar);
}

void MainMenu_Manager::SoundToggle() {
    const bool wasOn = soundState;
    soundState = !soundState;
    if (wasOn) {
        soundButton->sprite = SoundOff;
        pt::audio::set_listener_volume(0);
    } else {
        soundButton->sprite = soundOn;
        // Back to the volume of the settings (full when none was chosen), not above it.
        pt::audio::set_listener_volume(pt::prefs::get_float(Keys::Vol, Keys::VolDefault));
    }
}

void MainMenu_Manager::Exitbtn() {
    pt::device::quit();
}

void MainMenu_Manager::ExitCancel() {
    parrotButterfly->set_active(true);
    parrot->set_active(true);
}

void MainMenu_Manager::GotoShop() {
    Shop->set_active(true);
}

// The addresses are settings of the menu scene. open_url starts the browser directly (never
// through a shell) and refuses anything but http and https, with an error line.
void MainMenu_Manager::OpenPrivacyLink() {
    pt::device::open_url(privacyPolicyUrl);
}

void MainMenu_Manager::OpenMoreapps() {
    pt::device::open_url(moreAppsUrl);
}

void MainMenu_Manager::rateUsApp() {
    pt::device::open_url(storePageUrlPrefix + pt::device::application_identifier());
}

void MainMenu_Manager::reflect(pt::TypeBuilder<MainMenu_Manager>& t) {
    using Self = MainMenu_Manager;
    t.field("settingsDialoug", &Self::settingsDialoug)
        .field("Shop", &Self::Shop)
        .field("soundButton", &Self::soundButton)
        .field("soundOn", &Self::soundOn)
        .field("SoundOff", &Self::SoundOff)
        .field("soundState", &Self::soundState)
        .field("exitPanel", &Self::exitPanel)
        .field("UserCoinsText", &Self::UserCoinsText)
        .field("parrot", &Self::parrot)
        .field("parrotButterfly", &Self::parrotButterfly)
        .field("loadingPanel", &Self::loadingPanel)
        .field("loading_Text", &Self::loading_Text)
        .field("LoadingBar", &Self::LoadingBar)
        .field("isLoading", &Self::isLoading)
        .field("privacyPolicyUrl", &Self::privacyPolicyUrl)
        .field("moreAppsUrl", &Self::moreAppsUrl)
        .field("storePageUrlPrefix", &Self::storePageUrlPrefix)
        .op("OnStart", &Self::OnStart)
        .op("updateCoins", &Self::updateCoins)
        .op("PlayButtonClickSound", &Self::PlayButtonClickSound)
        .op("settingsDialougStatus", &Self::settingsDialougStatus)
        .op("Play", &Self::Play)
        .op("SoundToggle", &Self::SoundToggle)
        .op("Exitbtn", &Self::Exitbtn)
        .op("ExitCancel", &Self::ExitCancel)
        .op("GotoShop", &Self::GotoShop)
        .op("OpenPrivacyLink", &Self::OpenPrivacyLink)
        .op("OpenMoreapps", &Self::OpenMoreapps)
        .op("rateUsApp", &Self::rateUsApp);
}
