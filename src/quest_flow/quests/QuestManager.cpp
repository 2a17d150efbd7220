/*
 * Drives the quest cycle: activation restores the stored progress and starts a quest, a completion
 * pays, refreshes the HUD and schedules the next start, and reported kills are handed to the
 * running quest. Progress lives in the preference store, while currentQuestID is only an index
 * into the templates. StartQuest steps that index forward, so on_enable has to load it from the
 * store first. currentQuest is the gate for kills and completions: it is emptied on completion and
 * filled again when the next copy is made.
 */
#include "quest_flow/quests/QuestManager.h"

#include <cstdint>
#include <string>

#include "game/services/CustomAnalytics.h"
#include "game/state/CoinMath.h"
#include "game/state/PrefsKeys.h"
#include "platform/fault.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "quest_flow/hud/GamePlayUIHandler.h"
#include "quest_flow/quests/AnimalType.h"
#include "quest_flow/quests/Quest.h"

namespace {
constexpr float ObjectiveShownFor = 4.0f;
constexpr float FadeAfter = 1.5f;
constexpr float FadeShownFor = 3.5f;
// The next quest starts a whole number of seconds from 15 to 19 after a completion.
constexpr int NextQuestMinDelay = 15;
constexpr int NextQuestMaxDelay = 19;

GamePlayUIHandler& Hud() {
    return QuestHud();
}
}  // namespace

void QuestManager::reflect(pt::TypeBuilder<QuestManager>& t) {
    using Q = QuestManager;
    t.field("quests", &Q::quests)
        .field("player", &Q::player)
        .field("Enemy_info", &Q::Enemy_info)
        .field("currentQuest", &Q::currentQuest)
        .op("OnQuestCompleted", &Q::OnQuestCompleted)
        .op("Failed", &Q::Failed)
        .op("AnimalKilled", &Q::AnimalKilled)
        .op("OnSceneReset", &Q::OnSceneReset);
}

void QuestManager::ShowBadges(int badges) {
    temp = badges;
    // The number is written to the first child, so reordering the children of Gold_stars_UI breaks
    // this lookup.
    pt::GameObject& holder = Hud().Gold_stars_UI->transform().child(0).game_object();
    auto* text = holder.get_component<pt::Text>();
    if (!text) pt::scene_fault("Gold_stars_UI: child 0 (\"" + holder.name() + "\") has no Text");
    text->text = std::to_string(badges);
}

void QuestManager::ShowQuestNumber(int number) {
    Hud().LevelnoText->text = std::to_string(number);
    Hud().QuestnoText->text = std::to_string(number);
}

void QuestManager::on_enable() {
    ShowBadges(pt::prefs::get_int(Keys::GoldCollected, Keys::DefaultInt));
    instance = this;
    // The stored count stands one before the template to play, because StartQuest adds one and
    // wraps: a count of 4 with three templates plays index 2.
    currentQuestID = pt::prefs::get_int(Keys::QuestCompleted, Keys::DefaultInt);
    ShowQuestNumber(currentQuestID);
    Hud().SetAttackButtons(pt::prefs::get_int(Keys::QuestCompleted, Keys::DefaultInt));
    StartQuest();
}

void QuestManager::StartQuest() {
    if (quests.empty()) pt::scene_fault("field quests: there are no quest templates to play");
    // Widened and kept non-negative, so no stored count can overflow or index outside.
    const std::int64_t count = quests.size();
    // The second remainder lifts a negative result into range: a stored -5 with three templates
    // gives -4 % 3 = -1, then (-1 + 3) % 3 = 2.
    currentQuestID = static_cast<int>(((std::int64_t{currentQuestID} + 1) % count + count) % count);

    const Quest& original = *quests[currentQuestID];
    // A copy is played, so the template is still there to be copied again when the cycle returns
    // to it.
    pt::GameObject& copy = pt::instantiate(original.game_object());
    currentQuest = copy.get_component<Quest>();  // its activation has built its targets
    Hud().ObjectiveText->text = currentQuest->objectiveText;
    CustomAnalytics::logDesignEvent("Quest_Started" + std::to_string(currentQuestID));

    // The two routines overlap: the banner is up from 0 to 4 s, the fade object from 1.5 to 5 s.
    start_routine(ObjectiveBanner());
    start_routine(FadeInOut());
}

