// Weak handles to scene objects and components: a slot index and a generation.
// A handle reads empty once its target is destroyed; every use checks it.
#pragma once

#include <compare>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace pt {

class GameObject;
class Component;

struct Id {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0: the empty handle
    bool empty() const { return generation == 0; }
    friend auto operator<=>(const Id&, const Id&) = default;
};

template <class T>
class Ref;

namespace detail {
GameObject* find_object(Id id);
Component* find_component(Id id);
// Raises the scene fault for a required reference that is empty or destroyed: a field of the
// calling component, found by the handle's address, or a reference named outright.
[[noreturn]] void missing_reference(const void* handle_address);
[[noreturn]] void missing_named_reference(const char* name);
// A handle from a bare id, for the engine's scene files and copies. Safe whatever the id: a
// handle reads empty unless its id names a live target of its type.
template <class T>
Ref<T> ref_from_id(Id id);
}  // namespace detail

// Ref<GameObject> or Ref<SomeComponent>. Store these, never raw pointers, across calls.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : id_(target ? target->id() : Id{}) {}
    Ref(T& target) : id_(target.id()) {}
    template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Ref(const Ref<U>& other)
        : id_(other.id()) {}

    // The target, or nullptr when empty, destroyed or (for an id that names another kind of
    // component) not of type T.
    T* get() const {
        if (id_.empty()) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) {
            return detail::find_object(id_);
        } else if constexpr (std::is_same_v<T, Component>) {
            return detail::find_component(id_);
        } else {
            // Component is complete only where T is: named through T, clang looks at it then.
            using Base = std::conditional_t<std::is_void_v<T>, T, Component>;
            Base* c = detail::find_component(id_);
            if (!c) return nullptr;
            if (typeid(*c) == typeid(T)) return static_cast<T*>(c);  // the usual case, cheaply
            return dynamic_cast<T*>(c);
        }
    }
    // The target; a scene fault when it is missing (as require).
    T* operator->() const {
        T* p = get();
        if (!p) detail::missing_reference(this);
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    Id id() const { return id_; }
    void reset() { id_ = {}; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }

  private:
    template <class U>
    friend Ref<U> detail::ref_from_id(Id id);
    Id id_;
};

// The target of a reference the scene must have set. Empty or destroyed, it is a scene fault
// that names the field (the reference's own field of the calling component, or an element of
// one of its arrays), so the call ends there and the game goes on.
template <class T>
T& require(const Ref<T>& ref) {
    if (T* target = ref.get()) return *target;
    detail::missing_reference(&ref);
}

// The same for a reference that is no field of the calling component, such as another class's
// static instance: `name` stands for the field in the fault ("GameplayScript_Handler.gsh").
template <class T>
T& require(const Ref<T>& ref, const char* name) {
    if (T* target = ref.get()) return *target;
    detail::missing_named_reference(name);
}

template <class T>
Ref<T> detail::ref_from_id(Id id) {
    Ref<T> r;
    r.id_ = id;
    return r;
}

}  // namespace pt
