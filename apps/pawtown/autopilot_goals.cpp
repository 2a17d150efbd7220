/*
 * Reads the loaded scenes into a list of goals the autopilot can walk to. A reading has two steps:
 * read_level() or read_quest() first fills a view with what is in hand, then the reader turns that
 * view into goals. For a level, the volumes come first, because the items worth fetching or
 * delivering are those some volume takes. The reader rebuilds its output from scratch on each
 * call, so nothing carries over from an earlier task.
 */
#include "autopilot_goals.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "level_flow/play/GameplayScript_Handler.h"
#include "level_flow/play/LevelManager.h"
#include "level_flow/tasks/Targets.h"
#include "level_flow/tasks/TaskHandeler.h"
#include "level_flow/tasks/TriggerEntreExit.h"
#include "level_flow/world/CageTrigger.h"
#include "level_flow/world/Cookiestrigger.h"
#include "level_flow/world/RavenTrigger.h"
#include "level_flow/world/lockKey.h"
#include "level_flow/world/ringCollectable.h"
#include "platform/animal_controller.h"
#include "platform/animal_stats.h"
#include "platform/physics.h"
#include "platform/pickup.h"
#include "quest_flow/hud/GamePlayUIHandler.h"
#include "quest_flow/quests/AnimalType.h"
#include "quest_flow/quests/Quest.h"
#include "quest_flow/quests/QuestManager.h"

namespace pt::autopilot {
namespace {

// Depth first through the active part of a subtree, the root included.
template <class F>
void each_active(GameObject& root, F&& visit) {
    // An inactive object cuts off its whole subtree, even children that are switched on
    // themselves. `visit` must not add or remove children, since the walk goes by index.
    if (!root.active_in_hierarchy()) return;
    visit(root);
    const Transform& t = root.transform();
    for (int i = 0; i < t.child_count(); ++i) each_active(t.child(i).game_object(), visit);
}

// Every active object of the loaded scenes, in scene order.
template <class F>
void each_loaded(F&& visit) {
    for (const auto& scene : engine::Engine::current().world().scenes())
        if (scene->live)
            for (GameObject* root : scene->roots) each_active(*root, visit);
}

// The root counts as inside itself.
bool inside(const GameObject& object, const GameObject& root) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (&t->game_object() == &root) return true;
    return false;
}

// What is in play: the level's root (whose only active task is the current one, beside what
// belongs to the whole level), and the task's root when it lies elsewhere.
template <class F>
void each_in_play(const LevelView& v, F&& visit) {
    if (v.level_root) each_active(*v.level_root, visit);
    // A task root below the level's root was already visited with it; going through it again would
    // list its goals twice.
    if (v.task_root && (!v.level_root || !inside(*v.task_root, *v.level_root)))
        each_active(*v.task_root, visit);
}

// Gives null for a disabled component as well as a missing one, so callers need a single test.
template <class T>
T* live(GameObject& object) {
    T* c = object.get_component<T>();
    return c && c->enabled() ? c : nullptr;
}

using Receiver = GoalReader::Receiver;

// An enumerator's name, kept for the program's life (enum_name makes a copy).
template <class E>
std::string_view name_of(E value) {
    // Uses the value as an index, so it fits enumerators numbered from 0 without gaps. A value
    // outside the table, a negative one included, gives "?".
    const auto& names = pt_enum_names(E{});
    const auto i = static_cast<std::size_t>(value);
    return i < names.size() ? std::string_view(names[i]) : std::string_view("?");
}

// An empty slot matches nothing; without that test an item with an empty tag would fit every
// receiver whose second slot is unused.
bool takes(const Receiver& r, const std::string& tag) {
    return (!r.tags[0].empty() && r.tags[0] == tag) || (!r.tags[1].empty() && r.tags[1] == tag);
}

Goal volume_goal(GoalKind kind, GameObject& object, const Collider& volume, std::string_view noun) {
    Goal g;
    g.kind = kind;
    g.object = object;
    g.point = volume_centre(volume);
    g.reach = volume_reach(volume);
    g.noun = noun;
    return g;
}

// Ravens are goals only while the actor itself carries an enabled RavenTrigger. One without an
// enabled collider is left out, so it drops off the list once its collider is switched off. The
// actor must be set.
void read_ravens(const LevelView& v, std::vector<Goal>& out) {
    if (!live<RavenTrigger>(*v.actor)) return;
    each_in_play(v, [&](GameObject& o) {
        const Collider* c = o.compare_tag("Enemy") ? enabled_collider(o) : nullptr;
        if (!c) return;
        Goal g;
        g.kind = GoalKind::raven;
        g.object = o;
        g.point = o.transform().position();
        g.reach = 1.0f;
        g.noun = "the raven";
        out.push_back(g);
    });
}

std::string path_of(const Ref<GameObject>& object) {
    const GameObject* o = object.get();
    return o ? o->path() : "(an object no longer there)";
}

}  // namespace

