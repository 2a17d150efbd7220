// The world: every scene object and component, their handles, activation, copies and
// destruction, and the per-moment lists of behaviours.
#pragma once

#include <cstdint>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "platform/object.h"

namespace pt::engine {

// One loaded scene, the persistent set, or a holding area that is not live (a scene being
// built, the templates). Objects of a scene that is not live are never active.
struct SceneRecord {
    std::string name;
    std::string file;
    int build_index = -1;
    bool live = false;
    bool single = false;  // loaded single (replacing): candidates for the active scene
    bool unloading = false;
    std::vector<GameObject*> roots;
};

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Objects are created with no calls made; activate them with activate_new().
    GameObject& create_object(std::string name, SceneRecord& scene, Transform* parent = nullptr);
    // Adds a component. On an active object its creation and activation calls run at once.
    Component& add_component(GameObject& object, const TypeInfo& type);
    // Runs the creation and activation calls of a new object's subtree if it is active.
    void activate_new(GameObject& object);

    GameObject* find_object(Id id) const;
    Component* find_component(Id id) const;

    void set_active(GameObject& object, bool active);
    void set_enabled(Behaviour& behaviour, bool enabled);
    void set_parent(Transform& child, Transform* parent, bool keep_world);

    // Copies a subtree into a scene (under a parent when given) and activates it.
    // A placement, when given, is set before the copy's creation calls.
    GameObject& copy(const GameObject& original, SceneRecord& scene, Transform* parent,
                     const Vec3* position = nullptr, const Quat* rotation = nullptr);

    // Destruction is carried out at the end of the frame in which it is due.
    void destroy(GameObject& object, double due_time);
    // Carries out due destroys (deactivation calls, destruction calls, removal).
    void process_destroys(double now);
    // Removes an object and its subtree now, with its deactivation and destruction calls.
    void destroy_now(GameObject& object);

    SceneRecord& new_scene(std::string name, int build_index, bool live);
    // Destroys every object of a scene and forgets it.
    void remove_scene(SceneRecord& scene);
    // Makes a scene live and runs the creation and activation calls of all its objects.
    void make_live(SceneRecord& scene);
    const std::vector<std::unique_ptr<SceneRecord>>& scenes() const { return scenes_; }
    SceneRecord& persistent() { return *persistent_; }
    void make_persistent(GameObject& object);
    // The active scene: the first single-loaded live one; nullptr when none.
    SceneRecord* active_scene() const;

    // First-frame calls of behaviours that have not started and now may.
    void run_starts();
    void run_updates();
    void run_late_updates();
    void run_fixed_updates();

    // Calls a behaviour's code with the scene-fault guard around it.
    template <class F>
    void guarded(Behaviour* b, const char* moment, F&& f);
    // Logs a fault caught around a call of behaviour b.
    void report_fault(Behaviour* b, const char* moment, const std::exception& e) const;
    Behaviour* current() const { return current_; }

    std::size_t object_count() const { return live_objects_; }

  private:
    struct ObjectSlot {
        std::unique_ptr<GameObject> object;
        std::uint32_t generation = 0;
    };
    struct ComponentSlot {
        Component* component = nullptr;
        std::uint32_t generation = 0;
    };
    struct PendingDestroy {
        double due;
        std::uint64_t seq;
        Id object;
        bool operator>(const PendingDestroy& o) const {
            return due != o.due ? due > o.due : seq > o.seq;
        }
    };

    Id allocate_object(std::unique_ptr<GameObject> object);
    Id allocate_component(Component* component);
    void release_component(Component& component);
    void update_activation(GameObject& root);
    void collect_changes(GameObject& object, bool parent_active, std::vector<GameObject*>& out);
    void notify_activation(GameObject& object, bool became_active);
    void kill_routines(GameObject& object);
    void detach(GameObject& object);
    void erase_subtree(GameObject& object);
    static void remove_from(std::vector<Behaviour*>& list, Behaviour* b, bool& dirty);
    void compact();

    std::vector<ObjectSlot> objects_;
    std::vector<std::uint32_t> free_objects_;
    std::vector<ComponentSlot> components_;
    std::vector<std::uint32_t> free_components_;
    std::vector<std::unique_ptr<SceneRecord>> scenes_;
    SceneRecord* persistent_ = nullptr;

    std::vector<Behaviour*> pending_start_;
    std::vector<Behaviour*> updates_, late_updates_, fixed_updates_;
    bool lists_dirty_ = false;

    std::priority_queue<PendingDestroy, std::vector<PendingDestroy>, std::greater<>> destroys_;
    std::uint64_t destroy_seq_ = 0;
    std::size_t live_objects_ = 0;
    Behaviour* current_ = nullptr;
};

template <class F>
void World::guarded(Behaviour* b, const char* moment, F&& f) {
    Behaviour* saved = current_;
    current_ = b;
    try {
        f();
    } catch (const std::exception& e) {
        report_fault(b, moment, e);
    }
    current_ = saved;
}

}  // namespace pt::engine
