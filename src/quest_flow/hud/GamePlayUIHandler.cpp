/*
 * Drives the quest scene's interface by switching scene objects on and off. Activation applies the
 * device settings, then either starts the quests at once or opens the tutorial, whose last Next or
 * a Skip starts them, and finally picks an environment. Work that must happen later is queued by
 * method name with invoke or runs as a routine. Stored prefs choose the tutorial, the reward
 * colour and the attack buttons, while i, sitting and RandomEnv carry the tutorial page, the dog's
 * pose and the environment from one call to the next.
 */
#include "quest_flow/hud/GamePlayUIHandler.h"

#include "game/state/PrefsKeys.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "quest_flow/world/QuestEnvironment.h"

namespace {
// The pause dialogue slows the game to a thousandth, never 0, so the world keeps crawling.
constexpr float PausedTimeScale = 0.001f;
// Until this has passed the pause screen is up but the time scale is untouched.
constexpr float PauseDialogueDelay = 2.5f;
constexpr float SitZoneDelay = 6.0f;
constexpr float NoteShownFor = 3.0f;
// Used both for the fill and for the wait before the food goes, so at normal speed the bar is full
// just as the food disappears.
constexpr float EatingTime = 3.0f;

// The completion sequence's waits, in real time.
constexpr float RewardAfter = 5.0f;
// Each wait counts from the end of the one before: the reward panel comes at 5 s, the star at 6 s
// and the countdown at 8 s.
constexpr float StarAfter = 1.0f;
// The day and night change under a dip to black, darkest as they swap: the swap keeps its
// moment, only the picture fades out before it and in after it.
constexpr float SwapDarkens = 0.6f;
constexpr float SwapClears = 0.9f;
constexpr float CountdownAfter = 2.0f;

// Far clip distance by the device's memory in MB, largest first.
struct ViewDistance {
    int aboveMb;
    float farClip;
};
// The first row that matches wins, so the order matters. The limits are exclusive: a device
// reporting exactly 4096 MB gets 600, and one reporting exactly 2048 MB matches no row and falls
// to LowMemoryFarClip.
constexpr ViewDistance ViewDistances[] = {{4096, 1000}, {3072, 600}, {2048, 300}};
constexpr float LowMemoryFarClip = 170;
constexpr int PickupsAboveMb = 2048;

bool SilverReward() {
    return pt::prefs::get_int(Keys::Rewardsilver, Keys::DefaultInt) == Keys::FlagSet;
}

void Show(pt::EditorArray<pt::Ref<pt::Button>>& buttons, int index, bool shown) {
    buttons[index]->game_object().set_active(shown);
}
}  // namespace