pt::Routine QuestManager::ObjectiveBanner() {
    Hud().Objective_text_Obj->set_active(true);
    co_await pt::wait_seconds(ObjectiveShownFor);
    Hud().Objective_text_Obj->set_active(false);
    Hud().Questinfo->set_active(true);
}

pt::Routine QuestManager::FadeInOut() {
    co_await pt::wait_seconds(FadeAfter);
    Hud().Fadein_out->set_active(true);
    co_await pt::wait_seconds(FadeShownFor);
    Hud().Fadein_out->set_active(false);
}

void QuestManager::OnQuestCompleted() {
    // Only the quest in progress completes, and only once: a second report (two kills in one
    // frame, a late report) would otherwise pay and count again.
    if (!currentQuest || currentQuest->Ended()) {
        pt::log::info("No quest in progress; ignoring a completion");
        return;
    }
    Hud().LevelCompleteFX->set_active(true);
    const int completed = pt::prefs::get_int(Keys::QuestCompleted, Keys::DefaultInt);
    pt::prefs::set_int(Keys::QuestCompleted, saturatingAdd(completed, 1));
    if (pt::prefs::get_int(Keys::Rewardsilver, Keys::DefaultInt) == 0) {
        const int gold = pt::prefs::get_int(Keys::GoldCollected, Keys::DefaultInt);
        pt::prefs::set_int(Keys::GoldCollected, saturatingAdd(gold, 1));
        ShowBadges(pt::prefs::get_int(Keys::GoldCollected, Keys::DefaultInt));
    }
    // The quest is ended while the handle still reaches it. Once the handle is empty, ReportKill
    // and a repeated completion return early until StartQuest fills it.
    currentQuest->EndQuest();
    currentQuest.reset();

    start_routine(Hud().delay_questCompleted());
    // The HUD counts quests done, as it does when the quests start. The template's index
    // would fall back to 0 each time the cycle of templates comes round.
    ShowQuestNumber(pt::prefs::get_int(Keys::QuestCompleted, Keys::DefaultInt));
    CustomAnalytics::logDesignEvent("Quest_Completed" + std::to_string(currentQuestID));

    // The range leaves out its upper end, so the + 1 makes 19 possible. The value has to be stored
    // before the countdown routine starts, which reads it.
    delay = static_cast<float>(pt::random::range(NextQuestMinDelay, NextQuestMaxDelay + 1));
    start_routine(NextQuestCountdown());
    // The callback captures this, so it is linked to the manager and cannot run after the manager
    // is gone.
    pt::tween::delayed_call(delay, [this] {
        Hud().NextQuestTimmerParent->set_active(false);
        StartQuest();
    }).link(*this);
}

// Only drives the text: a delay of 17 shows 17, 16 and so on down to 0, while the separate delayed
// call starts the quest. Whole-number delays make i land exactly on 0.
pt::Routine QuestManager::NextQuestCountdown() {
    Hud().NextQuestTimmer->text = QuestNumberText(delay);
    i = delay;
    while (i > 0) {
        co_await pt::wait_real_seconds(1);
        i -= 1;
        Hud().NextQuestTimmer->text = QuestNumberText(i);
    }
}

// currentQuest stays set afterwards, so the Ended() checks are what turn away later kills and
// completions.
void QuestManager::Failed() {
    if (currentQuest) currentQuest->EndQuest();
}

void QuestManager::ReportKill(AnimalType& animal) {
    if (!instance || !instance->currentQuest || instance->currentQuest->Ended()) return;
    // The last kill can lead back into OnQuestCompleted, which empties currentQuest, so the quest
    // must not be used after this call.
    instance->currentQuest->OnTargetAchieved(&animal.game_object());
}

void QuestManager::AnimalKilled(pt::GameObject* animal) {
    if (!animal) pt::scene_fault("AnimalKilled: no animal was reported");
    auto* kind = animal->get_component<AnimalType>();
    if (!kind) pt::scene_fault("AnimalKilled: \"" + animal->path() + "\" has no AnimalType");
    ReportKill(*kind);
}

void QuestManager::OnSceneReset() {
    pt::prefs::set_int(Keys::Rewardsilver, Keys::FlagSet);
    pt::log::info("Called ResetScene");
    // Goes through instance rather than this, because the step may run on an object that was never
    // activated. The flag above is stored even when no manager is live.
    if (instance) instance->Failed();
}
