#include "level_flow/play/GameplayScript_Handler.h"

#include <string>

#include "game/audio/SoundManager.h"
#include "game/services/CustomAnalytics.h"
#include "game/state/CoinMath.h"
#include "game/state/PrefsKeys.h"
#include "game/state/StoreScriptHandler.h"
#include "game/ui/CoinCounter.h"
#include "level_flow/menus/LevelScenes.h"
#include "level_flow/menus/LoadProgress.h"
#include "level_flow/play/LevelManager.h"
#include "level_flow/play/LevelModel_Handler.h"
#include "level_flow/play/LevelTasks.h"
#include "level_flow/play/TimerScript.h"
#include "platform/fault.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"

namespace {
// The pause (and the fail panel) slows the game a hundredfold rather than stopping it, so
// scaled waits and physics keep running slowly.
constexpr float PausedTimeScale = 0.01f;
constexpr float MusicVolume = 0.65f;
constexpr float ResultDelay = 2.0f;
constexpr float RainbowDelay = 1.0f;
constexpr float LoadingFillPerStep = 0.003f;

void ClickSound() {
    if (SoundManager* sounds = SoundManager::_SoundManager.get()) sounds->playButtonClickSound();
}
}  // namespace

void GameplayScript_Handler::reflect(pt::TypeBuilder<GameplayScript_Handler>& t) {
    using G = GameplayScript_Handler;
    t.field("Levels", &G::Levels)
        .field("selectedLevel", &G::selectedLevel)
        .field("currentLevelModel", &G::currentLevelModel)
        .field("gpButtons", &G::gpButtons)
        .field("objDialoug", &G::objDialoug)
        .field("objText", &G::objText)
        .field("loadingScreen", &G::loadingScreen)
        .field("loadingScreenDisplayTime", &G::loadingScreenDisplayTime)
        .field("LoadingImage", &G::LoadingImage)
        .field("loading_Text", &G::loading_Text)
        .field("Isloading", &G::Isloading)
        .field("skipCutScene", &G::skipCutScene)
        .field("pauseScreen", &G::pauseScreen)
        .field("failedScreen", &G::failedScreen)
        .field("completeScreen", &G::completeScreen)
        .field("levelCompleteCam", &G::levelCompleteCam)
        .field("mainCanvas", &G::mainCanvas)
        .field("rainbowExp", &G::rainbowExp)
        .field("timerText", &G::timerText)
        .field("timeBar", &G::timeBar)
        .field("rewardedAd", &G::rewardedAd)
        .field("spinnerImage", &G::spinnerImage)
        .field("timeToBeAlotedAfterRewardedVideo", &G::timeToBeAlotedAfterRewardedVideo)
        .field("totalCoins", &G::totalCoins)
        .field("totalCoinsEarned", &G::totalCoinsEarned)
        .field("levelRewardText", &G::levelRewardText)
        .op("levelFail_CompleteStatusEvent", &G::levelFail_CompleteStatusEvent)
        .op("showButtons", &G::showButtons)
        .op("hideButtons", &G::hideButtons)
        .op("ObjectiveDialoug", &G::ObjectiveDialoug)
        .op("VideoRewarded", &G::VideoRewarded)
        .op("pauseGameDialoug", &G::pauseGameDialoug)
        .op("resumeGameplay", &G::resumeGameplay)
        .op("restartGame", &G::restartGame)
        .op("home", &G::home)
        .op("next", &G::next)
        .op("WatchVideoToSkipLevel", &G::WatchVideoToSkipLevel)
        .op("skipButtonPressed", &G::skipButtonPressed)
        .op("displayTimerScript", &G::displayTimerScript)
        .op("playButtonSound", &G::playButtonSound)
        .op("DualCoin", &G::DualCoin)
        .op("RainbowExp", &G::RainbowExp);
}

void GameplayScript_Handler::awake() {
    // A level may be entered from a paused screen of the previous run.
    pt::time::set_scale(1);
    if (!gsh) gsh = this;
    hideButtons();
    pt::scenes::load(LevelScenes::City, pt::LoadMode::additive);
}

void GameplayScript_Handler::start() {
    selectedLevel = pt::prefs::get_int(Keys::SelectedLevel, Keys::DefaultInt);
    if (SoundManager* sounds = SoundManager::_SoundManager.get())
        sounds->playGameplaySounds(MusicVolume);

    pt::GameObject& level = *Levels[selectedLevel];
    level.set_active(true);
    currentLevelModel = level.get_component<LevelModel_Handler>();
    if (!currentLevelModel)
        pt::scene_fault("level root \"" + level.path() + "\" (Levels[" +
                        std::to_string(selectedLevel) + "]) has no LevelModel_Handler");

    start_routine(StartUp());
}

