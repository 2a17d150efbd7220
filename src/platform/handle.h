// Weak handles to scene objects and components: a slot index and a generation.
// A handle reads empty once its target is destroyed; every use checks it.
#pragma once

#include <compare>
#include <cstdint>
#include <type_traits>

namespace pt {

class GameObject;
class Component;

struct Id {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0: the empty handle
    bool empty() const { return generation == 0; }
    friend auto operator<=>(const Id&, const Id&) = default;
};

namespace detail {
GameObject* find_object(Id id);
Component* find_component(Id id);
// Raises the scene fault for a required reference that is empty or destroyed.
[[noreturn]] void missing_reference(const void* handle_address);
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

    static Ref from_id(Id id) {
        Ref r;
        r.id_ = id;
        return r;
    }

    // The target, or nullptr when empty or destroyed.
    T* get() const {
        if (id_.empty()) return nullptr;
        if constexpr (std::is_same_v<T, GameObject>) {
            return detail::find_object(id_);
        } else {
            return static_cast<T*>(detail::find_component(id_));
        }
    }
    // The target; a scene fault when it is missing.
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
    Id id_;
};

}  // namespace pt