// Gives the first enabled collider of any shape in component order, or null.
Collider* enabled_collider(const GameObject& object) {
    for (const auto& c : object.components())
        if (auto* collider = dynamic_cast<Collider*>(c.get()); collider && collider->enabled())
            return collider;
    return nullptr;
}

Vec3 volume_centre(const Collider& collider) {
    return collider.transform().transform_point(collider.center);
}

// How close to the centre, across the ground, counts as having arrived. Mirrored objects have
// negative scales, hence the absolute values. A box goes by its shorter side, so that the reach
// does not stick out of a long, narrow one.
float volume_reach(const Collider& collider) {
    const Collider::Shape s = collider.shape();
    const Vec3 scale = glm::abs(collider.transform().lossy_scale());
    float across = 0;
    switch (s.kind) {
        case Collider::Shape::Kind::box:
            across = std::min(s.size.x * scale.x, s.size.z * scale.z) * 0.5f;
            break;
        case Collider::Shape::Kind::sphere:
            across = s.radius * std::max({scale.x, scale.y, scale.z});
            break;
        case Collider::Shape::Kind::capsule:
            across = s.radius * std::max(scale.x, scale.z);
            break;
    }
    // A box of 4 by 10 at scale 1 gives half of 4, times 0.8, so 1.6. One 0.4 wide would give 0.16
    // and is raised to 0.25, so that a tiny volume does not ask for a precision the walk cannot be
    // held to.
    return std::max(0.25f, across * 0.8f);
}

// The objects may be gone by the time a report is written, so paths and tags are looked up with a
// fallback. For a delivery the object is the item carried and the receiver is the place it goes
// to.
std::string describe(const Goal& g) {
    switch (g.kind) {
        case GoalKind::fetch: {
            const GameObject* item = g.object.get();
            return path_of(g.object) + " (tagged " + (item ? item->tag() : "?") + ") for " +
                   std::string(g.receiver_noun) + " " + path_of(g.receiver);
        }
        case GoalKind::deliver:
            return path_of(g.object) + " to " + std::string(g.receiver_noun) + " " +
                   path_of(g.receiver);
        case GoalKind::hunt:
            return "the " + std::string(g.noun) + " " + path_of(g.object);
        default:
            return std::string(g.noun) + " " + path_of(g.object);
    }
}

