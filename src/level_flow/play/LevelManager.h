// The switchboard of the level gameplay scene: the actors a level can hand control to (the
// dog, the parrot, the AI companion), their cameras and on-screen controls, the task panel,
// the marker HUD, the task button (optionally paid from the coin wallet) and the in-level
// coin texts. The task sequencer (missions/TaskHandeler) and the level controller
// (level/GameplayScript_Handler) drive it; the scene wires the rest of its operations. It
// reaches a level's sequencer only as LevelTasks.
//
// Child layout it expects of the objects it is given (the scene builds them so):
//   player         the dog; carries (or has below it) the Animator that ChangePlayerCOntroller
//                  replaces
//   playerUi       the dog's controls; hidden by scaling to 0, shown by scaling to 1
//   playerCam      the dog's camera rig; child 0 carries a Camera
//   parrot         child 0 is the pose the AI companion is placed at; child 1 carries the
//                  visible body (a Renderer)
//   parrotUi       carries a CanvasGroup whose alpha is 0 (hidden) or 1 (shown)
//   parrotCam      the parrot's camera rig; child 1 carries a Camera
// Missing objects or children are scene faults: the engine names the field and goes on.
//
// Every delayed switch runs as its own routine on the manager. Routines started in one frame
// with equal delays finish in start order, so "disable both, then enable one", all with zero
// delays, leaves the enabled actor in control on the next frame.
#pragma once

#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/camera_rig.h"
#include "platform/editor_array.h"
#include "platform/event_hook.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/timeline.h"
#include "platform/ui.h"

class LevelTasks;

class LevelManager : public pt::Behaviour {
  public:
    // The live manager; the newest one created wins.
    static inline pt::Ref<LevelManager> instance;

    pt::Ref<pt::GameObject> player;
    pt::Ref<pt::GameObject> playerUi;
    pt::Ref<pt::GameObject> playerCam;
    pt::Ref<pt::GameObject> parrot;
    pt::Ref<pt::GameObject> parrotUi;
    pt::Ref<pt::GameObject> parrotCam;
    pt::Ref<pt::AudioSource> wingSound;
    // The parrot is the actor in control. Changes when a switch is asked for, not when its
    // delay ends.
    bool parrotActiveFlag = false;
    // The dog camera's rig; re-centres for 2 s after the parrot leaves.
    pt::Ref<pt::FreeLookRig> cineFreelook;
    pt::Ref<pt::GameObject> AIKid;
    // The task description panel and its text (written by the task sequencer).
    pt::Ref<pt::GameObject> screenUi;
    pt::Ref<pt::Text> taskDisc;
    // The marker HUD's canvas.
    pt::Ref<pt::GameObject> hudNavigationCanvas;
    pt::Ref<pt::TimelinePlayer> fadeScreen;
    // Deactivated when the manager is created.
    pt::Ref<pt::GameObject> environemnt;
    // Every text that shows the coin balance in the level.
    pt::EditorArray<pt::Ref<pt::Text>> scoreText;
    pt::Ref<pt::AudioSource> pickUpSound;
    pt::Ref<pt::GameObject> TaskButton;
    // Delay handed to the task sequencer when the task button advances the list.
    float TaskDelay = 0;
    // Price of the task button in coins; 0 = free.
    int paymentCheckValue = 0;
    // Invoked when the task button has done its work.
    pt::EventHook triggerEvent;
    // Shown with paymentText when the coins are short.
    pt::Ref<pt::GameObject> paymentPanel;
    pt::Ref<pt::Text> paymentText;

    void awake() override;
    void start() override;

    // Actor switches; delays are seconds of scaled game time (0: next frame).
    void PlayerDisable(float delay);
    void PlayerEnable(float delay);
    void ParrotDisable(float delay);
    // Whole seconds.
    void ParrotEnable(int delay);
    // Ends the dog camera's re-centring (the delayed call after ParrotDisable).
    void DiavleCamerafreelook();
    // Only when the active level's task sequencer has AIKisEnable set; 1 s later.
    void AiEnable();
    void AIDisable();
    // Gives the dog's animation state machine another controller and restarts the dog.
    void ChangePlayerCOntroller(const pt::AnimatorController* controller);

    // Immediate interface switches.
    void ScreenUIEnable();
    void ScreenUIDisable();
    void PlayerUIEnable();
    void PlayerUIDisable();
    void CarUIEnable();
    void CarUIDisable();
    void HUDEnalbe();
    void HUDDisalbe();
    void FadeScreen();
    void PlayPickUpSound();

    // Arms the task button. Three arguments, so it cannot be registered for scenes and hooks
    // (an operation takes at most one); scenes set the three fields directly instead.
    void TaskButtonEnable(float delay, int paymentCheck, const pt::EventHook& triEvent);
    // Advances the task list, for paymentCheckValue coins when it is not 0.
    void TaskButtonPress();
    // Enables the task sequencer of the level stored under "SelectedLevel".
    void EnableTaskHandelerScript();
    // Writes the stored "TotalCoinsEarned" into every text of scoreText (counting up, where a
    // text carries a CoinCounter). Runs on the first frame and, from then on, whenever the
    // wallet's balance changes.
    void ScoreUpdate();
    // +100 coins when success.
    void RewadedVideoSuccess(bool success);
    // Completes the level at once; the delay is accepted for the scene's wiring, not used.
    void levelComplet(float delay);
    // Does nothing in this game.
    void WatchAndWin();

    static void reflect(pt::TypeBuilder<LevelManager>& t);

  private:
    pt::Routine PlayerDisableRoutine(float delay);
    pt::Routine PlayerEnableRoutine(float delay);
    pt::Routine ParrotDisableRoutine(float delay);
    pt::Routine ParrotEnableRoutine(int delay);
    pt::Routine AiEnableRoutine();
    pt::Routine AIDisableRoutine();
    // The task sequencer of Levels[index] of the level controller.
    LevelTasks* LevelTaskHandeler(int index);
    LevelTasks* CurrentTaskHandeler();
    void TellMarkerHud(const pt::Ref<pt::GameObject>& cameraRig, int cameraChild,
                       const pt::Ref<pt::GameObject>& playerObject);
};
