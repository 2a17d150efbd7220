// The world: every scene object and component, their handles, activation, copies and
// destruction, and the per-moment lists of behaviours.
#pragma once

#include <cstdint>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "engine/moment_list.h"
#include "platform/object.h"

namespace pt::engine {

// One loaded scene, the persistent set, or a holding area that is not live (a scene being
// built, the templates). Objects of a scene that is not live are never active.
struct SceneRecord {
    std::string name;
    std::string file;
    int build_index = -1;
    bool live = false;
    bool single = false;     // loaded single (replacing): candidates for the active scene
    bool unloading = false;  // being removed: no longer live, nothing made now stays in it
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
    // Destroys every object of a scene and forgets it. Objects made meanwhile go elsewhere
    // (spawn_scene), so the removal always ends.
    void remove_scene(SceneRecord& scene);
    // Removes every loaded scene but the persistent set; objects made meanwhile go to
    // `incoming`, the scene that replaces them.
    void replace_scenes(SceneRecord& incoming);
    // Makes a scene live and runs the creation and activation calls of all its objects.
    void make_live(SceneRecord& scene);
    const std::vector<std::unique_ptr<SceneRecord>>& scenes() const { return scenes_; }
    SceneRecord& persistent() { return *persistent_; }
    void make_persistent(GameObject& object);
    // The active scene: the first single-loaded live one; nullptr when none.
    SceneRecord* active_scene() const;
    // Where an object made now without a parent goes: the scene replacing the loaded ones while
    // they are removed, else the active scene, else (nothing loaded) the persistent set. While a
    // scene is removed and none stays, the scene being removed: such an object is never active
    // and goes with it (its `unloading` flag tells the caller to say so).
    SceneRecord& spawn_scene();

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
    // The behaviour whose code is running now (nullptr outside any): the innermost guarded
    // call, else the call of the moment list whose pass is in progress.
    Behaviour* current() const {
        if (guard_depth_ > 0) return guarded_;
        return passing_ ? passing_->calling() : nullptr;
    }

    std::size_t object_count() const { return live_objects_; }
    // Behaviours that get per-frame calls now, for tests.
    std::size_t updating_count() const { return updates_.listed(); }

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
    void collect_changes(GameObject& object, bool parent_active);
    void wake(Behaviour& b);
    void settle(Behaviour& b);
    void set_activated(Behaviour& b, bool activated);
    void join_moments(Behaviour& b, bool join);
    template <class Call>
    void run_pass(MomentList& list, const char* moment, Call&& call);
    static bool wants_start(const Behaviour& b);
    static bool wants_moments(const Behaviour& b);
    void detach(GameObject& object);

    // Destruction in three steps: decide (mark the subtree), call (deactivation, destruction),
    // then remove everything decided together.
    void doom(GameObject& root, std::vector<Id>& doomed);
    void run_destruction_calls(const std::vector<Id>& doomed, std::size_t from, std::size_t to);
    void destroy_subtree(GameObject& root, std::vector<Id>& doomed);
    void finish_removal(std::vector<Id>& doomed, SceneRecord* dying_scene);
    void free_objects(const std::vector<Id>& doomed);

    std::vector<ObjectSlot> objects_;
    std::vector<std::uint32_t> free_objects_;
    std::vector<ComponentSlot> components_;
    std::vector<std::uint32_t> free_components_;
    std::vector<std::unique_ptr<SceneRecord>> scenes_;
    SceneRecord* persistent_ = nullptr;
    SceneRecord* incoming_ = nullptr;  // while replace_scenes removes the loaded scenes

    std::uint64_t next_serial_ = 1;
    MomentList starts_, updates_, late_updates_, fixed_updates_;
    // Objects whose active_in_hierarchy changed, for the calls that follow. A stack: a call may
    // change activation again, and that inner change works above the outer one's entries.
    std::vector<Id> changed_;

    // Who is running: kept by guarded() for single calls, and read from the list whose pass is
    // in progress, so a pass pays nothing per call for it.
    int guard_depth_ = 0;
    Behaviour* guarded_ = nullptr;
    const MomentList* passing_ = nullptr;

    // Pending destructions, a heap with the soonest on top.
    std::vector<PendingDestroy> destroys_;
    std::uint64_t destroy_seq_ = 0;
    std::vector<Id> spare_doomed_;           // process_destroys' list, kept for the next frame
    std::vector<Transform*> spare_parents_;  // free_objects' list of parents, kept likewise
    // Sizes the destruction lists to the object table, so destroying allocates nothing.
    void reserve_bookkeeping();
    std::size_t live_objects_ = 0;
};

template <class F>
void World::guarded(Behaviour* b, const char* moment, F&& f) {
    Behaviour* const outer = guarded_;
    guarded_ = b;
    ++guard_depth_;
    try {
        f();
    } catch (const std::exception& e) {
        report_fault(b, moment, e);
    }
    --guard_depth_;
    guarded_ = outer;
}

}  // namespace pt::engine