pt::Routine GameplayScript_Handler::StartUp() {
    loadingScreen->set_active(true);
    co_await pt::wait_seconds(loadingScreenDisplayTime);
    loadingScreen->set_active(false);

    LevelModel_Handler& model = pt::require(currentLevelModel);
    if (model.containsCutScene) {
        hideButtons();
        // The model's routine hands over to play when the cut-scene ends (unless skipped).
        start_routine(model.cutSceneCalled());
        const float half = model.cutSceneDuration / 2;  // read now: the wait may outlive the model
        co_await pt::wait_seconds(half);
        skipCutScene->set_active(true);
    } else {
        ObjectiveDialoug();
    }
}

void GameplayScript_Handler::ObjectiveDialoug() {
    if (primaryObjectives) return;
    primaryObjectives = true;
    objDialoug->set_active(true);
    objText->text = currentLevelModel->primaryObjective;
}

void GameplayScript_Handler::showButtons() {
    for (auto& button : gpButtons) button->set_active(true);
    pt::GameObject& level = *Levels[selectedLevel];
    auto* tasks = level.get_component<LevelTasks>();
    if (!tasks) pt::scene_fault("level root \"" + level.path() + "\" has no TaskHandeler");
    tasks->set_enabled(true);
}

void GameplayScript_Handler::hideButtons() {
    for (auto& button : gpButtons) button->set_active(false);
}

pt::Ref<LevelModel_Handler> GameplayScript_Handler::returnLevelModelHandler() {
    return currentLevelModel;
}

void GameplayScript_Handler::displayTimerScript() {
    LevelModel_Handler& model = pt::require(currentLevelModel);
    if (model.isTimeOn) pt::require(model.timerScript).game_object().set_active(true);
}

void GameplayScript_Handler::skipButtonPressed() {
    ClickSound();
    currentLevelModel->skipCutScene = true;
}

void GameplayScript_Handler::playButtonSound() {
    ClickSound();
}

void GameplayScript_Handler::DualCoin() {}

void GameplayScript_Handler::RainbowExp() {
    rainbowExp->set_active(true);
}

void GameplayScript_Handler::fixed_update() {
    // The sky keeps turning with game time; headless runs may have no sky at all.
    if (const pt::Material* sky = pt::render::sky_material())
        sky->set_float("_Rotation", static_cast<float>(pt::time::since_start()));

    if (Isloading) {
        pt::Image& bar = pt::require(LoadingImage);
        bar.set_fill_amount(LoadingBarStep(bar.fill_amount(), LoadingFillPerStep));
        // The cover's percentage says what its bar shows, not the "0%" it was made with.
        if (loading_Text) loading_Text->text = LoadProgressText(bar.fill_amount());
        if (bar.fill_amount() >= 1.0f) Isloading = false;
    }
}

void GameplayScript_Handler::late_update() {
    if (pt::input::back_key_down()) pauseGameDialoug();
}

void GameplayScript_Handler::pauseGameDialoug() {
    ClickSound();
    pauseScreen->set_active(true);
    pt::time::set_scale(PausedTimeScale);
}

void GameplayScript_Handler::resumeGameplay() {
    ClickSound();
    pauseScreen->set_active(false);
    pt::time::set_scale(1);
}

void GameplayScript_Handler::levelFail_CompleteStatusEvent(bool temp) {
    // Several completion triggers (or a trigger and the countdown) can report in one run;
    // only the first decides the result, so the reward is paid once and one panel shows.
    if (resultStarted) {
        pt::log::info("Level result already shown; ignoring another result");
        return;
    }
    resultStarted = true;

    // The countdown stops with the result: its offer must not open over the result panels.
    if (LevelModel_Handler* model = currentLevelModel.get())
        if (TimerScript* timer = model->timerScript.get()) {
            timer->stopTimer = true;
            timer->stopSpinner = true;
        }
    start_routine(levelCompleteStatus(temp));
}

pt::Routine GameplayScript_Handler::levelCompleteStatus(bool temp) {
    hideButtons();
    co_await pt::wait_seconds(ResultDelay);

    levelCompleteCam->set_active(true);
    LevelManager& manager = pt::require(LevelManager::instance, "LevelManager.instance");
    manager.PlayerDisable(0);
    manager.ParrotDisable(0);
    pt::require(manager.parrotUi).set_active(false);

    if (auto* canvas = mainCanvas->get_component<pt::Canvas>())
        canvas->render_mode = pt::RenderMode::camera;
    else
        pt::log::error(game_object().scene_name() + ": object \"" + game_object().path() +
                       "\", component GameplayScript_Handler, field \"mainCanvas\": object \"" +
                       mainCanvas->path() + "\" has no Canvas");

    if (temp)
        CompletePanel();
    else
        FailPanel();

    CustomAnalytics::logDesignEvent("Level#" + std::to_string(selectedLevel + 1) + "Started");
    pt::require(manager.hudNavigationCanvas).set_active(false);
}

