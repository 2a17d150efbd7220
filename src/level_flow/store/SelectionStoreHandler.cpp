/*
 * Runs a browse-and-buy screen around one index, currentSelected. A browse step changes the index,
 * moves the camera and calls RefreshButtonsAndOwnership, which sets the arrows, the buy or select
 * controls and the texture for that index. Ownership is read from the saved prefs and coins from
 * the wallet, with no copy of either kept here, so a change is written there first and the display
 * redrawn after. Purchases and video rewards both end in updateCoins. The ways out of the scene
 * share one latch, sceneChangeStarted_.
 */
#include "level_flow/store/SelectionStoreHandler.h"

#include <string>

#include "game/services/GoogleAdMobController.h"
#include "game/state/CoinMath.h"
#include "game/state/PrefsKeys.h"
#include "game/ui/CoinCounter.h"
#include "level_flow/menus/LevelFlowInstances.h"
#include "level_flow/menus/LevelScenes.h"
#include "level_flow/menus/LoadProgress.h"
#include "platform/fault.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/store.h"

namespace {
constexpr double CanvasBlackDelay = 5.0;
constexpr double VideoButtonRearm = 5.0;
constexpr int VideoReward = 100;
// After the first step to the right, every return to character 0 takes half a second.
constexpr float ReturnToFirstSeconds = 0.5f;
// Browses without its sound.
constexpr int SilentCharacter = 4;
}  // namespace

void SelectionStoreHandler::reflect(pt::TypeBuilder<SelectionStoreHandler>& t) {
    using Self = SelectionStoreHandler;
    t.field("objectSelected", &Self::objectSelected)
        .field("currentSelected", &Self::currentSelected)
        .field("cameraLookingAtPlayer", &Self::cameraLookingAtPlayer)
        .field("CameraTransform", &Self::CameraTransform)
        .field("leftButton", &Self::leftButton)
        .field("rightButton", &Self::rightButton)
        .field("selectPlayer", &Self::selectPlayer)
        .field("buyPlayer", &Self::buyPlayer)
        .field("costOfPlayer", &Self::costOfPlayer)
        .field("costOfPlayerText", &Self::costOfPlayerText)
        .field("notEnoughCoins", &Self::notEnoughCoins)
        .field("UserCoinsText", &Self::UserCoinsText)
        .field("parrotMaterial", &Self::parrotMaterial)
        .field("parrotTextures", &Self::parrotTextures)
        .field("parrotSound", &Self::parrotSound)
        .field("env", &Self::env)
        .field("canvasBlack", &Self::canvasBlack)
        .field("rewadedVideoFlag", &Self::rewadedVideoFlag)
        .field("loadingPanel", &Self::loadingPanel)
        .field("loading_Text", &Self::loading_Text)
        .field("LoadingBar", &Self::LoadingBar)
        .op("leftRightState", &Self::leftRightState)
        .op("ChangeCameraPosition", &Self::ChangeCameraPosition)
        .op("DelaycanvasBlack", &Self::DelaycanvasBlack)
        .op("buyProduct", &Self::buyProduct)
        .op("updateCoins", &Self::updateCoins)
        .op("PlayButtonClickSound", &Self::PlayButtonClickSound)
        .op("LevelMode", &Self::LevelMode)
        .op("EndlessMode", &Self::EndlessMode)
        .op("BackBtn", &Self::BackBtn)
        .op("WatchVideoToEarnCoin", &Self::WatchVideoToEarnCoin)
        .op("RewadedVideoToggle", &Self::RewadedVideoToggle)
        .op("RewardedVideoComplete", &Self::RewardedVideoComplete);
}

void SelectionStoreHandler::start() {
    env->set_active(true);
    // The grant comes before the refresh, which reads this flag to choose between the buy and the
    // select controls.
    if (pt::prefs::get_int(Keys::UnlockedPlayer(0), Keys::DefaultInt) == Keys::FlagClear)
        pt::prefs::set_int(Keys::UnlockedPlayer(0), Keys::FlagSet);
    RefreshButtonsAndOwnership();
    // Must follow the refresh, which shows this button at any position before the last.
    // DelaycanvasBlack refreshes again and so brings it back.
    rightButton->set_active(false);
    ChangeCameraPosition();
    invoke(&SelectionStoreHandler::DelaycanvasBlack, CanvasBlackDelay);
    updateCoins();
}

// Reads the pref on every call, so a purchase counts at once. Any value other than FlagSet means
// not owned.
bool SelectionStoreHandler::Owned(int character) const {
    return pt::prefs::get_int(Keys::UnlockedPlayer(character), Keys::DefaultInt) == Keys::FlagSet;
}

void SelectionStoreHandler::RefreshButtonsAndOwnership() {
    const int count = objectSelected.size();
    // Both arrows are shown first and the ends corrected after, so the order matters. With five
    // characters, position 0 shows both and then hides left, while position 2 keeps both.
    if (currentSelected < count - 1) {
        leftButton->set_active(true);
        rightButton->set_active(true);
    }
    if (currentSelected == 0) leftButton->set_active(false);
    if (currentSelected + 1 == count) rightButton->set_active(false);

    if (Owned(currentSelected)) {
        costOfPlayer->set_active(false);
        buyPlayer->set_active(false);
        selectPlayer->set_active(true);
    } else {
        costOfPlayer->set_active(true);
        buyPlayer->set_active(true);
        selectPlayer->set_active(false);
        // The price is looked up only for a character not owned; for an owned one the text keeps
        // the last price written.
        costOfPlayerText->text =
            std::to_string(LevelFlowWallet().returnCostOfProduct(currentSelected));
    }

    // The material is a plain pointer, null until it is set, so it is tested before the next line
    // uses it. parrotTextures is indexed by character and needs an entry for each one.
    if (!parrotMaterial) pt::scene_fault("field \"parrotMaterial\" names no material");
    parrotMaterial->set_texture("_MainTex", parrotTextures[currentSelected]);
}