// The op names are plain strings. "Delay", "timecheck" and "timeToOff" are also the strings passed
// to invoke and cancel_invoke, so renaming one of these methods means changing the strings in both
// places.
void GamePlayUIHandler::reflect(pt::TypeBuilder<GamePlayUIHandler>& t) {
    using G = GamePlayUIHandler;
    t.field("Paused_Panel", &G::Paused_Panel)
        .field("Paused_Dailogue", &G::Paused_Dailogue)
        .field("Control_Canvas", &G::Control_Canvas)
        .field("Tutorial_Main", &G::Tutorial_Main)
        .field("Tutorial_Pannels", &G::Tutorial_Pannels)
        .field("Tutorial_Texts", &G::Tutorial_Texts)
        .field("QuestManager", &G::QuestManager)
        .field("MainCamera", &G::MainCamera)
        .field("Mypickups", &G::Mypickups)
        .field("_DaySky", &G::_DaySky)
        .field("_NightSky", &G::_NightSky)
        .field("RandomEnv", &G::RandomEnv)
        .field("rotatespeed", &G::rotatespeed)
        .field("QuestCompleted_UI", &G::QuestCompleted_UI)
        .field("Gold_panel", &G::Gold_panel)
        .field("Silver_Panel", &G::Silver_Panel)
        .field("Star_Gold", &G::Star_Gold)
        .field("Star_Silver", &G::Star_Silver)
        .field("LevelCompleteFX", &G::LevelCompleteFX)
        .field("NextQuestTimmerParent", &G::NextQuestTimmerParent)
        .field("NextQuestTimmer", &G::NextQuestTimmer)
        .field("Attack_btn", &G::Attack_btn)
        .field("LevelnoText", &G::LevelnoText)
        .field("QuestnoText", &G::QuestnoText)
        .field("ObjectiveText", &G::ObjectiveText)
        .field("Total_AnimalsEnemy", &G::Total_AnimalsEnemy)
        .field("Animals_Remaining", &G::Animals_Remaining)
        .field("Quest_Percentage_Display", &G::Quest_Percentage_Display)
        .field("Objective_text_Obj", &G::Objective_text_Obj)
        .field("Questinfo", &G::Questinfo)
        .field("Fadein_out", &G::Fadein_out)
        .field("Gold_stars_UI", &G::Gold_stars_UI)
        .field("Quest_Filler", &G::Quest_Filler)
        .field("EnemyHealth", &G::EnemyHealth)
        .field("EnemyHealthBar", &G::EnemyHealthBar)
        .field("Shooter_Health", &G::Shooter_Health)
        .field("RewardOnDeath", &G::RewardOnDeath)
        .field("eating_Btn", &G::eating_Btn)
        .field("eating_Fill", &G::eating_Fill)
        .field("Dummy", &G::Dummy)
        .field("ZoneSit", &G::ZoneSit)
        .field("Player", &G::Player)
        .field("notAvailable1", &G::notAvailable1)
        .field("notAvailable2", &G::notAvailable2)
        .op("Set_OptimisationParameters", &G::Set_OptimisationParameters)
        .op("Pause", &G::Pause)
        .op("Delay", &G::Delay)
        .op("Resume", &G::Resume)
        .op("Home", &G::Home)
        .op("Restart", &G::Restart)
        .op("Next", &G::Next)
        .op("Skip", &G::Skip)
        .op("DestroyObj", &G::DestroyObj)
        .op("sit", &G::sit)
        .op("timecheck", &G::timecheck)
        .op("stand", &G::stand)
        .op("notAvailableA", &G::notAvailableA)
        .op("notAvailableB", &G::notAvailableB)
        .op("timeToOff", &G::timeToOff);
}

// A later handler replaces an earlier one here, and QuestHud() hands out whichever was set last.
void GamePlayUIHandler::awake() {
    GPH = this;
}

void GamePlayUIHandler::on_enable() {
    Set_OptimisationParameters();

    const int firstAttempt = pt::prefs::get_int(Keys::FirstAttempt, Keys::DefaultInt);
    // A stored value other than 0 or 1 starts neither the quests nor the tutorial.
    if (firstAttempt == 1) {
        StartQuests();
    } else if (firstAttempt == 0) {
        Tutorial_Main->set_active(true);
        Tutorial_Pannels[i]->set_active(true);
        Tutorial_Texts[i]->set_active(true);
        // From here on i is one past the page on show, which is why Next and Skip hide page i - 1.
        i = i + 1;
        // Stored when the tutorial opens, not when it ends: a player who leaves half way goes
        // straight to the quests next time.
        pt::prefs::set_int(Keys::FirstAttempt, 1);
    }

    // Replaces whatever value the scene gave RandomEnv; SwapEnvironment relies on it matching the
    // environment on show.
    RandomEnv = PickQuestEnvironment(_DaySky, _NightSky);
}

void GamePlayUIHandler::Set_OptimisationParameters() {
    const int memory = pt::device::system_memory_mb();
    float farClip = LowMemoryFarClip;
    for (const ViewDistance& step : ViewDistances) {
        if (memory > step.aboveMb) {
            farClip = step.farClip;
            break;
        }
    }
    MainCamera->far_clip = farClip;
    Mypickups->set_active(memory > PickupsAboveMb);
}

void GamePlayUIHandler::fixed_update() {
    // Headless runs may have no sky at all.
    if (const pt::Material* sky = pt::render::sky_material())
        sky->set_float("_Rotation", static_cast<float>(pt::time::since_start()) * rotatespeed);
}