// Arrival volumes for the actor and the volumes that take items, in play.
void GoalReader::read_volumes(const LevelView& v, std::vector<Goal>& out) {
    // The tests below are independent, so one object can give several goals and receivers. Those
    // with no enabled collider are passed over, as the place and reach are taken from it.
    const std::string& actor_tag = v.actor->tag();
    each_in_play(v, [&](GameObject& o) {
        Collider* volume = enabled_collider(o);
        if (!volume) return;
        // The same component serves two ends: with the actor's own tag it is a place to walk to,
        // with another tag it waits for an item that carries that tag.
        if (Targets* t = live<Targets>(o)) {
            const std::string_view tag = name_of(t->targetTag);
            if (tag == actor_tag)
                out.push_back(volume_goal(GoalKind::walk_into, o, *volume, "the arrival"));
            else
                receivers_.push_back({&o, volume, {tag, {}}, "the arrival"});
        }
        // A volume that does not work on entry, or has no calls bound to it, would do nothing when
        // walked into, so it is no goal.
        if (TriggerEntreExit* t = live<TriggerEntreExit>(o); t && t->isEntrework &&
                                                             !t->onTriggerEntre.calls().empty() &&
                                                             name_of(t->targetTag) == actor_tag) {
            out.push_back(volume_goal(GoalKind::walk_into, o, *volume, "the volume"));
            out.back().once = true;
        }
        if (live<ringCollectable>(o) && actor_tag == "Player")
            out.push_back(volume_goal(GoalKind::walk_into, o, *volume, "the ring"));
        if (live<CageTrigger>(o) && actor_tag == "Player") {
            out.push_back(volume_goal(GoalKind::walk_into, o, *volume, "the cage"));
            out.back().once = true;
        }
        if (live<lockKey>(o)) receivers_.push_back({&o, volume, {"Correct", {}}, "the lock"});
        if (Cookiestrigger* c = live<Cookiestrigger>(o)) {
            // "Keys" already fills the first slot, so a tagg of "Keys" leaves the second one empty
            // rather than repeating it.
            const std::string_view other = c->tagg == "Keys" ? std::string_view() : c->tagg;
            receivers_.push_back({&o, volume, {"Keys", other}, "the drop point"});
        }
    });
}

// Items a receiver takes that lie about, first where the level is played, else anywhere.
void GoalReader::read_items(const LevelView& v, std::vector<Goal>& out) {
    // Needs receivers_ filled and a pickup in the view.
    const GameObject* held = v.pickup->held();
    auto look = [&](GameObject& o) {
        if (&o == held || !o.get_component<Pickable>()) return;
        // The first receiver that takes the item wins, so an item gives at most one goal even when
        // several volumes would accept it.
        for (const Receiver& r : receivers_) {
            if (!takes(r, o.tag())) continue;
            Goal g;
            g.kind = GoalKind::fetch;
            g.object = o;
            const Collider* c = enabled_collider(o);
            g.point = c ? volume_centre(*c) : o.transform().position();
            // Half the pickup's reach, at most 0.8: a reach of 1 gives 0.5 and a reach of 2 gives
            // 0.8. Stopping well within it leaves room for the item to be picked up.
            g.reach = std::min(0.8f, v.pickup->reach * 0.5f);
            g.receiver = *r.object;
            g.receiver_noun = r.noun;
            out.push_back(g);
            return;
        }
    };
    // `out` already holds the arrival volumes, so finding no item shows as an unchanged size, not
    // as an empty list.
    const std::size_t before = out.size();
    each_in_play(v, look);
    if (out.size() == before) each_loaded(look);
}

// An animal without stats is judged by its collider alone.
bool is_alive(const GameObject& animal) {
    if (!animal.active_in_hierarchy()) return false;
    if (const AnimalStats* s = animal.get_component<AnimalStats>(); s && s->is_dead()) return false;
    // A dying enemy switches its own collider off at once; one without any is still huntable.
    return !animal.get_component<Collider>() || enabled_collider(animal) != nullptr;
}

