// The level flow: each level entered through the menus (or opened by the complete panel's
// Next), played task by task to its result panel, and left by that panel's Next, or by Home for
// the main menu when the level did not end well.
#include <cmath>
#include <optional>
#include <utility>

#include "autopilot.h"
#include "engine/engine.h"
#include "game/state/PrefsKeys.h"
#include "level_flow/play/GameplayScript_Handler.h"
#include "level_flow/play/LevelManager.h"
#include "level_flow/tasks/Targets.h"
#include "level_flow/tasks/TaskHandeler.h"
#include "level_flow/world/CookiesCounter.h"
#include "level_flow/world/RavenTrigger.h"
#include "level_flow/world/RingCounter.h"
#include "level_flow/world/lockKey.h"
#include "platform/animal_controller.h"
#include "platform/input.h"
#include "platform/pickup.h"
#include "platform/ui.h"

namespace pt::autopilot {
namespace {

// A reference that yields no object counts as not shown, so panel fields can be passed in without
// a check of their own.
bool shown(const Ref<GameObject>& object) {
    const GameObject* o = object.get();
    return o && o->active_in_hierarchy();
}

bool contains(const std::vector<Id>& ids, Id id) {
    for (Id i : ids)
        if (i == id) return true;
    return false;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// "task 3", "tasks 2 and 3", "tasks 2 to 5": those after task `task` (from 0) of `count`.
std::string tasks_after(int task, int count) {
    const int first = task + 2, last = count;
    if (first == last) return "task " + std::to_string(last);
    return "tasks " + std::to_string(first) + (first + 1 == last ? " and " : " to ") +
           std::to_string(last);
}

// How far the task's counters have come, for a task that cannot go on: " (the ring counter
// ... stands at 2 of 3)".
std::string counters_under(GameObject& root) {
    // Each counter found adds a phrase that starts with a comma, so the caller can append the
    // result straight to its sentence. With no active counter the result is empty.
    std::string said;
    // A lambda cannot name itself, so it is handed itself as the first argument to recurse. An
    // inactive object cuts off its whole subtree, which leaves out the counters of tasks that are
    // not switched on.
    auto visit = [&](auto&& self, GameObject& o) -> void {
        if (!o.active_in_hierarchy()) return;
        if (const RingCounter* r = o.get_component<RingCounter>())
            said += ", the ring counter " + o.path() + " stands at " +
                    std::to_string(r->collectedRings) + " of " + std::to_string(r->rings.size());
        if (const CookiesCounter* c = o.get_component<CookiesCounter>())
            said += ", the item counter " + o.path() + " stands at " + std::to_string(c->counter) +
                    " of " + std::to_string(c->Cookies.size());
        for (int i = 0; i < o.transform().child_count(); ++i)
            self(self, o.transform().child(i).game_object());
    };
    visit(visit, root);
    return said;
}

}  // namespace

// The loop has no end in its header. It stops at the bound from the settings, at the number of
// levels read from the controller, or at the first level that does not open. A negative bound is
// no bound. With settings_.levels at 3, indices 0 to 2 are played and reported as levels 1 to 3.
int Autopilot::play_levels() {
    boot();
    int completed = 0, played = 0;
    for (int level = 0;; ++level) {
        if (settings_.levels >= 0 && level >= settings_.levels) break;
        if (levels_in_game_ >= 0 && level >= levels_in_game_) break;
        where_ = "level " + std::to_string(level + 1) + ", on the way in";
        // The value -2 is no level or task index, so the first frame in which the level can be
        // read replaces the "on the way in" text.
        where_level_ = where_task_ = -2;
        std::string why;
        if (!open_level(level, why)) {
            // A player cannot get any further either: later levels open only in order.
            report_.result("level " + std::to_string(level + 1) + ": not played: " + why, false);
            break;
        }
        const Outcome outcome = play_level(level);
        // Failed and unfinished levels count as played too. They do not end the loop: whether the
        // next level can still be entered is left to open_level.
        ++played;
        if (outcome == Outcome::completed) ++completed;
    }
    report_.summary("autopilot: " + count_text(played, "level", "levels") + " played, " +
                    std::to_string(completed) + " completed, " + seconds_text(engine_.time().time) +
                    " of game time");
    where_ = "the level flow";
    return completed;
}

Autopilot::Outcome Autopilot::play_level(int level) {
    task_level_ = task_no_ = -1;
    forget_task();
    fault_.clear();
    offer_seen_ = false;
    objective_confirmed_ = false;
    coins_at_open_ = engine_.store().get_int(Keys::TotalCoinsEarned, Keys::DefaultInt);
    task_seen_ = -1;
    level_opened_game_ = engine_.time().time;
    level_opened_ = now();
    for (;;) {
        if (const std::optional<Outcome> done = level_frame(level)) return *done;
        frame();
    }
}

bool Autopilot::open_level(int level, std::string& why) {
    // After Next the finished level's controller can still be the registered one. Comparing ids
    // keeps it from being taken for the new level.
    auto fresh = [&] {
        const GameplayScript_Handler* c = GameplayScript_Handler::gsh.get();
        return c && c->id() != finished_controller_;
    };
    // After Next the game opens the next level itself: give it the frames it takes.
    const bool by_next = level > 0 && wait_for(fresh, 0.5);
    // The short wait runs out when the last level ended with Home, and the way then leads through
    // the menus. Level 0 skips the wait, as no panel came before it.
    if (!by_next && !enter_level(level, why)) return false;
    frame();  // the level's first frame, in which its controller reads which level it is
    LevelView v;
    if (!read_level(v)) {
        why = "the level gameplay closed as soon as it opened";
        return false;
    }
    levels_in_game_ = v.controller->Levels.size();
    // A level that opened is still checked against the one asked for. Playing another one would
    // put its result under the wrong number.
    if (v.level == level) return true;
    why = std::string(by_next ? "the complete panel's Next" : "the level selection's card") +
          " opened level " + std::to_string(v.level + 1);
    return false;
}

std::optional<Autopilot::Outcome> Autopilot::level_frame(int level) {
    screen_.look();
    const std::string name = "level " + std::to_string(level + 1);
    LevelView v;
    if (read_level(v)) {
        levels_in_game_ = v.controller->Levels.size();
        // The task the level was in when its result came: a completion's hook may move the list
        // on in the same frame, after the result.
        if (v.playing() && !v.controller->ResultStarted()) task_seen_ = v.task;
        if (v.level != where_level_ || v.task != where_task_) {
            where_level_ = v.level;
            where_task_ = v.task;
            where_ = level_place(v);
        }
        const GameplayScript_Handler& c = *v.controller;
        if (shown(c.completeScreen)) return finish_completed(v, name);
        if (shown(c.failedScreen)) return finish_failed(v, name);
        play_level_frame(v);
    } else {
        let_go();
        idle("the level controller is gone");
    }
    if (fault_.empty()) return std::nullopt;
    report_.result(name + ": not finished: " + task_place(v) + ": " + fault_, false);
    if (!stay_at_result_) leave_level();
    return Outcome::not_finished;
}

// A frame of the level in play: its bound, the pause screen, the objective, the task.
void Autopilot::play_level_frame(const LevelView& v) {
    const GameplayScript_Handler& c = *v.controller;
    // The flag stays set after the offer closes, because finish_failed reads it later to tell that
    // the time ran out.
    if (shown(c.rewardedAd)) offer_seen_ = true;  // the time-extension offer is declined
    // Tested ahead of the panels, so that a pause screen or dialog that stays open cannot hold the
    // level past its bound.
    if (now() - level_opened_ > settings_.level_bound) {
        give_up("not finished within " + seconds_text(settings_.level_bound) + " of play" +
                (idle_why_.empty() ? "" : ": " + idle_why_));
    } else if (shown(c.pauseScreen)) {
        if (Button* resume = screen_.button_calling("GameplayScript_Handler", "resumeGameplay"))
            screen_.press(*resume);
    } else if (shown(c.objDialoug) && !objective_confirmed_) {
        // Confirmed once, as a player reads it; a dialog that stays open is then left be.
        let_go();
        if (Button* ok = screen_.button_under(*c.objDialoug.get())) {
            screen_.press(*ok);
            objective_confirmed_ = true;
        } else {
            idle("the objective dialog " + c.objDialoug.get()->path() + " shows no button");
        }
    } else if (v.playing()) {
        play_task(v);
    } else {
        let_go();
        idle("play has not begun: no objective to confirm, and the task list is not enabled");
    }
}

std::optional<Autopilot::Outcome> Autopilot::finish_completed(const LevelView& v,
                                                              const std::string& name) {
    let_go();
    const int coins = engine_.store().get_int(Keys::TotalCoinsEarned, Keys::DefaultInt);
    const double took = engine_.time().time - level_opened_game_;
    const std::string paid = "+" + std::to_string(coins - coins_at_open_) + " coins (" +
                             std::to_string(coins) + " in all)";
    // The task list never ends a level: a completion sitting in an earlier task does, and the
    // tasks after it never run. The game pays and opens the next level all the same.
    const int ended_in = task_seen_;
    const bool whole = ended_in >= v.task_count - 1;
    if (whole) {
        report_.result(name + ": completed in " + seconds_text(took) + ", tasks " +
                           std::to_string(ended_in + 1) + "/" + std::to_string(v.task_count) +
                           ", " + paid,
                       true);
    } else {
        const std::string by = ended_by(v, ended_in);
        report_.result(
            name + ": not finished: it ended " +
                (ended_in >= 0
                     ? "in task " + std::to_string(ended_in + 1) + " " +
                           quoted(std::as_const(v.tasks->levelTask[ended_in]).TaskDiscription) +
                           " of " + std::to_string(v.task_count)
                     : "before play began") +
                ", after " + seconds_text(took) + ", so " + tasks_after(ended_in, v.task_count) +
                " never ran: " +
                (by.empty() ? "something in it completed the level" : by + " completed it") +
                ", and a level ends wherever its completion sits; put the completion in the "
                "last task (pawtown lint names it), " +
                paid,
            false);
    }
    const Outcome outcome = whole ? Outcome::completed : Outcome::failed;
    finished_controller_ = v.controller->id();
    if (stay_at_result_) return outcome;
    Button* next = nullptr;
    wait_for(
        [&] {
            screen_.look();
            next = screen_.button_calling("GameplayScript_Handler", "next");
            return next != nullptr;
        },
        settings_.open_bound);
    if (next) {
        screen_.press(*next);
        frame();
    } else {
        report_.result(name + ": the complete panel shows no Next button", false);
        go_home("the complete panel");
    }
    return outcome;
}

std::optional<Autopilot::Outcome> Autopilot::finish_failed(const LevelView& v,
                                                           const std::string& name) {
    let_go();
    const double took = engine_.time().time - level_opened_game_;
    report_.result(
        name + ": failed after " + seconds_text(took) +
            (v.playing() ? ", in task " + std::to_string(v.task + 1) + " " + quoted(v.description)
                         : "") +
            (offer_seen_ ? ": the time ran out" : ""),
        false);
    finished_controller_ = v.controller->id();
    if (stay_at_result_) return Outcome::failed;
    // Home, for the main menu: the way on, through the menus, is the next level's card, which
    // a failed level leaves locked unless it was open before.
    go_home("the fail panel");
    return Outcome::failed;
}

void Autopilot::go_home(std::string_view panel) {
    Button* home = nullptr;
    wait_for(
        [&] {
            screen_.look();
            home = screen_.button_calling("GameplayScript_Handler", "home");
            return home != nullptr;
        },
        settings_.open_bound);
    if (!home) {
        report_.result(where_ + ": " + std::string(panel) + " shows no Home button", false);
        return;
    }
    screen_.press(*home);
    // Waits until no controller is registered, for at most the open bound. The answer is not used:
    // enter_level waits for the main menu itself and reports when it does not come.
    wait_for([&] { return GameplayScript_Handler::gsh.get() == nullptr; }, settings_.open_bound);
}

void Autopilot::play_task(const LevelView& v) {
    if (v.level != task_level_ || v.task != task_no_) {
        task_level_ = v.level;
        task_no_ = v.task;
        forget_task();
    }
    if (!v.actor) {
        idle("no actor is in control: the level manager names no player");
        return;
    }
    // The goals are read afresh on each frame, so what has been visited or found out of reach is
    // remembered by id and taken out again here.
    reader_.level(v, goals_);
    std::erase_if(goals_, [&](const Goal& g) {
        return (g.once && contains(visited_, g.object.id())) ||
               contains(unreachable_, g.object.id());
    });
    // Comes after the filter because press_for_task looks for deliver goals among those left. If
    // the one place for a held item is out of reach, the item is put down.
    if (press_for_task(v)) return;
    const Goal* goal = choose(goals_, v.actor->transform().position());
    if (!goal) {
        // Pressing the task button does not reset the idle time. If the task changes, forget_task
        // clears it on the next frame of play; if not, the idle bound ends the level with this
        // reason.
        let_go();
        goal_object_.reset();
        if (v.manager)
            if (GameObject* task_button = v.manager->TaskButton.get())
                if (Button* b = task_button->get_component<Button>(); b && screen_.can_press(*b)) {
                    screen_.press(*b);
                    idle("the task button " + task_button->path() + " was pressed and the " +
                         "task did not go on");
                    return;
                }
        // A reason already standing is kept. When the last goal turned out unreachable, the list
        // is empty on the next frame, and the fault should name the missing way, not the general
        // lack of goals.
        if (idle_why_.empty() || idle_since_ < 0)
            idle_why_ = "nothing in the task is left to do: no arrival, ring, cage, item or " +
                        std::string("raven the actor can go for") +
                        (v.level_root ? counters_under(*v.level_root) : "");
        idle(idle_why_);
        return;
    }
    walk_to_goal(v, *goal);
}

// Buttons the task offers now: the cage to choose, the raven in reach, the item to pick up or
// to put down. True when one was pressed.
bool Autopilot::press_for_task(const LevelView& v) {
    // Takes a null button as "not offered", so the lookups below can be passed in directly and
    // tried one after another.
    auto press = [&](Button* b) {
        if (!b || !screen_.can_press(*b)) return false;
        let_go();
        screen_.press(*b);
        return true;
    };
    if (press(screen_.button_calling("Cage", "SelectCage"))) return true;
    if (const RavenTrigger* r = v.actor->get_component<RavenTrigger>(); r && r->attchButton)
        if (press(r->attchButton->get_component<Button>())) return true;
    if (!v.pickup) return false;
    auto button_of = [](const Ref<GameObject>& o) {
        return o ? o.get()->get_component<Button>() : nullptr;
    };
    // With an item in hand, a remaining deliver goal means it is carried on.
    if (v.pickup->held()) {
        for (const Goal& g : goals_)
            if (g.kind == GoalKind::deliver) return false;
        return press(button_of(v.pickup->drop_button));  // nothing here takes it
    }
    // Needs the goal walk_to_goal set on an earlier frame. The button is left alone while another
    // item is the nearest, since that one would be taken instead.
    if (goal_kind_ == GoalKind::fetch && goal_object_ &&
        v.pickup->nearest_in_reach() == goal_object_.get())
        return press(button_of(v.pickup->pick_button));
    return false;
}

// The current goal is kept as long as it is still listed. Choosing the nearest anew each frame
// could send the actor back and forth between two goals about equally far. The result points into
// the list passed in and is null when that is empty.
const Goal* Autopilot::choose(const std::vector<Goal>& goals, Vec3 from) {
    for (const Goal& g : goals)
        if (g.object == goal_object_ && g.kind == goal_kind_) return &g;
    const Goal* best = nullptr;
    float best_way = 0;
    for (const Goal& g : goals) {
        // Over the mesh where there is a way; straight distance after every goal that has one.
        float way = walker_.distance(from, g.point);
        // A goal 20 away without a way counts as 1000020 and so comes after one with a way of 300.
        // Goals without a way are still ordered among themselves.
        if (!std::isfinite(way)) way = 1e6f + glm::distance(from, g.point);
        if (!best || way < best_way) {
            best = &g;
            best_way = way;
        }
    }
    return best;
}

void Autopilot::walk_to_goal(const LevelView& v, const Goal& goal) {
    if (goal.object != goal_object_ || goal.kind != goal_kind_) {
        goal_object_ = goal.object;
        goal_kind_ = goal.kind;
        new_goal();
    }
    // The dog walks over the mesh; another actor (the parrot) flies straight at its goal.
    const bool on_mesh = v.manager && v.actor == v.manager->player.get();
    // Another item lies nearer in reach, so the pick button would take that one: right up to
    // this one.
    if (goal.kind == GoalKind::fetch && arrived_since_ >= 0 &&
        v.pickup->nearest_in_reach() != goal.object.get())
        closing_in_ = true;
    Goal order = goal;
    if (closing_in_) order.reach = 0.15f;
    Walk result = Walk::walking;
    std::string why;
    if (!walk(*v.actor, order, on_mesh, result, why)) {
        idle(why + ", on the way to " + describe(goal));
        return;
    }
    auto at = [&] {
        return v.actor->path() + " at " + place_text(v.actor->transform().position());
    };
    switch (result) {
        case Walk::walking:
            busy();
            arrived_since_ = -1;
            break;
        case Walk::arrived:
            on_arrival(v, goal);
            break;
        case Walk::no_mesh:
            give_up("there is no navigation mesh to walk " + describe(goal) +
                    " by: the level needs a NavMeshSurface over its walkable ground");
            break;
        case Walk::off_mesh:
            give_up(at() + " stands on no navigation mesh, on the way to " + describe(goal));
            break;
        case Walk::unreachable:
            unreachable_.push_back(goal.object.id());
            goal_object_.reset();
            idle(no_way(goal, at()));
            break;
        case Walk::stuck:
            give_up(at() + " is stuck on the way to " + describe(goal));
            break;
    }
}

void Autopilot::on_arrival(const LevelView& v, const Goal& goal) {
    idle_since_ = -1;
    if (arrived_since_ < 0) arrived_since_ = now();
    const double stood = now() - arrived_since_;
    // A goal that counts once is ticked off after more than a second of standing there: reached at
    // 10.0, it is left at about 11.0 and the next one is chosen. Other goals are waited on until
    // the stand bound.
    if (goal.once && stood > 1.0) {
        visited_.push_back(goal.object.id());
        goal_object_.reset();
        return;
    }
    if (stood <= settings_.stand_bound) return;
    std::string what = v.actor->path() + " reached " + describe(goal) + " and for " +
                       seconds_text(settings_.stand_bound) + " nothing happened";
    if (goal.kind == GoalKind::fetch) what += ": the pick button never showed it can be taken";
    if (goal.kind == GoalKind::raven) what += ": the attack button never showed";
    give_up(what);
}

// Used by the quest flow as well, for a new quest and after a restart. What holds for a whole
// level, such as the confirmed objective, is reset in play_level instead.
void Autopilot::forget_task() {
    visited_.clear();
    unreachable_.clear();
    idle_since_ = -1;
    idle_why_.clear();
    goal_object_.reset();
    arrived_since_ = -1;
}

// The time runs from the first idle call since the last progress, and a new reason does not
// restart it. With a bound of 10, idling from 5 on and changing the reason at 12 gives up just
// after 15, with the later reason. Code that sees progress must set idle_since_ back to -1.
void Autopilot::idle(std::string_view why) {
    if (idle_since_ < 0) idle_since_ = now();
    if (idle_why_ != why) idle_why_.assign(why);
    if (now() - idle_since_ > settings_.idle_bound) give_up(idle_why_);
}

// The first fault is kept, as later ones may just follow from it. Nothing is stopped here:
// level_frame and play_quests act on the text once control is back with them.
void Autopilot::give_up(std::string_view why) {
    if (fault_.empty()) fault_.assign(why);
}

// Out of a level that cannot go on, by its own controls: the back key opens the pause
// screen, whose Home button leaves for the main menu.
void Autopilot::leave_level() {
    let_go();
    // Read before leaving, while the controller may still exist. An empty id is stored when it is
    // already gone.
    finished_controller_ =
        GameplayScript_Handler::gsh ? GameplayScript_Handler::gsh.get()->id() : Id{};
    screen_.press_key(input::Key::escape);
    go_home("the pause screen");
}

std::string Autopilot::ended_by(const LevelView& v, int task) const {
    // What ended it keeps its state when its task is over and hidden: a counter at its total, an
    // arrival whose volume went off as it fired, a lock whose success cut-scene was shown.
    std::string by;
    auto visit = [&](auto&& self, GameObject& o) -> void {
        if (!by.empty()) return;
        if (const RingCounter* r = o.get_component<RingCounter>();
            r && r->rings.size() > 0 && r->collectedRings >= r->rings.size())
            by = "the ring counter " + o.path() + " (at its total of " +
                 std::to_string(r->rings.size()) + ")";
        else if (const CookiesCounter* c = o.get_component<CookiesCounter>();
                 c && c->Cookies.size() > 0 && c->counter >= c->Cookies.size())
            by = "the item counter " + o.path() + " (at its total of " +
                 std::to_string(c->Cookies.size()) + ")";
        else if (const Targets* t = o.get_component<Targets>();
                 t && t->levelComplete && !enabled_collider(o))
            by = "the arrival " + o.path() + " (a Targets with levelComplete)";
        else if (const lockKey* k = o.get_component<lockKey>();
                 k && k->endTimeline.get() && k->endTimeline->active_self())
            by = "the lock " + o.path() + " (opened by the right key)";
        for (int i = 0; by.empty() && i < o.transform().child_count(); ++i)
            self(self, o.transform().child(i).game_object());
    };
    if (v.tasks && v.tasks->levelTask.in_range(task))
        if (GameObject* root = v.tasks->levelTask[task].Tasks.get()) visit(visit, *root);
    if (v.level_root) visit(visit, *v.level_root);
    return by;
}

std::string Autopilot::level_place(const LevelView& v) const {
    return "level " + std::to_string(v.level + 1) + ", " + task_place(v);
}

std::string Autopilot::task_place(const LevelView& v) const {
    // Before play begins there is no current task to name, so its number and description are left
    // out.
    if (!v.playing()) return "before play began";
    return "task " + std::to_string(v.task + 1) + " " + quoted(v.description);
}

}  // namespace pt::autopilot