void GamePlayUIHandler::StartQuests() {
    QuestManager->set_active(true);
    // Restart loads the scene without touching the time scale, so the start of the quests sets
    // normal speed itself.
    pt::time::set_scale(1);
}

// Needs a page on show, so i is at least 1. With three pages, activation shows page 0 and leaves i
// at 1; two presses show pages 1 and 2 and bring i to 3, and the third press closes the tutorial
// and starts the quests.
void GamePlayUIHandler::Next() {
    if (i < Tutorial_Pannels.size()) {
        Tutorial_Pannels[i]->set_active(true);
        Tutorial_Texts[i]->set_active(true);
        Tutorial_Pannels[i - 1]->set_active(false);
        Tutorial_Texts[i - 1]->set_active(false);
        i = i + 1;
    } else {
        Tutorial_Pannels[i - 1]->set_active(false);
        Tutorial_Texts[i - 1]->set_active(false);
        Tutorial_Main->set_active(false);
        StartQuests();
    }
}

void GamePlayUIHandler::Skip() {
    Tutorial_Main->set_active(false);
    Tutorial_Pannels[i - 1]->set_active(false);
    Tutorial_Texts[i - 1]->set_active(false);
    StartQuests();
}

void GamePlayUIHandler::late_update() {
    if (!pt::input::back_key_down()) return;
    // As in a level, back opens the pause screen; a second back closes it again, as a phone's
    // back key closes what it opened.
    if (Paused_Panel->active_self())
        Resume();
    else
        Pause();
}

void GamePlayUIHandler::Pause() {
    Paused_Panel->set_active(true);
    Control_Canvas->set_active(false);
    invoke("Delay", PauseDialogueDelay);
}

void GamePlayUIHandler::Delay() {
    pt::time::set_scale(PausedTimeScale);
    Paused_Dailogue->set_active(true);
}

void GamePlayUIHandler::Resume() {
    pt::log::info("Resume called");
    // A resume before the dialogue came must not let it slow the game that is running again.
    cancel_invoke("Delay");
    pt::time::set_scale(1);
    Paused_Panel->set_active(false);
    Paused_Dailogue->set_active(false);
    Control_Canvas->set_active(true);
}

void GamePlayUIHandler::Home() {
    pt::scenes::load(QuestScenes::Menu);
}

void GamePlayUIHandler::Restart() {
    pt::scenes::load(QuestScenes::Gameplay);
}

pt::Routine GamePlayUIHandler::delay_questCompleted() {
    return CompletionSequence(this);
}

// Reads the pref again on each call, so the panel that is hidden at the end is the one that was
// shown only while "Rewardsilver" stays unchanged during the sequence.
pt::GameObject& GamePlayUIHandler::ByReward(pt::Ref<pt::GameObject>& gold,
                                            pt::Ref<pt::GameObject>& silver) {
    return SilverReward() ? *silver : *gold;
}

// Runs as a routine of the quest manager, so it checks after every wait that the HUD is still
// there rather than holding on to it.
pt::Routine GamePlayUIHandler::CompletionSequence(pt::Ref<GamePlayUIHandler> hud) {
    // Requested before the wait, because the fade-out has to begin ahead of the swap: with 0.6 s
    // to darken, about 4.4 s into the sequence.
    pt::screen::dip_to_black(RewardAfter, SwapDarkens, SwapClears);
    // Real time keeps the sequence moving when a pause has slowed the game to a thousandth.
    co_await pt::wait_real_seconds(RewardAfter);
    if (!hud) co_return;
    hud->LevelCompleteFX->set_active(false);
    hud->SwapEnvironment();
    hud->QuestCompleted_UI->set_active(true);
    ByReward(hud->Gold_panel, hud->Silver_Panel).set_active(true);

    co_await pt::wait_real_seconds(StarAfter);
    if (!hud) co_return;
    ByReward(hud->Star_Gold, hud->Star_Silver).set_active(true);

    co_await pt::wait_real_seconds(CountdownAfter);
    if (!hud) co_return;
    ByReward(hud->Gold_panel, hud->Silver_Panel).set_active(false);
    hud->QuestCompleted_UI->set_active(false);
    hud->NextQuestTimmerParent->set_active(true);
    hud->SetAttackButtons(pt::prefs::get_int(Keys::QuestCompleted, Keys::DefaultInt));
    // Cleared last, since the ByReward calls above all depend on it; clearing it earlier would
    // switch a silver reward to gold half way.
    pt::prefs::set_int(Keys::Rewardsilver, Keys::FlagClear);
}

