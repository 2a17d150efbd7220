// One hunting quest: a number of kills of given animal kinds. Templates carry it untouched;
// the quest manager plays a copy, whose activation builds the table of kills still required.
//
// Every kill of a listed kind counts towards the total, also beyond that kind's own
// requirement: the quest is complete when the counted kills reach the sum of all
// requirements, however they are spread over the kinds. A kill of an unlisted kind changes
// nothing.
//
// A template lists each kind once, with a positive count. An entry that breaks this is
// reported with an error naming the object and the entry and is left out, so the rest of the
// quest still plays; a quest with no usable entry can never complete.
//
// Once complete (or abandoned after the dog's death) the quest is over: it stays on its copy,
// disabled, and counts and draws nothing more, so a late kill report cannot complete it twice.
#pragma once

#include <map>
#include <string>

#include "platform/editor_array.h"
#include "platform/object.h"
#include "quest_flow/quests/Animals.h"
#include "quest_flow/quests/QuestTarget.h"

class Quest : public pt::Behaviour {
  public:
    // Shown on the HUD when the quest starts.
    std::string objectiveText;
    // The targets, in HUD slot order.
    pt::EditorArray<QuestTarget> questTargets;
    // Kills still required per kind; built on activation. A value can fall below 0.
    std::map<Animals, int> targets;
    // Progress in percent, rounded to one decimal.
    float percentage = 0;

    void on_enable() override;

    // Counts the kill of an animal (its root object, carrying an AnimalType).
    void OnTargetAchieved(pt::GameObject* animalKilled);
    // Redraws the quest HUD: totals, percentage, bar and target slots.
    void Set_target_UI();

    // Ends the quest: it counts no more kills and draws nothing more.
    void EndQuest();
    bool Ended() const { return ended; }
    int KillsCounted() const { return currentTargetAchieved; }
    int Threshold() const { return target; }

    static void reflect(pt::TypeBuilder<Quest>& t);

  private:
    // The sum of all required counts; also kept in total_targets.
    int Target();
    void ReportBadEntry(int index, const std::string& problem) const;

    int total_targets = 0;
    int target = 0;
    int currentTargetAchieved = 0;
    bool ended = false;
};

// A number as the HUD writes it: at most 7 significant digits, no trailing zeros
// (33.3, 6.2, 100, 17).
std::string QuestNumberText(float value);
// The percentage for `achieved` kills of `total`, rounded to one decimal with halves going to
// the even neighbour (1 of 16 gives 6.2, 3 of 16 gives 18.8, 47 of 80 gives 58.8): the float
// nearest to that decimal, so that the HUD writes it as it is.
float QuestPercentage(int achieved, int total);
