#include "level_flow/play/LevelManager.h"

#include <string>

#include "game/state/CoinMath.h"
#include "game/state/PrefsKeys.h"
#include "game/state/StoreScriptHandler.h"
#include "game/ui/CoinCounter.h"
#include "level_flow/play/GameplayScript_Handler.h"
#include "level_flow/play/LevelTasks.h"
#include "platform/fault.h"
#include "platform/log.h"
#include "platform/marker_hud.h"
#include "platform/render.h"
#include "platform/store.h"

namespace {

// The first Camera / Renderer on a child of a rig or actor. A child without one is a scene
// fault naming the field, so a mis-built rig is reported instead of silently doing nothing.
template <class T>
T& ComponentOnChild(const pt::Ref<pt::GameObject>& owner, int child, const char* field,
                    const char* what) {
    pt::GameObject& c = owner->transform().child(child).game_object();
    T* found = c.get_component<T>();
    if (!found)
        pt::scene_fault(std::string("field ") + field + ": child " + std::to_string(child) +
                        " (\"" + c.name() + "\") carries no " + what);
    return *found;
}

void SetScale(const pt::Ref<pt::GameObject>& object, float s) {
    object->transform().set_local_scale(pt::Vec3(s, s, s));
}

// The parrot's controls are a group that is faded rather than deactivated.
void SetGroupAlpha(const pt::Ref<pt::GameObject>& object, float alpha) {
    auto* group = object->get_component<pt::CanvasGroup>();
    if (!group)
        pt::scene_fault("field parrotUi: \"" + object->name() + "\" carries no CanvasGroup");
    group->alpha = alpha;
}

StoreScriptHandler& Wallet() {
    return pt::require(StoreScriptHandler::storeScript, "StoreScriptHandler.storeScript");
}

GameplayScript_Handler& Controller() {
    return pt::require(GameplayScript_Handler::gsh, "GameplayScript_Handler.gsh");
}

}  // namespace

void LevelManager::awake() {
    // The newest manager wins: a reloaded gameplay scene brings its own.
    instance = this;
    environemnt->set_active(false);
}

void LevelManager::start() {
    ScoreUpdate();
    // The level's coin texts follow the wallet from here on: the reward paid at the level's
    // end, a rewarded video or a paid task button all show at once.
    if (StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get()) {
        pt::Ref<LevelManager> self(this);
        wallet->coinsChanged.add(id(), "LevelManager.ScoreUpdate", [self](int) {
            if (LevelManager* manager = self.get()) manager->ScoreUpdate();
        });
    }
    TellMarkerHud(playerCam, 0, player);
}

void LevelManager::TellMarkerHud(const pt::Ref<pt::GameObject>& cameraRig, int cameraChild,
                                 const pt::Ref<pt::GameObject>& playerObject) {
    const char* field = cameraChild == 0 ? "playerCam" : "parrotCam";
    pt::Camera& camera = ComponentOnChild<pt::Camera>(cameraRig, cameraChild, field, "Camera");
    pt::GameObject& target = pt::require(playerObject);
    pt::MarkerHud* hud = pt::MarkerHud::instance();
    if (!hud) pt::scene_fault("no marker HUD (MarkerHud) is loaded for the level's markers");
    hud->set_player_camera(&camera);
    hud->set_player(&target);
}

// ---- Actor switches ------------------------------------------------------------------------
// Each request is its own routine, so a second request never cancels an earlier one: both
// apply in turn. The routine is started before the immediate effects that may fault (the
// marker HUD, the wing sound), so a mis-built HUD is reported but the switch still happens.

void LevelManager::PlayerDisable(float delay) {
    start_routine(PlayerDisableRoutine(delay));
}

pt::Routine LevelManager::PlayerDisableRoutine(float delay) {
    co_await pt::wait_seconds(delay);
    player->set_active(false);
    SetScale(playerUi, 0);
    playerCam->set_active(false);
}

void LevelManager::PlayerEnable(float delay) {
    start_routine(PlayerEnableRoutine(delay));
    TellMarkerHud(playerCam, 0, player);
}

pt::Routine LevelManager::PlayerEnableRoutine(float delay) {
    co_await pt::wait_seconds(delay);
    player->set_active(true);
    SetScale(playerUi, 1);
    playerCam->set_active(true);
}

void LevelManager::ParrotDisable(float delay) {
    // Recorded at request time, so a task opening that reads it sees the new actor at once.
    parrotActiveFlag = false;
    start_routine(ParrotDisableRoutine(delay));
}

pt::Routine LevelManager::ParrotDisableRoutine(float delay) {
    co_await pt::wait_seconds(delay);
    // The parrot keeps running; only its body, controls and camera go.
    ComponentOnChild<pt::Renderer>(parrot, 1, "parrot", "Renderer").set_enabled(false);
    SetGroupAlpha(parrotUi, 0);
    ComponentOnChild<pt::Camera>(parrotCam, 1, "parrotCam", "Camera").set_enabled(false);
    // Swing the dog's camera back behind the dog for 2 s, so the hand-back is not disorienting.
    cineFreelook->recentering = true;
    invoke("DiavleCamerafreelook", 2);
}

