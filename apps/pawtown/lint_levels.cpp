// What a level means to a player, read from its root (an object with a TaskHandeler): the task
// list runs its tasks in order and never ends the level itself; a completion ends it wherever it
// sits, so one in a task before the last cuts the level short; every task before the last must
// move the list on and the last must end the level; rings and deliveries count only with their
// counter running, and a counter or a lock ends the level only when there is enough to count or
// the right key to carry. The gameplay scene's level list must hold every level root.
#include <algorithm>
#include <map>
#include <set>

#include "engine/world.h"
#include "level_flow/play/GameplayScript_Handler.h"
#include "level_flow/play/LevelModel_Handler.h"
#include "level_flow/tasks/Tags.h"
#include "level_flow/tasks/Targets.h"
#include "level_flow/tasks/TaskHandeler.h"
#include "level_flow/world/Cage.h"
#include "level_flow/world/CageTrigger.h"
#include "level_flow/world/CookiesCounter.h"
#include "level_flow/world/Cookiestrigger.h"
#include "level_flow/world/RavenTrigger.h"
#include "level_flow/world/RingCounter.h"
#include "level_flow/world/lockKey.h"
#include "level_flow/world/ringCollectable.h"
#include "lint.h"
#include "platform/pickup.h"

namespace pt::lint {
namespace {

using Scene = ContentModel::Scene;

// The raven fight ends the level at its third raven.
constexpr int ravens_to_win = 3;

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// "1 ring", "3 rings".
std::string count_of(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One level of a scene: its root, its task list and the root of each task.
struct Level {
    const Scene* scene = nullptr;
    const GameObject* root = nullptr;
    const TaskHandeler* tasks = nullptr;
    std::vector<const GameObject*> task_roots;  // one per task; nullptr where none is named

    int count() const { return static_cast<int>(task_roots.size()); }
    int last() const { return count() - 1; }
    std::string name() const { return quoted(root->name()); }
    // The task whose root holds `o`; -1 for what serves the whole level.
    int task_of(const GameObject& o) const {
        for (int i = 0; i < count(); ++i)
            if (task_roots[i] && is_under(o, *task_roots[i])) return i;
        return -1;
    }
    // `task 2 "Bring the ball"`.
    std::string task(int i) const {
        return "task " + std::to_string(i + 1) + " " +
               quoted(tasks->levelTask[static_cast<std::size_t>(i)].TaskDiscription);
    }
    // The tasks field, for lines about where something sits.
    std::string list() const { return "\"levelTask\" of TaskHandeler on " + name(); }
};

// Something that ends the level: a component, how it does, and the task in which it can.
struct Completion {
    const GameObject* object = nullptr;
    std::string component;
    std::string field;  // the field that makes it end the level; empty when it always does
    std::string how;    // "when its last ring is passed"
    int task = -1;      // -1: from the level's start, whatever task is on
    // It can do nothing but end the level (a counter, a chooser, a lock, the ravens), so its
    // task must be the last; an arrival or a hook can move the list on instead.
    bool only_ends = false;
};

// Everything a check of a level needs from the flow around it.
struct FlowView {
    const Scene* scene_of(const GameObject& o) const {
        for (const Scene* s : scenes)
            for (const GameObject* root : s->record->roots)
                if (is_under(o, *root)) return s;
        return nullptr;
    }
    std::vector<const Scene*> scenes;
    std::vector<Level> levels;
    // Pickable objects outside every level (in the town or the gameplay scene itself), by tag.
    std::multimap<std::string, const GameObject*> loose_items;
    const GameObject* raven_fighter = nullptr;  // an actor with the RavenTrigger
};

class LevelCheck {
  public:
    LevelCheck(const FlowView& flow, const Level& level, Findings& findings)
        : flow_(flow), level_(level), findings_(findings) {}

    void run() {
        if (!tasks_are_named()) return;
        collect_completions();
        check_collectibles();
        check_counters();
        check_receivers();
        check_ravens();
        check_early_endings();
        check_moving_on();
        check_last_task();
    }

  private:
    std::string at(const GameObject& o, std::string_view component,
                   std::string_view field = {}) const {
        const Scene* scene = flow_.scene_of(o);  // the raven fighter may be elsewhere
        return findings_.at((scene ? scene : level_.scene)->file, o, component, field);
    }
    void add(std::string line) { findings_.add(std::move(line)); }

    // Calls f(object, component) for everything under the level's root.
    template <class T, class F>
    void each(F&& f) const {
        each_under(*level_.root, [&](const GameObject& o) {
            for (T* c : o.get_components<T>()) f(o, *c);
        });
    }

    // Every task names its root, under the level's own root.
    bool tasks_are_named() {
        const auto& list = level_.tasks->levelTask;
        if (list.empty()) {
            add(at(*level_.root, "TaskHandeler", "levelTask") +
                "the level has no tasks, so it can never be finished: list its tasks in order, "
                "each with its description and the root of its objects (\"Tasks\")");
            return false;
        }
        bool named = true;
        for (int i = 0; i < level_.count(); ++i) {
            const GameObject* root = level_.task_roots[static_cast<std::size_t>(i)];
            if (!root) {
                add(at(*level_.root, "TaskHandeler", "levelTask") + level_.task(i) +
                    " names no object in \"Tasks\", so nothing of it ever shows: name the root "
                    "of the task's objects, under " +
                    level_.name());
                named = false;
            } else if (!is_under(*root, *level_.root)) {
                add(at(*level_.root, "TaskHandeler", "levelTask") + level_.task(i) + " names " +
                    quoted(root->path()) + " in \"Tasks\", which is not under " + level_.name() +
                    ": the task would show another level's objects; name the "
                    "root of this level's own task (a copied level keeps the old level's paths)");
                named = false;
            }
        }
        return named;
    }

    // The latest task holding one of `parts`; -1 when they all serve the whole level.
    int latest_task(const std::vector<const GameObject*>& parts) const {
        int task = -1;
        for (const GameObject* p : parts) task = std::max(task, level_.task_of(*p));
        return task;
    }

    // A counter or a chooser serving the whole level ends it in the task of what feeds it.
    int task_fed_by(const GameObject& o, const std::vector<const GameObject*>& feeders) const {
        const int own = level_.task_of(o);
        return own >= 0 ? own : latest_task(feeders);
    }

    template <class T>
    std::vector<const GameObject*> holders() const {
        std::vector<const GameObject*> out;
        each<T>([&](const GameObject& o, const T&) { out.push_back(&o); });
        return out;
    }

    void collect_completions() {
        rings_ = holders<ringCollectable>();
        drops_ = holders<Cookiestrigger>();
        const auto cages = holders<CageTrigger>();
        each<Component>([&](const GameObject& o, const Component& c) {
            const std::string& type = c.type().name;
            if (const auto* t = dynamic_cast<const Targets*>(&c); t && t->levelComplete)
                completions_.push_back(
                    {&o, type, "levelComplete",
                     "when something tagged " + quoted(enum_name(t->targetTag)) + " comes in",
                     level_.task_of(o)});
            else if (dynamic_cast<const RingCounter*>(&c))
                completions_.push_back(
                    {&o, type, "", "when its last ring is passed", task_fed_by(o, rings_), true});
            else if (dynamic_cast<const CookiesCounter*>(&c))
                completions_.push_back(
                    {&o, type, "", "when its last item is delivered", task_fed_by(o, drops_)});
            else if (dynamic_cast<const Cage*>(&c))
                completions_.push_back(
                    {&o, type, "", "when a cage is chosen", task_fed_by(o, cages), true});
            else if (dynamic_cast<const lockKey*>(&c))
                completions_.push_back(
                    {&o, type, "", "when the right key comes", level_.task_of(o), true});
            each_call(c, [&](const std::string& field, std::size_t, const BoundCall& call) {
                const bool ends =
                    calls(call, "LevelManager", "levelComplet") ||
                    (calls(call, "GameplayScript_Handler", "levelFail_CompleteStatusEvent") &&
                     std::holds_alternative<bool>(call.arg) && std::get<bool>(call.arg));
                if (ends)
                    completions_.push_back(
                        {&o, type, field,
                         "when its hook calls " + call.type->name + "." + call.op->name,
                         level_.task_of(o)});
            });
        });
        ravens_.clear();
        each_under(*level_.root, [&](const GameObject& o) {
            if (o.compare_tag("Enemy")) ravens_.push_back(&o);
        });
        if (flow_.raven_fighter && !ravens_.empty())
            completions_.push_back({flow_.raven_fighter, "RavenTrigger", "",
                                    "when the third raven of " + level_.name() +
                                        " is chased away (" + first_and_more(ravens_) + ")",
                                    latest_task(ravens_), true});
    }

    // A counter serves the rings or deliveries of its own task and of the tasks after it, and
    // those serving the whole level once it has started with the level.
    template <class Counter>
    bool counter_live_for(int task) const {
        bool live = false;
        each<Counter>([&](const GameObject& o, const Counter&) {
            const int own = level_.task_of(o);
            live = live || own < 0 || own <= std::max(task, 0);
        });
        return live;
    }

    void check_collectibles() {
        check_fed<RingCounter>(rings_, "ringCollectable", "RingCounter", "ring", "rings",
                               "when they are passed", "\"rings\" lists the level's rings");
        check_fed<CookiesCounter>(drops_, "Cookiestrigger", "CookiesCounter", "delivery volume",
                                  "delivery volumes", "when an item comes in",
                                  "\"Cookies\" holds one object per item to deliver");
    }

    template <class Counter>
    void check_fed(const std::vector<const GameObject*>& fed, const char* component,
                   const char* counter, const char* one, const char* many, const char* when,
                   const char* hint) {
        std::vector<const GameObject*> unfed;
        for (const GameObject* o : fed)
            if (!counter_live_for<Counter>(level_.task_of(*o))) unfed.push_back(o);
        if (unfed.empty()) return;
        const bool later = !holders<Counter>().empty();
        add(at(*unfed.front(), component) + count_of(unfed.size(), one, many) + " of " +
            level_.name() + " (" + first_and_more(unfed) + ") " +
            (unfed.size() == 1 ? "has" : "have") + " no " + counter + " running " + when +
            (later ? " (the level's counter starts only in a later task)" : "") +
            ", so nothing is counted and the game writes an error line: add a " + counter + " to " +
            level_.name() + ", in the same task or beside the tasks, whose " + hint);
    }

    // A counter ends the level only once its total is reached: there must be that many rings,
    // or items to carry.
    void check_counters() {
        each<RingCounter>([&](const GameObject& o, const RingCounter& r) {
            const std::size_t total = r.rings.size(), there = rings_.size();
            if (total == 0)
                add(at(o, "RingCounter", "rings") +
                    "the list is empty, so the first ring passed ends the level: list the "
                    "level's rings");
            else if (there < total)
                add(at(o, "RingCounter", "rings") + "the counter ends the level at " +
                    count_of(total, "ring", "rings") + ", but " + level_.name() + " holds " +
                    count_of(there, "ring", "rings") +
                    " (objects with ringCollectable), so the level can never be finished: list "
                    "only the level's rings, or add the missing ones");
            if (total > 0 && there < total) infeasible_.insert(&o);
        });
        each<CookiesCounter>([&](const GameObject& o, const CookiesCounter& c) {
            const std::size_t total = c.Cookies.size();
            if (drops_.empty()) {
                add(at(o, "CookiesCounter") + "nothing in " + level_.name() +
                    " delivers to it, so it never counts and the level never ends: add a "
                    "delivery volume (a trigger with Cookiestrigger) where the items go");
                infeasible_.insert(&o);
                return;
            }
            const std::set<std::string> tags = delivered_tags();
            const std::size_t there = items_with(tags, level_.task_of(o)).size();
            if (total == 0)
                add(at(o, "CookiesCounter", "Cookies") +
                    "the list is empty, so the first delivery ends the level: give it one object "
                    "per item to deliver");
            else if (there < total)
                add(at(o, "CookiesCounter", "Cookies") + "the counter ends the level at " +
                    count_of(total, "item", "items") + ", but " + level_.name() + " has " +
                    count_of(there, "item", "items") + " to carry in (Pickable objects tagged " +
                    tag_list(tags) +
                    "), so the level can never be finished: add the missing items, or give the "
                    "counter one object per item there is");
            if (total > 0 && there < total) infeasible_.insert(&o);
        });
    }

    std::set<std::string> delivered_tags() const {
        std::set<std::string> tags = {"Keys"};
        each<Cookiestrigger>([&](const GameObject&, const Cookiestrigger& d) {
            if (!d.tagg.empty()) tags.insert(d.tagg);
        });
        return tags;
    }

    static std::string tag_list(const std::set<std::string>& tags) {
        std::string said;
        for (const std::string& t : tags) said += (said.empty() ? "" : " or ") + quoted(t);
        return said;
    }

    // Items a player can carry while `task` is on: Pickable objects with one of the tags in
    // that task, beside the tasks, or outside every level.
    std::vector<const GameObject*> items_with(const std::set<std::string>& tags, int task) const {
        std::vector<const GameObject*> out;
        each_under(*level_.root, [&](const GameObject& o) {
            if (!o.get_component<Pickable>() || !tags.contains(o.tag())) return;
            const int in = level_.task_of(o);
            if (in < 0 || task < 0 || in == task) out.push_back(&o);
        });
        for (const std::string& tag : tags) {
            auto [from, to] = flow_.loose_items.equal_range(tag);
            for (auto it = from; it != to; ++it) out.push_back(it->second);
        }
        return out;
    }

    // A volume waiting for an item ends its part only when there is such an item to carry.
    void check_receivers() {
        each<Targets>([&](const GameObject& o, const Targets& t) {
            const std::string tag = enum_name(t.targetTag);
            if (t.targetTag != Tags::Keys && t.targetTag != Tags::Toy) return;
            if (!items_with({tag}, level_.task_of(o)).empty()) return;
            add(at(o, "Targets", "targetTag") + "it waits for an item tagged " + quoted(tag) +
                ", but no Pickable object tagged " + quoted(tag) + where_items(o) +
                ", so nothing can be carried in and it never fires: add the item (an object "
                "with a collider, Pickable and \"tag\": " +
                quoted(tag) + ")");
            infeasible_.insert(&o);
        });
        each<lockKey>([&](const GameObject& o, const lockKey&) {
            if (!items_with({"Correct"}, level_.task_of(o)).empty()) return;
            add(at(o, "lockKey") + "no Pickable key tagged \"Correct\"" + where_items(o) +
                ", so the lock can never open and the level never ends: add the right key (a "
                "Pickable object tagged \"Correct\"; wrong keys are tagged \"Worng\")");
            infeasible_.insert(&o);
        });
    }

    std::string where_items(const GameObject& o) const {
        const int task = level_.task_of(o);
        return std::string(" lies") +
               (task >= 0 ? " in its " + level_.task(task) + "," : " in " + level_.name() + ",") +
               " beside " + level_.name() + "'s tasks or outside the levels";
    }

    void check_ravens() {
        if (!flow_.raven_fighter || ravens_.empty() ||
            static_cast<int>(ravens_.size()) >= ravens_to_win)
            return;
        add(at(*flow_.raven_fighter, "RavenTrigger") + "the raven fight ends a level at its " +
            "third raven, but " + level_.name() + " has " +
            count_of(ravens_.size(), "raven", "ravens") + " (" + first_and_more(ravens_) +
            ", tagged \"Enemy\"), so it can never be finished: give the level three ravens");
        infeasible_.insert(flow_.raven_fighter);
    }

    // A completion ends the level wherever it sits: in a task before the last, the tasks after
    // it never run.
    void check_early_endings() {
        for (const Completion& c : completions_) {
            const int task = std::max(c.task, 0);
            if (task >= level_.last()) continue;
            const std::string where =
                c.task >= 0
                    ? "it sits in " + level_.task(task)
                    : "it serves the whole level, so it can end it from " + level_.task(0) + " on";
            const std::string fix =
                c.only_ends
                    ? "A " + c.component +
                          " can only end a level, so its task must be the last: move " +
                          level_.task(task) + " to the end of the list, or the " + c.component +
                          " and what it needs into the last task (docs/level-design.md, \"The "
                          "tasks\")"
                    : "Put it in the last task, and have " + level_.task(task) +
                          " move on instead (a hook calling TaskHandeler.StartNewTask on " +
                          level_.name() + ")";
            add(at(*c.object, c.component, c.field) + "it completes the level " + c.how + ", but " +
                where + ", not in the last of the level's " + std::to_string(level_.count()) +
                " tasks (" + level_.list() + "): the level would end there and " +
                later_tasks(task) + " would never run. " + fix);
        }
    }

    std::string later_tasks(int task) const {
        const int first = task + 2, last = level_.count();
        if (first == last) return "task " + std::to_string(last);
        return "tasks " + std::to_string(first) + (first + 1 == last ? " and " : " to ") +
               std::to_string(last);
    }

    bool completes_in(int task) const {
        for (const Completion& c : completions_)
            if (std::max(c.task, 0) == task) return true;
        return false;
    }

    // What a call moves on: the level's own task list, the task button, or an object shown
    // that carries a button doing one of these.
    bool moves_on(const BoundCall& call, int depth = 0) const {
        const GameObject* target = call.target.get();
        if (calls(call, "TaskHandeler", "StartNewTask")) return target == level_.root;
        if (calls(call, "LevelManager", "TaskButtonPress")) return true;
        const bool shows = calls(call, "Activation", "show") ||
                           calls(call, "Activation", "toggle") ||
                           (calls(call, "Activation", "set_active") &&
                            std::holds_alternative<bool>(call.arg) && std::get<bool>(call.arg));
        if (!shows || !target || depth > 0) return false;
        bool found = false;
        each_under(*target, [&](const GameObject& o) {
            if (const Button* b = o.get_component<Button>())
                for (const BoundCall& c : b->on_click.calls()) found = found || moves_on(c, 1);
        });
        return found;
    }

    // Every task before the last moves the list on; a call aimed at another level's list
    // moves nothing here.
    void check_moving_on() {
        each<Component>([&](const GameObject& o, const Component& c) {
            each_call(c, [&](const std::string& field, std::size_t i, const BoundCall& call) {
                const GameObject* target = call.target.get();
                if (!calls(call, "TaskHandeler", "StartNewTask") || target == level_.root) return;
                add(at(o, c.type().name, field) + "the call at [" + std::to_string(i) +
                    "] (TaskHandeler.StartNewTask) is aimed at " +
                    quoted(target ? target->path() : "nothing") +
                    ", not at this level's task list, so " + level_.name() +
                    " never moves on from it: aim it at " + level_.name());
            });
        });
        for (int task = 0; task < level_.last(); ++task) {
            if (completes_in(task)) continue;  // said above: it ends the level instead
            bool moves = false;
            each_under(
                *level_.task_roots[static_cast<std::size_t>(task)], [&](const GameObject& o) {
                    for (const auto& c : o.components())
                        each_call(*c, [&](const std::string&, std::size_t, const BoundCall& call) {
                            moves = moves || moves_on(call);
                        });
                });
            if (moves) continue;
            add(at(*level_.root, "TaskHandeler", "levelTask") + level_.task(task) +
                " has no way to finish: nothing in " +
                quoted(level_.task_roots[static_cast<std::size_t>(task)]->path()) +
                " calls TaskHandeler.StartNewTask on " + level_.name() +
                ", so the player is stuck in it: give it a hook that does (a Targets' "
                "\"OntriggerEnter\", a ring's \"onTriger\", a delivery's \"eventTrigger\"), or "
                "one that shows the task button");
        }
    }

    void check_last_task() {
        const int last = level_.last();
        for (const Completion& c : completions_)
            if (std::max(c.task, 0) == last && !infeasible_.contains(c.object)) return;
        for (const Completion& c : completions_)
            if (std::max(c.task, 0) == last) return;  // said above: it can never fire
        add(at(*level_.root, "TaskHandeler", "levelTask") + level_.task(last) +
            ", the last, has no way to finish: nothing in it ends the level, and the task list "
            "never ends a level by itself. Give it a completion: a Targets with "
            "\"levelComplete\", a RingCounter or CookiesCounter, a Cage, a lockKey, three "
            "ravens, or a hook calling LevelManager.levelComplet");
    }

    const FlowView& flow_;
    const Level& level_;
    Findings& findings_;
    std::vector<Completion> completions_;
    std::vector<const GameObject*> rings_, drops_, ravens_;
    std::set<const GameObject*> infeasible_;  // completions that can never fire
};

// The gameplay scene plays the levels its controller lists: every level root must be there,
// and every entry must be a level.
void check_level_list(const FlowView& flow, Findings& findings) {
    for (const Scene* s : flow.scenes) {
        const GameplayScript_Handler* controller = nullptr;
        const GameObject* holder = nullptr;
        each_object(*s, [&](const GameObject& o) {
            if (!controller && (controller = o.get_component<GameplayScript_Handler>()))
                holder = &o;
        });
        if (!controller) continue;
        std::set<const GameObject*> listed;
        for (int i = 0; i < controller->Levels.size(); ++i) {
            const GameObject* root = controller->Levels[i].get();
            const std::string at =
                findings.at(s->file, *holder, "GameplayScript_Handler", "Levels") + "level " +
                std::to_string(i + 1) + " (Levels[" + std::to_string(i) + "]) ";
            if (!root) {
                findings.add(at + "names no object: name the level's root");
                continue;
            }
            listed.insert(root);
            if (!root->get_component<TaskHandeler>())
                findings.add(at + quoted(root->path()) +
                             " has no TaskHandeler, so it has no tasks: a level root carries its "
                             "task list (docs/level-design.md, \"What a level root needs\")");
            if (!root->get_component<LevelModel_Handler>())
                findings.add(at + quoted(root->path()) +
                             " has no LevelModel_Handler, so the level start stops with a scene "
                             "fault: a level root carries its level model");
        }
        for (const Level& level : flow.levels)
            if (level.scene == s && !listed.contains(level.root))
                findings.add(findings.at(s->file, *level.root, "TaskHandeler") +
                             "the level is not in \"Levels\" of GameplayScript_Handler on " +
                             quoted(holder->path()) + ", so it is never played: add " +
                             quoted(level.root->name()) +
                             " at the end of Levels (its place there is its level's number)");
    }
}

FlowView view_of(const ContentModel& model, const std::string& flow) {
    FlowView v;
    v.scenes = model.flow(flow);
    for (const Scene* s : v.scenes)
        each_object(*s, [&](const GameObject& o) {
            if (const TaskHandeler* t = o.get_component<TaskHandeler>()) {
                Level level{s, &o, t, {}};
                for (const LevelTask& task : t->levelTask)
                    level.task_roots.push_back(task.Tasks.get());
                v.levels.push_back(std::move(level));
            }
            if (!v.raven_fighter && o.get_component<RavenTrigger>()) v.raven_fighter = &o;
        });
    for (const Scene* s : v.scenes)
        each_object(*s, [&](const GameObject& o) {
            if (!o.get_component<Pickable>()) return;
            for (const Level& level : v.levels)
                if (is_under(o, *level.root)) return;
            v.loose_items.emplace(o.tag(), &o);
        });
    return v;
}

}  // namespace

void check_levels(const ContentModel& model, Findings& findings) {
    for (const std::string& flow : model.flows()) {
        const FlowView view = view_of(model, flow);
        for (const Level& level : view.levels) LevelCheck(view, level, findings).run();
        check_level_list(view, findings);
    }
}

}  // namespace pt::lint
