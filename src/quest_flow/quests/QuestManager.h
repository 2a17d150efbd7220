// Runs the endless chain of hunting quests in the quest gameplay scene. Its object starts
// inactive; the HUD handler shows it when the tutorial ends, or at once for a returning
// player. Each activation reads the progress, sets the attack buttons and starts the next
// template of the cycle: one past the number of quests completed, so on a fresh install with
// three templates the quests run 1, 2, 0, 1, ...
//
// The HUD's level and quest numbers show "QuestCompleted", the quests done so far: 0 while the
// first quest is played, 1 once it is done, and so on, however often the cycle comes round.
//
// A completed quest raises "QuestCompleted", pays a gold badge unless the dog died since the
// last completion ("Rewardsilver"), runs the HUD's completion sequence and starts the next
// quest 15 to 19 seconds later in real time, so a paused game does not hold it back.
//
// Kills reach the current quest through ReportKill, which counts nothing between quests or
// once the quest was abandoned. When the dog dies, the scene's respawner runs OnSceneReset
// from its reset hook (the scene wires it, so the step runs even while this object is still
// inactive under the tutorial): the next completion pays silver and the quest in progress is
// abandoned; the reloaded scene starts the same template again from zero kills.
//
// The countdown, the banners and the next-quest call belong to this manager and end with it.
#pragma once

#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/routine.h"

class AnimalType;
class Quest;

class QuestManager : public pt::Behaviour {
  public:
    // The live manager: set each time its object is activated.
    static inline pt::Ref<QuestManager> instance;

    // The quest templates, in cycle order.
    pt::EditorArray<pt::Ref<Quest>> quests;
    // The dog: what enemies chase and guns aim at.
    pt::Ref<pt::GameObject> player;
    // The HUD's target slots: an icon image on the slot, the required count on its first
    // child's text, the kills so far on its third child's text.
    pt::EditorArray<pt::Ref<pt::GameObject>> Enemy_info;
    // The quest being played; empty between quests.
    pt::Ref<Quest> currentQuest;

    void on_enable() override;

    // Called by the current quest when its kills reach its total.
    void OnQuestCompleted();
    // Abandons the current quest: it counts no more, and no next quest is scheduled.
    void Failed();

    // A kill of this animal, for the current quest of the live manager; counts nothing when
    // there is no manager or no quest in progress.
    static void ReportKill(AnimalType& animal);
    // ReportKill for an object carrying an AnimalType (hooks and scenarios).
    void AnimalKilled(pt::GameObject* animal);
    // The quest system's part of the respawn step after the dog's death: "Rewardsilver" is
    // set, then the live manager's quest is abandoned.
    void OnSceneReset();

    // The index into quests of the current or last quest.
    int CurrentQuestID() const { return currentQuestID; }
    // Seconds drawn until the next quest.
    float NextQuestDelay() const { return delay; }

    static void reflect(pt::TypeBuilder<QuestManager>& t);

  private:
    void StartQuest();
    void ShowQuestNumber(int number);
    void ShowBadges(int badges);
    pt::Routine ObjectiveBanner();
    pt::Routine FadeInOut();
    pt::Routine NextQuestCountdown();

    int currentQuestID = 0;
    float delay = 0;
    // The countdown value on display.
    float i = 0;
    // The gold-badge count as last displayed.
    int temp = 0;
};
