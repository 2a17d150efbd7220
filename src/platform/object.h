// Scene objects, components and behaviours.
//
// A scene object has a name, a tag, a layer, its own active flag, a transform and an ordered
// list of components. "Active" means active in the hierarchy: its own flag and every
// parent's. A behaviour is a component with moments (creation, activation, first frame, every
// frame, after every frame, fixed step, deactivation, destruction) and an enabled flag.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle.h"
#include "platform/routine.h"
#include "platform/transform.h"

namespace pt {

struct TypeInfo;
class Behaviour;
class Collider;
struct Collision;
namespace engine {
class World;
class Scheduler;
class MomentList;
struct SceneRecord;
}  // namespace engine

class GameObject {
  public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    Id id() const { return id_; }
    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void set_layer(int layer);

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // Path of names from the scene root, "Canvas/Panel/Button".
    std::string path() const;
    // Name of the scene the object belongs to ("DontDestroyOnLoad" once persistent).
    const std::string& scene_name() const;

    // The first component that is a T. Game code asks the same object for the same few types
    // every step (a trigger's neighbour for its health, say), so the last answers are kept: a
    // repeated question costs a pointer comparison instead of a scan of casts. Components are
    // only ever added to a living object, never taken off one, so an answer (found or not) stays
    // true until the next addition, which forgets them all.
    template <class T>
    T* get_component() const {
        const void* key = &lookup_key<T>;
        for (const Lookup& l : lookups_)
            if (l.key == key) return static_cast<T*>(const_cast<void*>(l.found));
        T* found = nullptr;
        for (const auto& c : components_)
            if ((found = dynamic_cast<T*>(c.get()))) break;
        lookups_[next_lookup_++ % lookups_.size()] = {key, found};
        return found;
    }
    template <class T>
    std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first from this object; inactive objects only when asked.
    template <class T>
    T* get_component_in_children(bool include_inactive = false) {
        if (!include_inactive && !active_in_hierarchy_) return nullptr;
        if (T* t = get_component<T>()) return t;
        for (Transform* c : transform_.children_)
            if (T* t = c->game_object().template get_component_in_children<T>(include_inactive))
                return t;
        return nullptr;
    }
    Component* get_component(std::string_view type_name) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* add_component();
    Component* add_component(const TypeInfo& type);

  private:
    friend class engine::World;
    friend class Transform;
    explicit GameObject(std::string name) : name_(std::move(name)), transform_(*this) {}

    // One address per component type, to tell kept answers apart.
    template <class T>
    static constexpr char lookup_key = 0;
    struct Lookup {
        const void* key = nullptr;
        const void* found = nullptr;
    };
    void forget_lookups() const { lookups_ = {}; }

    Id id_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool destroy_pending_ = false;  // destruction decided: inactive from then on, wherever it is
    engine::SceneRecord* scene_ = nullptr;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    mutable std::array<Lookup, 4> lookups_{};  // get_component's last answers
    mutable std::uint8_t next_lookup_ = 0;     // the one to replace next
};

class Component {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    Id id() const { return id_; }
    GameObject& game_object() const { return *owner_; }
    Transform& transform() const { return owner_->transform(); }
    const TypeInfo& type() const { return *type_; }
    template <class T>
    T* get_component() const {
        return owner_->get_component<T>();
    }

  private:
    friend class engine::World;
    Id id_;
    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
};

class Behaviour : public Component {
  public:
    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    bool is_active_and_enabled() const { return enabled_ && game_object().active_in_hierarchy(); }

    // Moments. Override the ones a behaviour needs; only those are visited.
    virtual void awake() {}         // creation: once, the first time its object is active
    virtual void on_enable() {}     // activation: object active and behaviour enabled
    virtual void start() {}         // first frame
    virtual void update() {}        // every frame
    virtual void late_update() {}   // after every frame's updates
    virtual void fixed_update() {}  // every fixed step
    virtual void on_disable() {}    // deactivation or disabling
    virtual void on_destroy() {}    // destruction
    virtual void on_trigger_enter(Collider&) {}
    virtual void on_trigger_stay(Collider&) {}
    virtual void on_trigger_exit(Collider&) {}
    // Contacts of this object's solid colliders with solid colliders of other objects
    // (platform/physics.h).
    virtual void on_collision_enter(const Collision&) {}
    virtual void on_collision_stay(const Collision&) {}
    virtual void on_collision_exit(const Collision&) {}

    // Starts a routine owned by this behaviour; it runs at once up to its first wait.
    RoutineId start_routine(Routine routine);
    void stop_routine(RoutineId routine);
    void stop_all_routines();