void LevelManager::ParrotEnable(int delay) {
    parrotActiveFlag = true;
    start_routine(ParrotEnableRoutine(delay));
    TellMarkerHud(parrotCam, 1, parrot);
    wingSound->volume = 1;
}

pt::Routine LevelManager::ParrotEnableRoutine(int delay) {
    co_await pt::wait_seconds(delay);
    ComponentOnChild<pt::Renderer>(parrot, 1, "parrot", "Renderer").set_enabled(true);
    SetGroupAlpha(parrotUi, 1);
    ComponentOnChild<pt::Camera>(parrotCam, 1, "parrotCam", "Camera").set_enabled(true);
}

void LevelManager::DiavleCamerafreelook() {
    cineFreelook->recentering = false;
}

void LevelManager::AiEnable() {
    if (CurrentTaskHandeler()->UsesCompanion()) start_routine(AiEnableRoutine());
}

pt::Routine LevelManager::AiEnableRoutine() {
    co_await pt::wait_seconds(1);
    pt::GameObject& companion = pt::require(AIKid);
    companion.set_active(true);
    // Next to the parrot: its child 0 is the reference pose, one unit further along world Z.
    pt::Transform& pose = parrot->transform().child(0);
    pt::Transform& kid = companion.transform();
    kid.set_position(pose.position() + pt::Vec3(0, 0, 1));
    kid.set_rotation(pose.rotation());
}

void LevelManager::AIDisable() {
    if (CurrentTaskHandeler()->UsesCompanion()) start_routine(AIDisableRoutine());
}

pt::Routine LevelManager::AIDisableRoutine() {
    co_await pt::wait_seconds(1);
    AIKid->set_active(false);
}

void LevelManager::ChangePlayerCOntroller(const pt::AnimatorController* controller) {
    pt::GameObject& dog = *player;
    auto* animator = dog.get_component_in_children<pt::Animator>(true);
    if (!animator)
        pt::scene_fault("field player: \"" + dog.name() +
                        "\" has no Animator to give a controller");
    animator->set_controller(controller);
    // The state machine restarts with the new controller on the dog's next activation.
    dog.set_active(false);
    dog.set_active(true);
}

// ---- Interface switches --------------------------------------------------------------------

void LevelManager::ScreenUIEnable() {
    screenUi->set_active(true);
}
void LevelManager::ScreenUIDisable() {
    screenUi->set_active(false);
}
// The dog's controls are scaled, never deactivated, so their own state survives a hide.
void LevelManager::PlayerUIEnable() {
    SetScale(playerUi, 1);
}
void LevelManager::PlayerUIDisable() {
    SetScale(playerUi, 0);
}
void LevelManager::CarUIEnable() {
    parrotUi->set_active(true);
}
void LevelManager::CarUIDisable() {
    parrotUi->set_active(false);
}
void LevelManager::HUDEnalbe() {
    hudNavigationCanvas->set_active(true);
}
void LevelManager::HUDDisalbe() {
    hudNavigationCanvas->set_active(false);
}
void LevelManager::FadeScreen() {
    fadeScreen->play();
}
void LevelManager::PlayPickUpSound() {
    pickUpSound->play();
}

// ---- Task button, coins and level --------------------------------------------------------

LevelTasks* LevelManager::LevelTaskHandeler(int index) {
    pt::GameObject& level = pt::require(Controller().Levels[index]);
    auto* handeler = level.get_component<LevelTasks>();
    if (!handeler) pt::scene_fault("level root \"" + level.path() + "\" carries no TaskHandeler");
    return handeler;
}

LevelTasks* LevelManager::CurrentTaskHandeler() {
    return LevelTaskHandeler(Controller().selectedLevel);
}

void LevelManager::TaskButtonEnable(float delay, int paymentCheck, const pt::EventHook& triEvent) {
    TaskButton->set_active(true);
    TaskDelay = delay;
    paymentCheckValue = paymentCheck;
    triggerEvent = triEvent;
}

void LevelManager::TaskButtonPress() {
    // Found first: a level without a sequencer must not take the player's coins.
    LevelTasks* handeler = CurrentTaskHandeler();
    if (paymentCheckValue != 0) {
        pt::log::info("check payment and call next task function");
        if (paymentCheckValue < 0)
            throw pt::SceneFault(
                "a price is 0 (free) or more, found " + std::to_string(paymentCheckValue), id(),
                "paymentCheckValue");
        StoreScriptHandler& wallet = Wallet();
        const int balance = wallet.getTotalEarnedCoins();
        if (balance < paymentCheckValue) {
            paymentPanel->set_active(true);
            paymentText->text =
                "You need " + std::to_string(paymentCheckValue) + "$ to Buy this item";
            return;
        }
        // Advance before taking the coins: an advance the scene cannot make (past the last
        // task) is reported as a fault before anything changes, and the price stays with
        // the player.
        handeler->StartNewTask(TaskDelay);
        wallet.setTotalEarnedCoins(balance - paymentCheckValue);
        ScoreUpdate();
    } else {
        handeler->StartNewTask(TaskDelay);
        pt::log::info("TaskButtonPress");
    }
    triggerEvent.invoke();
}

