// The HUD and scene controller of the quest gameplay scene. It owns the scene's interface and
// offers it to the quest system, combat and the food through GPH; its own work is:
//  - on activation: the view distance by device memory, the first-play tutorial (or, for a
//    returning player, the quests at once) and a random day or night environment;
//  - pause (the game slows to a thousandth 2.5 s later, under the pause dialogue), resume,
//    restart and home; the back key pauses, and on the pause screen resumes;
//  - the completion sequence after each quest, in real time: the environment swaps between
//    day and night, the gold or silver reward shows, then the next-quest countdown and the
//    attack buttons that the completed quests have opened;
//  - eating, sitting and standing, and the two "not available" notes;
//  - the sky, turning with game time.
#pragma once

#include "platform/assets.h"
#include "platform/editor_array.h"
#include "platform/fault.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/ui.h"

class GamePlayUIHandler : public pt::Behaviour {
  public:
    // The live handler: the newest one created.
    static inline pt::Ref<GamePlayUIHandler> GPH;

    pt::Ref<pt::GameObject> Paused_Panel;
    // Shown once the pause has slowed the game.
    pt::Ref<pt::GameObject> Paused_Dailogue;
    pt::Ref<pt::GameObject> Control_Canvas;

    pt::Ref<pt::GameObject> Tutorial_Main;
    // The tutorial's pages and their texts, the same number of each.
    pt::EditorArray<pt::Ref<pt::GameObject>> Tutorial_Pannels;
    pt::EditorArray<pt::Ref<pt::GameObject>> Tutorial_Texts;

    // The quest manager's object, shown to start the quests.
    pt::Ref<pt::GameObject> QuestManager;
    pt::Ref<pt::Camera> MainCamera;
    // The scene's pick-ups: shown only on devices with more than 2048 MB.
    pt::Ref<pt::GameObject> Mypickups;
    const pt::Material* _DaySky = nullptr;
    const pt::Material* _NightSky = nullptr;
    // The environment on show: 0 day, 1 night.
    int RandomEnv = 0;
    // Degrees per second of game time the sky turns.
    float rotatespeed = 0.4f;

    pt::Ref<pt::GameObject> QuestCompleted_UI;
    pt::Ref<pt::GameObject> Gold_panel;
    pt::Ref<pt::GameObject> Silver_Panel;
    pt::Ref<pt::GameObject> Star_Gold;
    pt::Ref<pt::GameObject> Star_Silver;
    pt::Ref<pt::GameObject> LevelCompleteFX;
    pt::Ref<pt::GameObject> NextQuestTimmerParent;
    pt::Ref<pt::Text> NextQuestTimmer;
    // Five attack buttons, opened by completed quests (SetAttackButtons).
    pt::EditorArray<pt::Ref<pt::Button>> Attack_btn;

    // Filled by the quest system.
    pt::Ref<pt::Text> LevelnoText;
    pt::Ref<pt::Text> QuestnoText;
    pt::Ref<pt::Text> ObjectiveText;
    pt::Ref<pt::Text> Total_AnimalsEnemy;
    pt::Ref<pt::Text> Animals_Remaining;
    pt::Ref<pt::Text> Quest_Percentage_Display;
    pt::Ref<pt::GameObject> Objective_text_Obj;
    pt::Ref<pt::GameObject> Questinfo;
    pt::Ref<pt::GameObject> Fadein_out;
    // Its first child's text shows the gold badges.
    pt::Ref<pt::GameObject> Gold_stars_UI;
    pt::Ref<pt::Image> Quest_Filler;

    // Combat's panels: the hunted animal's health (its second child shows the animal's icon)
    // and the ranged enemy's health (its first child carries the bar).
    pt::Ref<pt::GameObject> EnemyHealth;
    pt::Ref<pt::Image> EnemyHealthBar;
    pt::Ref<pt::GameObject> Shooter_Health;
    // Templates spawned where an animal died: 0 and 1 for large animals, 2 for small ones.
    pt::EditorArray<pt::Ref<pt::GameObject>> RewardOnDeath;

    pt::Ref<pt::GameObject> eating_Btn;
    pt::Ref<pt::Image> eating_Fill;
    // The food the dog last reached (set by the food itself).
    pt::Ref<pt::GameObject> Dummy;
    // Placed where the dog sits, once it has sat for 6 s.
    pt::Ref<pt::GameObject> ZoneSit;
    pt::Ref<pt::GameObject> Player;

    pt::Ref<pt::GameObject> notAvailable1;
    pt::Ref<pt::GameObject> notAvailable2;

    void awake() override;
    void on_enable() override;
    void fixed_update() override;
    // The back key: pauses the hunt, or resumes it from the pause screen.
    void late_update() override;

    // Far clip of MainCamera and the pick-ups by the device's memory.
    void Set_OptimisationParameters();

    void Pause();
    void Delay();
    void Resume();
    void Home();
    void Restart();
    // The tutorial's buttons.
    void Next();
    void Skip();
    // The eat button: eats the registered food after a 3 s fill.
    void DestroyObj();
    void sit();
    void timecheck();
    void stand();
    void notAvailableA();
    void notAvailableB();
    void timeToOff();

    // The completion sequence after a quest, 8 s of real time; the quest manager runs it as a
    // routine of its own.
    pt::Routine delay_questCompleted();
    // Logs "Working Outside", then shows and hides Attack_btn by the quests completed:
    // up to 3 opens buttons 3 and 4, 4 to 6 opens 0 and 4, 7 and more opens 0, 1, 3 and 4.
    // Button 2 is never touched.
    void SetAttackButtons(int questsCompleted);

    int TutorialPage() const { return i; }
    bool Sitting() const { return sitting; }

    static void reflect(pt::TypeBuilder<GamePlayUIHandler>& t);

  private:
    static pt::Routine CompletionSequence(pt::Ref<GamePlayUIHandler> hud);
    pt::Routine Eating();
    void StartQuests();
    void SwapEnvironment();
    // The gold or the silver one of a pair, by "Rewardsilver".
    static pt::GameObject& ByReward(pt::Ref<pt::GameObject>& gold, pt::Ref<pt::GameObject>& silver);

    // The next tutorial page.
    int i = 0;
    bool sitting = false;
};

// The live HUD handler; a scene fault when the scene has none.
inline GamePlayUIHandler& QuestHud() {
    GamePlayUIHandler* hud = GamePlayUIHandler::GPH.get();
    if (!hud) pt::scene_fault("no quest HUD (GamePlayUIHandler) is live");
    return *hud;
}
