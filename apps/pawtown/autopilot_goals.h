// What there is to do, read from the scene the way a player reads the screen and the world:
// the level being played and its current task (the task list's current root and what is
// active under it), or the quest being hunted. Nothing here changes the scene.
//
// Goals come from the game's components, never from level names or numbers, so a level a
// designer adds is understood as it stands:
//   - arrival volumes for the actor in control: Targets and TriggerEntreExit of its tag, rings,
//     cage volumes;
//   - volumes that take an item: the lock (the key tagged "Correct"), the drop points of a
//     delivery (items tagged "Keys" or their own tag), Targets of an item's tag. With an item
//     of theirs in the mouth the goal is to carry it there, otherwise to fetch one: a Pickable
//     object of that tag;
//   - ravens (objects tagged "Enemy") when the actor carries the raven fight;
//   - in a quest, the live animals of every kind the quest counts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"

class GameplayScript_Handler;
class LevelManager;
class TaskHandeler;
class GamePlayUIHandler;
class QuestManager;
class Quest;

namespace pt {
class AnimalController;
class Collider;
class GameObject;
class PickUp;
}  // namespace pt

namespace pt::autopilot {

enum class GoalKind {
    walk_into,  // walk the actor into a volume
    fetch,      // walk up to an item and pick it up
    deliver,    // carry the item in the mouth into the volume that takes it
    raven,      // walk up to a raven and press the attack button
    hunt,       // walk up to an animal and bite it
};

struct Goal {
    GoalKind kind = GoalKind::walk_into;
    Ref<GameObject> object;  // the volume, item, raven or animal
    Vec3 point{0, 0, 0};     // where to walk
    float reach = 0.5f;      // how close counts as there
    // A volume that stays armed after the actor came (TriggerEntreExit, a cage): once visited
    // it is done for the task.
    bool once = false;
    // For reports: what the object is ("the ring"; an animal's kind), and for an item the
    // volume that takes it.
    std::string_view noun;
    Ref<GameObject> receiver;
    std::string_view receiver_noun;
};

// "the ring Level1/Rings/Ring0", "Dog/Mouth/BoneA to the drop point Level0/Fetch/Kennel".
std::string describe(const Goal& goal);

// The level being played, as it stands this frame. Pointers are valid until the next frame.
struct LevelView {
    GameplayScript_Handler* controller = nullptr;
    LevelManager* manager = nullptr;
    GameObject* level_root = nullptr;
    TaskHandeler* tasks = nullptr;  // on the level root
    int level = 0;                  // 0-based, as stored under "SelectedLevel"
    int task = -1;                  // the task list's current index; -1 before play begins
    int task_count = 0;             // how many tasks the level's list holds
    std::string description;        // of the current task
    GameObject* task_root = nullptr;
    GameObject* actor = nullptr;  // the actor in control: the dog, or the parrot
    AnimalController* controller_of_actor = nullptr;
    PickUp* pickup = nullptr;  // the actor's, when it carries one
    bool playing() const { return task >= 0; }
};

// Reads the live level controller and what belongs to it; false when there is none.
bool read_level(LevelView& view);

// The quest flow's gameplay, as it stands this frame.
struct QuestView {
    GamePlayUIHandler* hud = nullptr;
    QuestManager* manager = nullptr;
    Quest* quest = nullptr;  // the quest being hunted; none between quests or once it ended
    GameObject* dog = nullptr;
    AnimalController* controller_of_dog = nullptr;
};

bool read_quest(QuestView& view);

// Reads the goals of the moment; keeps what it needs between calls, so that reading every
// frame allocates nothing once it has grown.
class GoalReader {
  public:
    // Everything the actor could do in the current task now, in scene order: what is active
    // under the level's root (the current task's root and what serves the whole level).
    // Fills `out` (cleared first).
    void level(const LevelView& view, std::vector<Goal>& out);
    // The live animals of the kinds the quest counts. Fills `out` (cleared first).
    void quest(const QuestView& view, std::vector<Goal>& out);

    // A volume that takes items of one or two tags.
    struct Receiver {
        GameObject* object = nullptr;
        Collider* volume = nullptr;
        std::string_view tags[2];
        std::string_view noun;
    };

  private:
    void read_volumes(const LevelView& view, std::vector<Goal>& out);
    void read_items(const LevelView& view, std::vector<Goal>& out);

    std::vector<Receiver> receivers_;
};

// The first enabled collider on an object, or nullptr.
Collider* enabled_collider(const GameObject& object);
// The middle of a collider's volume in the world, and how far from it horizontally a
// character is surely inside (for a trigger volume) or touching it.
Vec3 volume_centre(const Collider& collider);
float volume_reach(const Collider& collider);
// Whether an animal can still be hunted: active, not dead, and still able to be touched.
bool is_alive(const GameObject& animal);

}  // namespace pt::autopilot