void LevelManager::EnableTaskHandelerScript() {
    LevelTaskHandeler(pt::prefs::get_int(Keys::SelectedLevel, Keys::DefaultInt))->set_enabled(true);
}

void LevelManager::ScoreUpdate() {
    const int coins = pt::prefs::get_int(Keys::TotalCoinsEarned, Keys::DefaultInt);
    // Every text that can be written is; an empty slot is then reported once, by name. A text
    // with a CoinCounter counts up to a higher balance as the coins fly in.
    const pt::Ref<pt::Text>* missing = nullptr;
    for (const pt::Ref<pt::Text>& t : scoreText) {
        if (pt::Text* text = t.get())
            CoinCounter::Show(*text, coins);
        else if (!missing)
            missing = &t;
    }
    if (missing) pt::require(*missing);
}

void LevelManager::RewadedVideoSuccess(bool success) {
    if (!success) return;
    StoreScriptHandler& wallet = Wallet();
    wallet.setTotalEarnedCoins(saturatingAdd(wallet.getTotalEarnedCoins(), 100));
    ScoreUpdate();
}

void LevelManager::levelComplet(float /*delay*/) {
    Controller().levelFail_CompleteStatusEvent(true);
}

void LevelManager::WatchAndWin() {}

void LevelManager::reflect(pt::TypeBuilder<LevelManager>& t) {
    using Self = LevelManager;
    t.field("player", &Self::player)
        .field("playerUi", &Self::playerUi)
        .field("playerCam", &Self::playerCam)
        .field("parrot", &Self::parrot)
        .field("parrotUi", &Self::parrotUi)
        .field("parrotCam", &Self::parrotCam)
        .field("wingSound", &Self::wingSound)
        .field("parrotActiveFlag", &Self::parrotActiveFlag)
        .field("cineFreelook", &Self::cineFreelook)
        .field("AIKid", &Self::AIKid)
        .field("screenUi", &Self::screenUi)
        .field("taskDisc", &Self::taskDisc)
        .field("hudNavigationCanvas", &Self::hudNavigationCanvas)
        .field("fadeScreen", &Self::fadeScreen)
        .field("environemnt", &Self::environemnt)
        .field("scoreText", &Self::scoreText)
        .field("pickUpSound", &Self::pickUpSound)
        .field("TaskButton", &Self::TaskButton)
        .field("TaskDelay", &Self::TaskDelay)
        .field("paymentCheckValue", &Self::paymentCheckValue)
        .field("triggerEvent", &Self::triggerEvent)
        .field("paymentPanel", &Self::paymentPanel)
        .field("paymentText", &Self::paymentText)
        .op("PlayerDisable", &Self::PlayerDisable)
        .op("PlayerEnable", &Self::PlayerEnable)
        .op("ParrotDisable", &Self::ParrotDisable)
        .op("ParrotEnable", &Self::ParrotEnable)
        .op("DiavleCamerafreelook", &Self::DiavleCamerafreelook)
        .op("AiEnable", &Self::AiEnable)
        .op("AIDisable", &Self::AIDisable)
        .op("ChangePlayerCOntroller", &Self::ChangePlayerCOntroller)
        .op("ScreenUIEnable", &Self::ScreenUIEnable)
        .op("ScreenUIDisable", &Self::ScreenUIDisable)
        .op("PlayerUIEnable", &Self::PlayerUIEnable)
        .op("PlayerUIDisable", &Self::PlayerUIDisable)
        .op("CarUIEnable", &Self::CarUIEnable)
        .op("CarUIDisable", &Self::CarUIDisable)
        .op("HUDEnalbe", &Self::HUDEnalbe)
        .op("HUDDisalbe", &Self::HUDDisalbe)
        .op("FadeScreen", &Self::FadeScreen)
        .op("PlayPickUpSound", &Self::PlayPickUpSound)
        .op("TaskButtonPress", &Self::TaskButtonPress)
        .op("EnableTaskHandelerScript", &Self::EnableTaskHandelerScript)
        .op("ScoreUpdate", &Self::ScoreUpdate)
        .op("RewadedVideoSuccess", &Self::RewadedVideoSuccess)
        .op("levelComplet", &Self::levelComplet)
        .op("WatchAndWin", &Self::WatchAndWin);
    // TaskButtonEnable takes three arguments and cannot be registered (an operation takes at
    // most one); scenes set TaskDelay, paymentCheckValue and triggerEvent instead.
}
