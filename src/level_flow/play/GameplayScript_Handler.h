// Runs one level run in the level gameplay scene: adds the city, activates the chosen level
// root, covers the start with the loading screen, hands over to the level's cut-scene or shows
// its objective, owns the pause screen, the result sequence (complete or fail panel, unlocking
// and the level's coins) and the buttons that leave the scene (next, restart, home, skip).
//
// Every level is an inactive root object in `Levels`; exactly one is activated, the one stored
// under "SelectedLevel". Each root carries a LevelModel_Handler (with its TimerScript) and a
// disabled TaskHandeler that showButtons enables.
//
// Time scale by state: 1 while playing and on the complete panel, 0.01 while paused and on the
// fail panel (never 0, so scaled waits slow down instead of stopping); every way out of the
// scene puts it back to 1 first.
//
// One way out per level run: once next, restart, home or skip has started the scene change,
// later presses of any of them are ignored, so a double tap on next moves one level on.
//
// One result per level run: the first levelFail_CompleteStatusEvent starts the result
// sequence; any later call in the same run is logged and ignored, so two completion triggers
// (or a trigger and the countdown) cannot pay the reward twice or show both panels.
#pragma once

#include <string>

#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

class LevelModel_Handler;

class GameplayScript_Handler : public pt::Behaviour {
  public:
    // The live controller: set at creation when empty or pointing at a destroyed controller.
    static inline pt::Ref<GameplayScript_Handler> gsh;

    // Level roots, indexed by level; the last level index is size() - 1.
    pt::EditorArray<pt::Ref<pt::GameObject>> Levels;
    // The level of this run, read from "SelectedLevel" on the first frame.
    int selectedLevel = 0;
    pt::Ref<LevelModel_Handler> currentLevelModel;
    // The on-screen gameplay controls, hidden and shown together.
    pt::EditorArray<pt::Ref<pt::GameObject>> gpButtons;
    pt::Ref<pt::GameObject> objDialoug;
    pt::Ref<pt::Text> objText;

    // The loading cover and its bar.
    pt::Ref<pt::GameObject> loadingScreen;
    float loadingScreenDisplayTime = 0;
    pt::Ref<pt::Image> LoadingImage;
    pt::Ref<pt::Text> loading_Text;
    // Simulated fill: while set, LoadingImage grows by 0.003 per physics step.
    bool Isloading = false;

    // The skip control shown half-way through a cut-scene.
    pt::Ref<pt::GameObject> skipCutScene;
    pt::Ref<pt::GameObject> pauseScreen;
    pt::Ref<pt::GameObject> failedScreen;
    pt::Ref<pt::GameObject> completeScreen;
    pt::Ref<pt::GameObject> levelCompleteCam;
    // Carries the Canvas switched to camera drawing for the result.
    pt::Ref<pt::GameObject> mainCanvas;
    // Celebration shown 1 s after the complete panel opens.
    pt::Ref<pt::GameObject> rainbowExp;

    // Countdown display handed to the level's timer, and the bar the level model switches.
    pt::Ref<pt::Text> timerText;
    pt::Ref<pt::GameObject> timeBar;
    // The time-extension offer and its filling ring.
    pt::Ref<pt::GameObject> rewardedAd;
    pt::Ref<pt::Image> spinnerImage;
    float timeToBeAlotedAfterRewardedVideo = 0;

    // Wallet balance after the level's reward.
    int totalCoins = 0;
    // Optional: the complete panel's balance text, shown with totalCoins (counting up to it
    // when it carries a CoinCounter).
    pt::Ref<pt::Text> totalCoinsEarned;
    // Optional: the complete panel's text of what this run earned, "+" and the level's reward.
    pt::Ref<pt::Text> levelRewardText;

    void awake() override;
    void start() override;
    void fixed_update() override;
    void late_update() override;

    // true: level completed, false: failed. Starts the result sequence once per level run.
    void levelFail_CompleteStatusEvent(bool temp);
    // Whether the result of this level run has come (the panel shows two seconds later).
    bool ResultStarted() const { return resultStarted; }
    // Shows every gameplay control and enables the active level's TaskHandeler.
    void showButtons();
    void hideButtons();
    // Shows the objective dialog with the level model's primaryObjective, once per level run.
    void ObjectiveDialoug();
    // The active level model (empty before the first frame).
    pt::Ref<LevelModel_Handler> returnLevelModelHandler();
    // Accepts the time-extension offer: more time, the countdown runs again.
    void VideoRewarded();

    void pauseGameDialoug();
    void resumeGameplay();
    void restartGame();
    void home();
    void next();
    void WatchVideoToSkipLevel();
    // Marks the cut-scene skipped; the level model's skipCutSceneHandler shows the controls.
    void skipButtonPressed();
    // Activates the countdown object of a timed level.
    void displayTimerScript();
    void playButtonSound();
    // Does nothing in this game.
    void DualCoin();
    // The complete panel's delayed celebration.
    void RainbowExp();

    static void reflect(pt::TypeBuilder<GameplayScript_Handler>& t);

  private:
    pt::Routine StartUp();
    pt::Routine levelCompleteStatus(bool temp);
    void CompletePanel();
    void FailPanel();
    int LastLevelIndex() const { return Levels.size() - 1; }
    // Whether this press may leave the scene: only the first of next, restart, home and skip.
    bool BeginLeaving();
    void GoHome();

    // The objective dialog has been shown in this level run.
    bool primaryObjectives = false;
    // A result sequence has been started in this level run.
    bool resultStarted = false;
    // Next, restart, home or skip has started the scene change.
    bool leavingScene = false;
};