    // Delayed calls of a registered operation, after a scaled delay. They survive
    // deactivation and disabling and end with the behaviour's destruction.
    void invoke(std::string_view operation, double delay);
    template <class T>
    void invoke(void (T::*member)(), double delay);
    void cancel_invoke(std::string_view operation);
    void cancel_invoke();
    bool is_invoking(std::string_view operation) const;

  private:
    friend class engine::World;
    friend class engine::Scheduler;
    friend class engine::MomentList;
    void invoke_op(const struct OpInfo* op, double delay);

    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    // Whether the last of on_enable / on_disable delivered was on_enable: the two always
    // alternate, and the behaviour gets its moments only in between.
    bool activated_ = false;
    std::uint64_t serial_ = 0;  // creation order in its world
    std::vector<RoutineId> routines_;
    struct PendingCall {
        std::uint64_t seq;
        const OpInfo* op;
        std::uint32_t ticket;  // its place in the schedule
    };
    std::vector<PendingCall> pending_calls_;
};

// Creates an empty active object in the active scene (under a parent when given).
GameObject& create_object(std::string name, Transform* parent = nullptr);
// Copies an object with its subtree, components and fields. References inside the copy are
// remapped to the copies; references outside keep their target.
GameObject& instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject& instantiate(const GameObject& original, Vec3 position, Quat rotation,
                        Transform* parent = nullptr);
// Destroys at the end of the frame in which the scaled delay has passed.
void destroy(GameObject& object, double delay = 0);
// Marks an object (its root) to survive scene changes.
void dont_destroy_on_load(GameObject& object);
// The first active object with the tag, in scene order; nullptr when none.
GameObject* find_with_tag(std::string_view tag);
// An object by path ("Canvas/Panel") in the loaded scenes, active or not; nullptr when none.
GameObject* find_object(std::string_view path);

}  // namespace pt

#include "platform/reflect.h"

namespace pt {
namespace detail {
template <class T>
concept has_reflect = requires(TypeBuilder<T>& b) {
    T::reflect(b);
};

template <class T>
std::uint32_t moments_of() {
    std::uint32_t m = 0;
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        if (!std::is_same_v<decltype(&T::start), decltype(&Behaviour::start)>) m |= moment::start;
        if (!std::is_same_v<decltype(&T::update), decltype(&Behaviour::update)>)
            m |= moment::update;
        if (!std::is_same_v<decltype(&T::late_update), decltype(&Behaviour::late_update)>)
            m |= moment::late_update;
        if (!std::is_same_v<decltype(&T::fixed_update), decltype(&Behaviour::fixed_update)>)
            m |= moment::fixed_update;
        if (!std::is_same_v<decltype(&T::on_trigger_enter),
                            decltype(&Behaviour::on_trigger_enter)> ||
            !std::is_same_v<decltype(&T::on_trigger_stay), decltype(&Behaviour::on_trigger_stay)> ||
            !std::is_same_v<decltype(&T::on_trigger_exit), decltype(&Behaviour::on_trigger_exit)>)
            m |= moment::trigger;
        if (!std::is_same_v<decltype(&T::on_collision_enter),
                            decltype(&Behaviour::on_collision_enter)> ||
            !std::is_same_v<decltype(&T::on_collision_stay),
                            decltype(&Behaviour::on_collision_stay)> ||
            !std::is_same_v<decltype(&T::on_collision_exit),
                            decltype(&Behaviour::on_collision_exit)>)
            m |= moment::collision;
        if (!std::is_same_v<decltype(&T::on_trigger_stay), decltype(&Behaviour::on_trigger_stay)>)
            m |= moment::trigger_stay;
        if (!std::is_same_v<decltype(&T::on_collision_stay),
                            decltype(&Behaviour::on_collision_stay)>)
            m |= moment::collision_stay;
    }
    return m;
}
}  // namespace detail

// Registers a component type under the name scene files give it. Each library lists its types
// in its registration function (engine/components.cpp, game/components.cpp and the flows'),
// called once before the first scene loads; a type that is in no list cannot be loaded. A test
// or a benchmark registers types of its own with OWN_COMPONENT (tests/own_component.h).
template <class T>
bool register_component(const char* name) {
    TypeInfo& info = detail::new_type(typeid(T), name);
    info.create = [] { return std::unique_ptr<Component>(new T()); };
    info.is_behaviour = std::is_base_of_v<Behaviour, T>;
    info.is_instance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    info.moments = detail::moments_of<T>();
    if constexpr (detail::has_reflect<T>) {
        info.build = [](TypeInfo& i) {
            TypeBuilder<T> b(i);
            T::reflect(b);
        };
    }
    return true;
}

}  // namespace pt

template <class T>
T* pt::GameObject::add_component() {
    return static_cast<T*>(add_component(type_of<T>()));
}

template <class T>
void pt::Behaviour::invoke(void (T::*member)(), double delay) {
    invoke_op(type_of<T>().find_op(member), delay);
}
