/*
 * Counts kills of the listed animal kinds and draws the progress. on_enable has to run first: it
 * builds the table of kills still required, takes the threshold from it and resets the count. From
 * then on OnTargetAchieved lowers the kind's entry, raises the shared count, redraws through
 * Set_target_UI and, at the threshold, may report completion to the manager. After EndQuest both
 * of those methods return at once.
 */
#include "quest_flow/quests/Quest.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "game/state/CoinMath.h"
#include "platform/fault.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "quest_flow/hud/GamePlayUIHandler.h"
#include "quest_flow/quests/AnimalType.h"
#include "quest_flow/quests/QuestManager.h"

std::string QuestNumberText(float value) {
    char buffer[32];
    // Seven digits hide the float's own error: the float nearest to 58.8 lies slightly below it
    // and still prints as 58.8.
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    return buffer;
}

float QuestPercentage(int achieved, int total) {
    if (total <= 0) return 0;  // a quest without targets has no progress to show
    // Tenths of a percent, achieved x 1000 / total, rounded in whole numbers with halves to the
    // even neighbour. Single precision lands a hair off the halves it means: 47 of 80 is 58.75 %
    // and showed 58.7.
    const std::int64_t scaled = std::int64_t{achieved} * 1000;
    const std::int64_t magnitude = scaled < 0 ? -scaled : scaled;
    std::int64_t tenths = magnitude / total;
    const std::int64_t rest = magnitude % total;
    // For 3 of 16, 3000 / 16 is 187 with rest 8, an exact half on an odd number, so it becomes
    // 188, or 18.8. For 1 of 16 it is 62 with rest 8, which is even and stays, giving 6.2. For 2
    // of 3 it is 666 with rest 2, above half, so 667.
    if (2 * rest > total || (2 * rest == total && tenths % 2 != 0)) ++tenths;
    if (scaled < 0) tenths = -tenths;
    // Divided, not multiplied by 0.1: 94 tenths are 9.4, where 94 x 0.1 showed 9.400001.
    return static_cast<float>(tenths) / 10.0f;
}

namespace {
// The text on a slot's child; a slot built without it is the scene's fault.
pt::Text& SlotText(pt::GameObject& slot, int child) {
    pt::GameObject& holder = slot.transform().child(child).game_object();
    auto* text = holder.get_component<pt::Text>();
    if (!text)
        pt::scene_fault("target slot \"" + slot.path() + "\": child " + std::to_string(child) +
                        " (\"" + holder.name() + "\") has no Text");
    return *text;
}
}  // namespace

void Quest::reflect(pt::TypeBuilder<Quest>& t) {
    t.field("objectiveText", &Quest::objectiveText)
        .field("questTargets", &Quest::questTargets)
        .field("percentage", &Quest::percentage)
        .op("OnTargetAchieved", &Quest::OnTargetAchieved)
        .op("Set_target_UI", &Quest::Set_target_UI);
}

void Quest::ReportBadEntry(int index, const std::string& problem) const {
    pt::log::error(game_object().scene_name() + ": object \"" + game_object().path() +
                   "\", component Quest, field \"questTargets[" + std::to_string(index) +
                   "]\": " + problem + "; the entry is left out");
}

void Quest::on_enable() {
    // Cleared so that another activation starts from the full requirements. The ended flag is not
    // reset, so a finished quest stays finished.
    targets.clear();
    for (int j = 0; j < questTargets.size(); ++j) {
        const QuestTarget& entry = questTargets[j];
        const std::string kind = pt::enum_name(entry.animalType);
        // The count is tested first, so a bad entry does not claim its kind. For Wolf 0, Wolf 2,
        // Wolf 3 the table ends up with Wolf 2: emplace keeps the value already there and refuses
        // the third entry.
        if (entry.targetCount <= 0)
            ReportBadEntry(j, "the count of " + kind + " must be above 0, not " +
                                  std::to_string(entry.targetCount));
        else if (!targets.emplace(entry.animalType, entry.targetCount).second)
            ReportBadEntry(j, kind + " is listed twice");
    }
    if (targets.empty())
        pt::log::error(game_object().scene_name() + ": object \"" + game_object().path() +
                       "\", component Quest, field \"questTargets\": no usable target; this "
                       "quest can never be completed");

    // Read once, before any kill: the table shrinks with each counted kill, so a later sum would
    // give what is left, not the threshold.
    target = Target();
    currentTargetAchieved = 0;
    Set_target_UI();
}

