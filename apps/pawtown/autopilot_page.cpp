// The autopilot in a game whose frames another loop runs (the browser page, where the browser's
// animation frames drive the game): a player comes in through the menus, then the autopilot
// plays the level or the quests in hand a frame at a time, with the same eyes and hands as in
// its own runs.
#include "autopilot.h"
#include "engine/engine.h"
#include "game/state/PrefsKeys.h"
#include "level_flow/play/GameplayScript_Handler.h"

namespace pt::autopilot {

bool Autopilot::drive_level() {
    if (driven_done_) return true;
    stay_at_result_ = true;
    LevelView v;
    if (!read_level(v)) return false;  // not in a level yet: the player is on the way in
    if (v.controller->id() != driven_level_) {
        // A level just entered: what play_level does when it opens one.
        driven_level_ = v.controller->id();
        driven_level_no_ = v.level;
        task_level_ = task_no_ = -1;
        forget_task();
        fault_.clear();
        offer_seen_ = false;
        objective_confirmed_ = false;
        coins_at_open_ = engine_.store().get_int(Keys::TotalCoinsEarned, Keys::DefaultInt);
        level_opened_game_ = engine_.time().time;
        level_opened_ = now();
    }
    screen_.next_frame();
    driven_done_ = level_frame(driven_level_no_).has_value();
    report_.watch_log(where_);
    return driven_done_;
}

bool Autopilot::drive_quests() {
    if (driven_done_) return true;
    QuestView view;
    if (!driven_quests_) {
        if (!read_quest(view)) return false;  // not in the quest gameplay yet
        // The quest gameplay just came: what play_quests does once it is in.
        driven_quests_ = true;
        forget_task();
        fault_.clear();
        quests_done_ = 0;
        completed_seen_ = engine_.store().get_int(Keys::QuestCompleted, Keys::DefaultInt);
        gold_seen_ = engine_.store().get_int(Keys::GoldCollected, Keys::DefaultInt);
        quest_since_ = now();
        quest_started_ = false;
    }
    screen_.next_frame();
    quest_frame();
    report_.watch_log(where_);
    if (!fault_.empty()) report_.result(quest_name() + ": not finished: " + fault_, false);
    driven_done_ = !fault_.empty() || quests_done_ >= settings_.quests;
    return driven_done_;
}

}  // namespace pt::autopilot
