// The quest flow: the quest gameplay entered through the quest menu and its dog panel, the
// tutorial read to its end, and quest after quest hunted: the animals of the kinds the quest counts
// are chased over the navigation mesh and bitten with the attack buttons until they die.
#include <algorithm>
#include <cmath>

#include "autopilot.h"
#include "engine/engine.h"
#include "game/state/PrefsKeys.h"
#include "platform/animal_controller.h"
#include "platform/joystick.h"
#include "quest_flow/hud/GamePlayUIHandler.h"
#include "quest_flow/quests/Quest.h"
#include "quest_flow/quests/QuestManager.h"

namespace pt::autopilot {
namespace {

bool shown(const Ref<GameObject>& object) {
    const GameObject* o = object.get();
    return o && o->active_in_hierarchy();
}

// The push that turns the dog on the spot towards something in reach, and the angle within
// which it counts as facing it.
constexpr float turn_push = 0.15f;
const float facing_cos = std::cos(glm::radians(25.0f));
// Closer than this, an animal stands inside the dog's bite volumes whichever way it faces.
constexpr float on_top = 0.1f;

// Seconds with no animal to hunt before the scene is restarted, and before animals out of reach
// are tried again.
constexpr double restart_after = 3;
constexpr double retry_after = 5;

bool contains(const std::vector<pt::Id>& ids, pt::Id id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string kinds_of(const Quest& quest) {
    std::string kinds;
    for (const auto& [kind, left] : quest.targets)
        kinds += (kinds.empty() ? "" : ", ") + enum_name(kind);
    return kinds;
}

}  // namespace

int Autopilot::play_quests() {
    forget_task();
    fault_.clear();
    quests_done_ = 0;
    completed_seen_ = engine_.store().get_int(Keys::QuestCompleted, Keys::DefaultInt);
    gold_seen_ = engine_.store().get_int(Keys::GoldCollected, Keys::DefaultInt);
    where_ = "the quest menu";
    boot();
    std::string why;
    if (!enter_quests(why)) {
        report_.result("quest " + std::to_string(completed_seen_ + 1) + ": not played: " + why,
                       false);
        return 0;
    }
    quest_since_ = now();
    quest_started_ = false;
    while (quests_done_ < settings_.quests && fault_.empty()) {
        quest_frame();
        if (!fault_.empty()) break;
        frame();
    }
    if (!fault_.empty()) report_.result(quest_name() + ": not finished: " + fault_, false);
    report_.summary("autopilot: " + count_text(quests_done_, "quest", "quests") + " completed, " +
                    seconds_text(engine_.time().time) + " of game time");
    return quests_done_;
}

void Autopilot::quest_frame() {
    screen_.look();
    const int completed = engine_.store().get_int(Keys::QuestCompleted, Keys::DefaultInt);
    if (completed > completed_seen_) quest_done(completed);
    if (where_quest_ != completed_seen_ || where_template_ != quest_template_) {
        where_quest_ = completed_seen_;
        where_template_ = quest_template_;
        where_ = quest_name();
    }
    if (now() - quest_since_ > settings_.quest_bound) {
        give_up("not finished within " + seconds_text(settings_.quest_bound) + " of play" +
                (idle_why_.empty() ? "" : ": " + idle_why_));
        return;
    }
    QuestView v;
    if (!read_quest(v)) {
        let_go();
        idle("the quest gameplay is not open");
        return;
    }
    if (restarting_) {
        restart(v);
        return;
    }
    if (shown(v.hud->Paused_Panel)) {
        if (Button* resume = screen_.button_calling("GamePlayUIHandler", "Resume"))
            screen_.press(*resume);
        return;
    }
    if (shown(v.hud->Tutorial_Main)) {
        if (Button* page = screen_.button_under(*v.hud->Tutorial_Main.get())) screen_.press(*page);
        return;
    }
    const bool dead = v.controller_of_dog && v.controller_of_dog->dead();
    if (dead != dog_was_dead_ && dead) ++deaths_;
    dog_was_dead_ = dead;
    if (dead || !v.quest) {
        // A dead dog waits for the scene to be reset; between quests the next one is awaited.
        let_go();
        idle(dead ? "the dog died and the scene was not reset"
                  : "no quest is being played and the next one does not start");
        return;
    }
    if (!quest_started_) {
        quest_started_ = true;
        quest_since_game_ = engine_.time().time;
    }
    quest_in_hand_ = v.quest;
    if (v.manager && v.manager->quests.in_range(v.manager->CurrentQuestID()))
        if (const Quest* t = v.manager->quests[v.manager->CurrentQuestID()].get())
            quest_template_ = t->game_object().name();
    hunt(v);
}

void Autopilot::hunt(const QuestView& v) {
    reader_.quest(v, goals_);
    const bool any = !goals_.empty();
    // Animals wander: one out of reach is left alone for a while, then tried again.
    if (now() - unreachable_since_ > retry_after) unreachable_.clear();
    std::erase_if(goals_, [&](const Goal& g) { return contains(unreachable_, g.object.id()); });
    const Goal* goal = choose(goals_, v.dog->transform().position());
    if (!goal && any) {
        let_go();
        idle(idle_why_);  // what the walker said of the last one tried
        return;
    }
    if (!goal) {
        let_go();
        const std::string kinds = kinds_of(*v.quest);
        idle("no live animal of the kinds the quest counts (" + kinds + ") is in the scene");
        // Animals that were hunted stay dead until the scene starts again: a player who has
        // none left restarts it from the pause menu, once.
        if (restarts_ == 0 && now() - idle_since_ > restart_after) {
            restarting_ = true;
            restart_why_ = "no live " + kinds + " was left";
        }
        return;
    }
    if (goal->object != goal_object_ || goal->kind != goal_kind_) {
        goal_object_ = goal->object;
        goal_kind_ = goal->kind;
        new_goal();
    }
    Walk result = Walk::walking;
    std::string why;
    if (!walk(*v.dog, *goal, true, result, why)) {
        idle(why + ", on the way to " + describe(*goal));
        return;
    }
    auto at = [&] { return v.dog->path() + " at " + place_text(v.dog->transform().position()); };
    switch (result) {
        case Walk::walking:
            busy();
            arrived_since_ = -1;
            break;
        case Walk::arrived:
            bite(v, *goal);
            break;
        case Walk::no_mesh:
            give_up("there is no navigation mesh to hunt " + describe(*goal) +
                    " on: the scene needs a NavMeshSurface over its walkable ground");
            break;
        case Walk::off_mesh:
            give_up(at() + " stands on no navigation mesh, hunting " + describe(*goal));
            break;
        case Walk::unreachable:
            if (unreachable_.empty()) unreachable_since_ = now();
            unreachable_.push_back(goal->object.id());
            goal_object_.reset();
            idle(no_way(*goal, at()));
            break;
        case Walk::stuck:
            give_up(at() + " is stuck hunting " + describe(*goal));
            break;
    }
}

// Pause, then the pause dialogue's restart, which opens the quest gameplay again.
void Autopilot::restart(const QuestView& v) {
    let_go();
    idle("the pause menu does not restart the scene");
    if (Button* again = screen_.button_calling("GamePlayUIHandler", "Restart")) {
        if (screen_.press(*again)) {
            restarting_ = false;
            ++restarts_;
            forget_task();
        }
    } else if (!shown(v.hud->Paused_Panel)) {
        if (Button* pause = screen_.button_calling("GamePlayUIHandler", "Pause"))
            screen_.press(*pause);
    }
}

// In reach: turn to face the animal, then bite with the attack buttons in turn.
void Autopilot::bite(const QuestView& v, const Goal& goal) {
    idle_since_ = -1;
    if (arrived_since_ < 0) arrived_since_ = now();
    if (now() - arrived_since_ > settings_.stand_bound) {
        give_up("the dog bit " + describe(goal) + " for " + seconds_text(settings_.stand_bound) +
                " and it did not die");
        return;
    }
    const GameObject* animal = goal.object.get();
    Joystick* stick = stick_.get();
    if (!animal || !stick) return;
    const Vec3 to = animal->transform().position() - v.dog->transform().position();
    const float apart = glm::length(Vec3(to.x, 0, to.z));
    const Vec3 flat_to = apart > 1e-4f ? Vec3(to.x, 0, to.z) / apart : Vec3(0, 0, 0);
    const Vec3 facing = v.dog->transform().forward();
    // An animal standing on the dog's own spot has no side to turn to, and every bite reaches
    // it: it is bitten as the dog stands.
    if (apart > on_top && glm::dot(Vec3(facing.x, 0, facing.z), flat_to) < facing_cos) {
        screen_.steer(*stick, Walker::stick_for(*v.controller_of_dog, flat_to * turn_push));
        return;
    }
    screen_.release(*stick);
    if (v.controller_of_dog->attacking()) return;
    Button* attack =
        screen_.button_calling("AnimalController", "attack", v.dog, last_attack_.get());
    if (!attack) {
        idle("no attack button is on screen to bite " + describe(goal));
        return;
    }
    last_attack_ = attack;
    screen_.press(*attack);
}

void Autopilot::quest_done(int completed) {
    const int gold = engine_.store().get_int(Keys::GoldCollected, Keys::DefaultInt);
    std::string badge =
        gold > gold_seen_ ? "gold badge (" + std::to_string(gold) + " in all)" : "silver badge";
    if (deaths_ > 0)
        badge += ", the dog died " + std::to_string(deaths_) + (deaths_ == 1 ? " time" : " times");
    if (restarts_ > 0) badge += ", restarted from the pause menu: " + restart_why_;
    report_.result("quest " + std::to_string(completed) +
                       (quest_template_.empty() ? "" : " (" + quest_template_ + ")") +
                       ": completed in " + seconds_text(engine_.time().time - quest_since_game_) +
                       kills_text() + ", " + badge,
                   true);
    ++quests_done_;
    completed_seen_ = completed;
    gold_seen_ = gold;
    deaths_ = 0;
    quest_since_ = now();
    quest_started_ = false;
    quest_template_.clear();
    quest_in_hand_.reset();
    restarts_ = 0;
    forget_task();
}

std::string Autopilot::kills_text() const {
    const Quest* q = quest_in_hand_.get();
    if (!q) return "";
    // Every kill of a listed kind counts, beyond its own number too: a kind's kills are what it
    // asked for less what it still asks.
    std::string kinds;
    for (const QuestTarget& target : q->questTargets) {
        const auto left = q->targets.find(target.animalType);
        if (left == q->targets.end()) continue;
        kinds += (kinds.empty() ? "" : ", ") + enum_name(target.animalType) + " " +
                 std::to_string(target.targetCount - left->second);
    }
    return ", kills " + std::to_string(q->KillsCounted()) + "/" + std::to_string(q->Threshold()) +
           (kinds.empty() ? "" : " (" + kinds + ")");
}

std::string Autopilot::quest_name() const {
    return "quest " + std::to_string(completed_seen_ + 1) +
           (quest_template_.empty() ? "" : " (" + quest_template_ + ")");
}

}  // namespace pt::autopilot