int Quest::Target() {
    int sum = 0;
    for (const auto& [kind, count] : targets) sum = saturatingAdd(sum, count);
    total_targets = sum;
    pt::log::info(std::to_string(sum) + "count of animals");
    return sum;
}

void Quest::Set_target_UI() {
    if (ended) return;
    GamePlayUIHandler& hud = QuestHud();
    hud.Total_AnimalsEnemy->text = std::to_string(target);
    hud.Animals_Remaining->text = std::to_string(currentTargetAchieved);
    pt::log::info("Current" + std::to_string(currentTargetAchieved));
    pt::log::info("Total" + std::to_string(target));

    percentage = QuestPercentage(currentTargetAchieved, total_targets);
    pt::log::info(QuestNumberText(percentage) + "per");
    hud.Quest_Percentage_Display->text = "Quest Completed " + QuestNumberText(percentage) + "%";
    // The bar takes the unrounded fraction, about 0.5875 for 47 of 80; the test avoids a division
    // by zero.
    hud.Quest_Filler->set_fill_amount(
        total_targets > 0 ? static_cast<float>(currentTargetAchieved) / total_targets : 0.0f);

    if (!QuestManager::instance) return;  // no manager: no slots to fill
    auto& slots = QuestManager::instance->Enemy_info;
    const int shown = static_cast<int>(targets.size());
    for (int j = 0; j < slots.size(); ++j) {
        pt::GameObject& slot = *slots[j];
        if (j >= shown) {
            slot.set_active(false);
            continue;
        }
        const QuestTarget& entry = questTargets[j];
        auto left = targets.find(entry.animalType);
        // Derived from the table: 3 required and 1 left give 2 killed. Extra kills take the table
        // below 0, so 3 required and -1 left give 4.
        const int killed = left == targets.end() ? 0 : entry.targetCount - left->second;
        if (auto* icon = slot.get_component<pt::Image>()) icon->sprite = entry.targetIcon;
        SlotText(slot, 0).text = std::to_string(entry.targetCount);
        SlotText(slot, 2).text = std::to_string(killed);
        slot.set_active(true);
    }
}

void Quest::OnTargetAchieved(pt::GameObject* animalKilled) {
    if (ended) return;  // over: a late report changes nothing
    pt::log::info("Target killed");
    if (!animalKilled) pt::scene_fault("OnTargetAchieved: no animal was reported");
    auto* kind = animalKilled->get_component<AnimalType>();
    if (!kind)
        pt::scene_fault("OnTargetAchieved: \"" + animalKilled->path() +
                        "\" has no AnimalType, so its kind is unknown");
    auto left = targets.find(kind->Animtype);
    if (left == targets.end()) return;  // not hunted in this quest

    left->second -= 1;
    pt::log::info("KILL : " + std::to_string(left->second));
    currentTargetAchieved += 1;
    // Redrawn before the manager is told, since Set_target_UI draws nothing once the quest is
    // over. With Wolf 2 and Fox 1 the threshold is 3, so three wolves reach it, with Wolf at -1
    // and Fox still at 1.
    Set_target_UI();
    if (currentTargetAchieved < target || target <= 0) return;
    // Only the manager's own quest completes the chain; a quest placed by hand only counts.
    QuestManager& manager = *QuestManager::instance;
    if (manager.currentQuest.get() == this) manager.OnQuestCompleted();
}

void Quest::EndQuest() {
    // Disabling the component does not by itself stop a direct call to OnTargetAchieved or
    // Set_target_UI; this flag is what they test.
    ended = true;
    set_enabled(false);
}