void SelectionStoreHandler::leftRightState(bool temp) {
    // The buttons hide at the ends; a press that still arrives there (two in one frame) would
    // leave the store on a character that does not exist.
    const int next = currentSelected + (temp ? 1 : -1);
    // With five characters, a right step from 4 gives 5 and a left step from 0 gives -1; both
    // return before anything changes.
    if (next < 0 || next >= objectSelected.size()) return;

    // Set before the calls below, because the camera move, the sound test and the refresh all read
    // it.
    currentSelected = next;
    ChangeCameraPosition();
    // A right step lands on 1 or higher, so this never alters the move just started. It changes
    // stop 0 only, for later returns.
    if (temp) CameraTransform[0].tweenDuration = ReturnToFirstSeconds;
    if (currentSelected != SilentCharacter) parrotSound->play();
    RefreshButtonsAndOwnership();
}

void SelectionStoreHandler::ChangeCameraPosition() {
    MoveCameraTo(*cameraLookingAtPlayer, CameraTransform[currentSelected]);
    pt::log::info("start");
}

// The refresh ends the hiding of the right button that start began; at the last character the
// button stays hidden.
void SelectionStoreHandler::DelaycanvasBlack() {
    canvasBlack->set_active(true);
    RefreshButtonsAndOwnership();
}

void SelectionStoreHandler::buyProduct() {
    // The buy button hides once a character is owned; a press that still reaches an owned
    // character (two taps in one frame, a hook) must not take its price a second time.
    if (Owned(currentSelected)) return;

    StoreScriptHandler& wallet = LevelFlowWallet();
    // A refusal shows the note and leaves before the price is taken or the ownership flag written.
    if (!wallet.buyCurrentProduct(currentSelected)) {
        notEnoughCoins->set_active(true);
        return;
    }
    const int price = wallet.returnCostOfProduct(currentSelected);
    // Tested before the subtraction because a negative price would add coins: 50 - (-20) gives 70.
    if (price < 0)
        pt::scene_fault("StoreScriptHandler: field \"costOfProduct[" +
                        std::to_string(currentSelected) + "]\" is negative (" +
                        std::to_string(price) + ")");
    wallet.setTotalEarnedCoins(wallet.getTotalEarnedCoins() - price);

    // The controls are switched directly: the character shown has not changed, so the arrows and
    // the texture need no refresh.
    costOfPlayer->set_active(false);
    buyPlayer->set_active(false);
    selectPlayer->set_active(true);
    // This is the flag Owned reads, so from here on another press returns at the top of the
    // method.
    pt::prefs::set_int(Keys::UnlockedPlayer(currentSelected), Keys::FlagSet);
    updateCoins();
}

void SelectionStoreHandler::updateCoins() {
    CoinCounter::Show(*UserCoinsText, LevelFlowWallet().getTotalEarnedCoins());
}

void SelectionStoreHandler::PlayButtonClickSound() {
    LevelFlowSounds().playButtonClickSound();
}

// Only the first caller gets true. Nothing here clears the latch again, so call it only when the
// load follows at once.
bool SelectionStoreHandler::BeginSceneChange() {
    if (sceneChangeStarted_) return false;
    sceneChangeStarted_ = true;
    return true;
}

void SelectionStoreHandler::LevelMode() {
    if (BeginSceneChange()) start_routine(LoadScene(LevelScenes::LevelSelection));
}

void SelectionStoreHandler::EndlessMode() {
    if (BeginSceneChange()) start_routine(LoadScene(LevelScenes::EndlessMode));
}

// Shares the latch with the two modes but loads without the progress panel.
void SelectionStoreHandler::BackBtn() {
    if (BeginSceneChange()) pt::scenes::load_async(LevelScenes::MainMenu);
}

pt::Routine SelectionStoreHandler::LoadScene(int scene) {
    co_await LoadProgress(scene, loadingPanel, loading_Text, LoadingBar);
}

// Hands itself over as the listener; the coins are added in RewardedVideoComplete, not here.
void SelectionStoreHandler::WatchVideoToEarnCoin() {
    if (!rewadedVideoFlag) return;
    // Whether a video could be shown or not, the button re-arms after 5 seconds.
    pt::require(GoogleAdMobController::AdUtility, "GoogleAdMobController.AdUtility")
        .ShowRewardedAd(this);
    rewadedVideoFlag = false;
    invoke(&SelectionStoreHandler::RewadedVideoToggle, VideoButtonRearm);
}

void SelectionStoreHandler::RewadedVideoToggle() {
    rewadedVideoFlag = true;
}

void SelectionStoreHandler::RewardedVideoComplete() {
    StoreScriptHandler& wallet = LevelFlowWallet();
    // The balance is read, raised and written back, so 250 coins become 350; the counter is
    // redrawn only after that.
    wallet.setTotalEarnedCoins(saturatingAdd(wallet.getTotalEarnedCoins(), VideoReward));
    updateCoins();
}