void GameplayScript_Handler::CompletePanel() {
    completeScreen->set_active(true);
    invoke("RainbowExp", RainbowDelay);

    // Only completing the highest unlocked level opens the next one; a replayed earlier
    // level unlocks nothing, and the last level has nothing after it.
    int selected = pt::prefs::get_int(Keys::SelectedLevel, Keys::DefaultInt);
    int unlocked = pt::prefs::get_int(Keys::TotalLevelsUnlocked, Keys::DefaultInt);
    if (selected == unlocked && unlocked < LastLevelIndex())
        pt::prefs::set_int(Keys::TotalLevelsUnlocked, unlocked + 1);

    if (StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get()) {
        const int reward = wallet->getRewardOfLevel(selectedLevel);
        // What this run earned shows first: the coins fly from it to the counter.
        if (levelRewardText) levelRewardText->text = "+" + std::to_string(reward);
        wallet->setTotalEarnedCoins(saturatingAdd(wallet->getTotalEarnedCoins(), reward));
        totalCoins = wallet->getTotalEarnedCoins();
        if (totalCoinsEarned) CoinCounter::Show(*totalCoinsEarned, totalCoins);
    }
    // The jingle goes with the panel. Scenes cannot wire it: the live sound manager belongs to
    // an earlier scene, and this scene's own copy removes itself.
    if (SoundManager* sounds = SoundManager::_SoundManager.get()) sounds->playLevelCompleteSound();
}

void GameplayScript_Handler::FailPanel() {
    failedScreen->set_active(true);
    pt::time::set_scale(PausedTimeScale);
    if (SoundManager* sounds = SoundManager::_SoundManager.get()) sounds->playLevelFailedSound();
}

void GameplayScript_Handler::next() {
    if (!BeginLeaving()) return;
    ClickSound();
    pt::time::set_scale(1);
    int selected = pt::prefs::get_int(Keys::SelectedLevel, Keys::DefaultInt);
    if (selected < LastLevelIndex()) {
        pt::prefs::set_int(Keys::SelectedLevel, selected + 1);
        pt::scenes::load(pt::scenes::active_name());
    } else {
        GoHome();
    }
}

void GameplayScript_Handler::restartGame() {
    if (!BeginLeaving()) return;
    ClickSound();
    loadingScreen->set_active(true);
    pt::time::set_scale(1);
    start_routine(
        LoadProgress(pt::scenes::active_name(), loadingScreen, loading_Text, LoadingImage));
}

void GameplayScript_Handler::home() {
    if (!BeginLeaving()) return;
    GoHome();
}

void GameplayScript_Handler::GoHome() {
    ClickSound();
    loadingScreen->set_active(true);
    pt::time::set_scale(1);
    pt::scenes::load_async(LevelScenes::MainMenu);
}

void GameplayScript_Handler::WatchVideoToSkipLevel() {
    if (!BeginLeaving()) return;
    int unlocked = pt::prefs::get_int(Keys::TotalLevelsUnlocked, Keys::DefaultInt);
    if (unlocked < LastLevelIndex()) pt::prefs::set_int(Keys::TotalLevelsUnlocked, unlocked + 1);
    pt::time::set_scale(1);
    pt::scenes::load(LevelScenes::Splash);
}

bool GameplayScript_Handler::BeginLeaving() {
    // Next, restart, home and skip each change the scene; once one has, a second press (a
    // double tap lands two presses in one frame) would raise "SelectedLevel" or
    // "TotalLevelsUnlocked" again, into a level still locked, or queue a second load.
    if (leavingScene) return false;
    leavingScene = true;
    return true;
}

void GameplayScript_Handler::VideoRewarded() {
    // After the result the level is over; more time would only restart a dead countdown.
    if (resultStarted) {
        pt::log::info("Level result already shown; ignoring the time extension");
        return;
    }
    TimerScript& timer = *currentLevelModel->timerScript;
    timer.time += timeToBeAlotedAfterRewardedVideo;
    timer.stopTimer = false;
    timer.stopSpinner = false;
    start_routine(timer.StartCoundownTimer());
    rewardedAd->set_active(false);
    spinnerImage->set_fill_amount(0);
}