// The view is blanked first, so a false return leaves nothing of the last reading in it. True
// means only that a level controller exists; the level root, the actor or the task may still be
// missing.
bool read_level(LevelView& v) {
    v = LevelView{};
    v.controller = GameplayScript_Handler::gsh.get();
    if (!v.controller) return false;
    v.manager = LevelManager::instance.get();
    v.level = v.controller->selectedLevel;
    if (v.controller->Levels.in_range(v.level)) v.level_root = v.controller->Levels[v.level].get();
    if (v.level_root) v.tasks = v.level_root->get_component<TaskHandeler>();
    if (v.tasks) v.task_count = v.tasks->levelTask.size();
    // Control passes between the two actors during a level, so the actor is chosen anew at each
    // reading.
    if (v.manager)
        v.actor = v.manager->parrotActiveFlag ? v.manager->parrot.get() : v.manager->player.get();
    if (v.actor) {
        v.controller_of_actor = v.actor->get_component<AnimalController>();
        v.pickup = v.actor->get_component<PickUp>();
    }
    // Play begins when the level's task list is enabled (after the objective or cut-scene).
    if (v.tasks && v.tasks->is_active_and_enabled() &&
        v.tasks->levelTask.in_range(v.tasks->taskNo)) {
        // Until the list is enabled, the task, its description and its root keep their defaults,
        // which is how a reader tells a level that is open from one in play.
        v.task = v.tasks->taskNo;
        const LevelTask& task = v.tasks->levelTask[v.task];
        v.description = task.TaskDiscription;
        v.task_root = task.Tasks.get();
    }
    return true;
}

// The list stays empty unless the level is in play with a task root and an actor. Arrival volumes
// and ravens are listed whether or not something is held; items to fetch are looked for only with
// an empty mouth and at least one receiver.
void GoalReader::level(const LevelView& v, std::vector<Goal>& out) {
    out.clear();
    receivers_.clear();
    if (!v.playing() || !v.task_root || !v.actor) return;
    read_volumes(v, out);
    GameObject* held = v.pickup ? v.pickup->held() : nullptr;
    if (held) {
        for (const Receiver& r : receivers_)
            if (takes(r, held->tag())) {
                // volume_goal() names the receiver as the object; the next line puts the held item
                // there, while the point and reach stay those of the volume to walk to.
                Goal g = volume_goal(GoalKind::deliver, *r.object, *r.volume, r.noun);
                g.object = *held;
                g.receiver = *r.object;
                g.receiver_noun = r.noun;
                out.push_back(g);
            }
    } else if (v.pickup && !receivers_.empty()) {
        read_items(v, out);
    }
    read_ravens(v, out);
}

// False when the quest HUD is not there. The quest is left null when the current one has ended or
// is not enabled, so a true result does not mean there is something to hunt.
bool read_quest(QuestView& v) {
    v = QuestView{};
    v.hud = GamePlayUIHandler::GPH.get();
    if (!v.hud) return false;
    v.manager = QuestManager::instance.get();
    if (v.manager) {
        v.dog = v.manager->player.get();
        Quest* q = v.manager->currentQuest.get();
        if (q && !q->Ended() && q->is_active_and_enabled()) v.quest = q;
    }
    // The HUD's own reference stands in when the manager is missing or has no player.
    if (!v.dog) v.dog = v.hud->Player.get();
    if (v.dog) v.controller_of_dog = v.dog->get_component<AnimalController>();
    return true;
}

// Lists each living animal of a kind the quest targets, in all loaded scenes and in scene order,
// not by distance.
void GoalReader::quest(const QuestView& v, std::vector<Goal>& out) {
    out.clear();
    if (!v.quest || !v.dog) return;
    each_loaded([&](GameObject& o) {
        const AnimalType* type = o.get_component<AnimalType>();
        if (!type || !v.quest->targets.contains(type->Animtype) || !is_alive(o)) return;
        Goal g;
        g.kind = GoalKind::hunt;
        g.object = o;
        g.point = o.transform().position();
        // Dividing by 0.8 undoes the margin in volume_reach() to get back the body's half width. A
        // sphere of radius 0.5 at scale 1 gives 0.4, then 0.5, and with 0.9 added 1.4; an animal
        // without an enabled collider is given the same 1.4.
        const Collider* body = enabled_collider(o);
        // Near enough that the bite, a little ahead of the dog, lands on the animal.
        g.reach = (body ? volume_reach(*body) / 0.8f : 0.5f) + 0.9f;
        g.noun = name_of(type->Animtype);
        out.push_back(g);
    });
}

}  // namespace pt::autopilot
