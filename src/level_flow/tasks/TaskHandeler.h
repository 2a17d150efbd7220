// Runs one level's task list. One per level root, disabled in the scene until play begins
// (the level controller's showButtons or LevelManager::EnableTaskHandelerScript enables it);
// its first frame places the actors and shows the first task. Each advance hides the finished
// task, activates the next task's objects at once and keeps the controls, the marker HUD and
// the task panel hidden for the given delay while that task's opening plays.
//
// The sequencer never ends the level: a completion trigger inside the last task does.
//
// Scene layout: levelTask elements name each task's description and root object (inactive in
// the scene; the sequencer activates the current one). parrotSpawn, playerSpawn and
// AIKidSpaenPoint are marker objects whose world position and rotation are the start poses.
// It reaches the actors through LevelManager::instance.
#pragma once

#include <string>

#include "level_flow/play/LevelTasks.h"
#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/reflect.h"
#include "platform/routine.h"

// One task: its description for the task panel and the root of its objects, active exactly
// while the task is current.
struct LevelTask {
    std::string TaskDiscription;
    pt::Ref<pt::GameObject> Tasks;
    static void reflect(pt::RecordBuilder<LevelTask>& r) {
        r.field("TaskDiscription", &LevelTask::TaskDiscription).field("Tasks", &LevelTask::Tasks);
    }
};

class TaskHandeler : public LevelTasks {
  public:
    pt::EditorArray<LevelTask> levelTask;
    // Index of the current task.
    int taskNo = 0;
    // The parrot is in control at the start; otherwise the dog.
    bool startWithParrot = true;
    // Place the parrot at parrotSpawn / the dog at playerSpawn at the start.
    bool IsParrotUsed = true;
    bool IsPlayerUsed = false;
    pt::Ref<pt::GameObject> parrotSpawn;
    pt::Ref<pt::GameObject> playerSpawn;
    // The level uses the AI companion (LevelManager::AIKid); read by AiEnable / AIDisable.
    bool AIKisEnable = false;
    // The companion is activated at the start.
    bool AIKidEnableInStart = false;
    pt::Ref<pt::GameObject> AIKidSpaenPoint;
    // Seconds before the companion is placed.
    float delay = 0;

    // The level's root becomes active: its pieces without a partner are named.
    void awake() override;
    // Level start.
    void start() override;
    // Advances to the next task; the controls come back after `openingDelay` seconds of game
    // time (0: next frame). (`delay` is the companion's wait.)
    void StartNewTask(float openingDelay) override;
    void SetAIKidEnable(bool i);
    bool UsesCompanion() const override { return AIKisEnable; }

    static void reflect(pt::TypeBuilder<TaskHandeler>& t);

  private:
    pt::Routine CompanionRoutine();
    pt::Routine OpeningRoutine(float openingDelay);
};
