// The live components of one type in creation order, behind the game's `instance()` statics.
// It holds ids, never pointers, and checks the type of what an id finds, so an entry left over
// from an earlier world (a world ends without calls) can never read as the wrong kind of
// component.
#pragma once

#include <vector>

#include "platform/handle.h"
#include "platform/object.h"

namespace pt::engine {

template <class T>
class InstanceList {
  public:
    void add(const T& component) { ids_.push_back(component.id()); }
    void remove(const T& component) { std::erase(ids_, component.id()); }
    // The earliest / latest added that still exists; nullptr when none.
    T* first() {
        prune();
        return ids_.empty() ? nullptr : find(ids_.front());
    }
    T* last() {
        prune();
        return ids_.empty() ? nullptr : find(ids_.back());
    }

  private:
    static T* find(Id id) { return dynamic_cast<T*>(detail::find_component(id)); }
    void prune() {
        std::erase_if(ids_, [](Id id) { return find(id) == nullptr; });
    }
    std::vector<Id> ids_;
};

}  // namespace pt::engine
