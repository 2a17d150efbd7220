#include "level_flow/tasks/TaskHandeler.h"

#include "level_flow/play/LevelManager.h"
#include "level_flow/tasks/LonelyPieces.h"
#include "platform/log.h"

namespace {

LevelManager& Manager() {
    return pt::require(LevelManager::instance, "LevelManager.instance");
}

// Places an actor at a marker object's world pose.
void MoveTo(const pt::Ref<pt::GameObject>& actor, const pt::Ref<pt::GameObject>& marker) {
    pt::Transform& at = marker->transform();
    pt::Transform& t = actor->transform();
    t.set_position(at.position());
    t.set_rotation(at.rotation());
}

}  // namespace

void TaskHandeler::awake() {
    NameLonelyPieces(game_object(), levelTask);
}

void TaskHandeler::start() {
    LevelManager& m = Manager();
    // Both actors off, then one on, all with zero delays: the enabling routine finishes
    // after the disabling ones, so exactly one actor is in control on the next frame.
    m.ParrotDisable(0);
    m.PlayerDisable(0);
    start_routine(CompanionRoutine());
    if (IsParrotUsed) MoveTo(m.parrot, parrotSpawn);
    if (IsPlayerUsed) MoveTo(m.player, playerSpawn);
    if (startWithParrot)
        m.ParrotEnable(0);
    else
        m.PlayerEnable(0);
    m.ScreenUIEnable();
    const LevelTask& first = levelTask[taskNo];
    m.taskDisc->text = first.TaskDiscription;
    first.Tasks->set_active(true);
}

pt::Routine TaskHandeler::CompanionRoutine() {
    co_await pt::wait_seconds(delay);
    if (!AIKisEnable) co_return;
    LevelManager& m = Manager();
    // Without AIKidEnableInStart the companion only takes its pose; AiEnable shows it later.
    if (AIKidEnableInStart) m.AIKid->set_active(true);
    MoveTo(m.AIKid, AIKidSpaenPoint);
}

void TaskHandeler::StartNewTask(float openingDelay) {
    pt::log::info("task hander new tsk");
    // Both tasks are looked up before anything changes. Advancing past the last task is a
    // scene fault (the last task's objects should end the level instead): the checked array
    // reports it and the current task stays as it is, controls and all, instead of leaving
    // the player with hidden controls and an index outside the list.
    pt::Ref<pt::GameObject> finished = levelTask[taskNo].Tasks;
    (void)levelTask[static_cast<long long>(taskNo) + 1];
    LevelManager& m = Manager();

    if (m.parrotActiveFlag)
        m.CarUIDisable();
    else
        m.PlayerUIDisable();
    m.HUDDisalbe();
    finished->set_active(false);
    ++taskNo;
    m.ScreenUIDisable();
    start_routine(OpeningRoutine(openingDelay));
}

pt::Routine TaskHandeler::OpeningRoutine(float openingDelay) {
    // The next task's objects come at once, so its opening timeline can play meanwhile.
    levelTask[taskNo].Tasks->set_active(true);
    co_await pt::wait_seconds(openingDelay);
    // Read again now: after two quick advances both openings show the newest task, and the
    // controls are those of whichever actor the opening left in control.
    LevelManager& m = Manager();
    m.taskDisc->text = levelTask[taskNo].TaskDiscription;
    m.ScreenUIEnable();
    if (m.parrotActiveFlag)
        m.CarUIEnable();
    else
        m.PlayerUIEnable();
    m.HUDEnalbe();
}

void TaskHandeler::SetAIKidEnable(bool i) {
    AIKisEnable = i;
}

void TaskHandeler::reflect(pt::TypeBuilder<TaskHandeler>& t) {
    using Self = TaskHandeler;
    t.field("levelTask", &Self::levelTask)
        .field("taskNo", &Self::taskNo)
        .field("startWithParrot", &Self::startWithParrot)
        .field("IsParrotUsed", &Self::IsParrotUsed)
        .field("IsPlayerUsed", &Self::IsPlayerUsed)
        .field("parrotSpawn", &Self::parrotSpawn)
        .field("playerSpawn", &Self::playerSpawn)
        .field("AIKisEnable", &Self::AIKisEnable)
        .field("AIKidEnableInStart", &Self::AIKidEnableInStart)
        .field("AIKidSpaenPoint", &Self::AIKidSpaenPoint)
        .field("delay", &Self::delay)
        .op("StartNewTask", &Self::StartNewTask)
        .op("SetAIKidEnable", &Self::SetAIKidEnable);
}