// Unloads the old environment scene, shows the other and records it, so the next quest swaps back.
// Any value but DayEnv and NightEnv changes nothing.
void GamePlayUIHandler::SwapEnvironment() {
    if (RandomEnv == NightEnv) {
        pt::scenes::unload(QuestScenes::NightEnvironment);
        ShowQuestEnvironment(DayEnv, _DaySky, _NightSky);
        RandomEnv = DayEnv;
    } else if (RandomEnv == DayEnv) {
        pt::scenes::unload(QuestScenes::DayEnvironment);
        ShowQuestEnvironment(NightEnv, _DaySky, _NightSky);
        RandomEnv = NightEnv;
    }
}

// The steps do not simply add buttons: button 3 is shown up to 3 quests, hidden from 4 to 6 and
// back from 7. Each branch therefore sets all four buttons, whatever state they were in.
// Attack_btn needs at least five entries.
void GamePlayUIHandler::SetAttackButtons(int questsCompleted) {
    pt::log::info("Working Outside");
    if (questsCompleted <= 3) {
        pt::log::info("Working Condition");
        Show(Attack_btn, 0, false);
        Show(Attack_btn, 1, false);
        Show(Attack_btn, 3, true);
        Show(Attack_btn, 4, true);
    } else if (questsCompleted <= 6) {
        pt::log::info("Working Condition2");
        Show(Attack_btn, 1, false);
        Show(Attack_btn, 4, true);
        Show(Attack_btn, 0, true);
        Show(Attack_btn, 3, false);
    } else {
        pt::log::info("Working Condition2");
        Show(Attack_btn, 1, true);
        Show(Attack_btn, 4, true);
        Show(Attack_btn, 0, true);
        Show(Attack_btn, 3, true);
    }
}

void GamePlayUIHandler::DestroyObj() {
    start_routine(Eating());
}

pt::Routine GamePlayUIHandler::Eating() {
    pt::tween::fill_amount(*eating_Fill, 1, EatingTime);
    // Counts real time while the fill counts game time. In a slowed pause the food still goes
    // after 3 s, though the bar has then moved by only about 0.003 s worth of filling.
    co_await pt::wait_real_seconds(EatingTime);
    if (Dummy) pt::destroy(*Dummy);  // pressed again after the food was eaten: nothing left
    eating_Btn->set_active(false);
    // The fill runs in game time: a paused game would otherwise go on filling the emptied bar.
    pt::tween::kill(*eating_Fill);
    eating_Fill->set_fill_amount(0);
}

void GamePlayUIHandler::sit() {
    sitting = true;
    invoke("timecheck", SitZoneDelay);
}

void GamePlayUIHandler::timecheck() {
    // stand does not cancel the queued check; it clears the flag, and the check ends here if the
    // dog is still up.
    if (!sitting) return;
    pt::Transform& zone = ZoneSit->transform();
    // The position is read now, not when the dog sat down, and the zone is moved before it is
    // switched on so that it does not appear at its old place first.
    zone.set_position(Player->transform().position());
    zone.set_rotation(Player->transform().rotation());
    ZoneSit->set_active(true);
}

void GamePlayUIHandler::stand() {
    sitting = false;
    ZoneSit->set_active(false);
}

void GamePlayUIHandler::notAvailableA() {
    notAvailable1->set_active(true);
    invoke("timeToOff", NoteShownFor);
}

void GamePlayUIHandler::notAvailableB() {
    notAvailable2->set_active(true);
    invoke("timeToOff", NoteShownFor);
}

// Serves both notes and hides both, so it need not know which one was shown.
void GamePlayUIHandler::timeToOff() {
    notAvailable1->set_active(false);
    notAvailable2->set_active(false);
}
