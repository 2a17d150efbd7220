// Arrays set in the scene editor. Every index is checked: an index outside the array is a
// scene fault naming the field, never undefined behaviour.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "platform/handle.h"

namespace pt {

namespace detail {
[[noreturn]] void index_fault(Id owner, const char* field, long long index, std::size_t size);
}

template <class T>
class EditorArray {
  public:
    EditorArray() = default;
    EditorArray(std::initializer_list<T> items) : items_(items) {}

    T& operator[](long long i) { return items_[checked(i)]; }
    const T& operator[](long long i) const { return items_[checked(i)]; }
    int size() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    bool in_range(long long i) const { return i >= 0 && i < static_cast<long long>(items_.size()); }

    void push_back(T v) { items_.push_back(std::move(v)); }
    void resize(std::size_t n) { items_.resize(n); }
    void clear() { items_.clear(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    std::vector<T>& items() { return items_; }
    const std::vector<T>& items() const { return items_; }

    // Set by the engine when the owning component is created, so faults can name the field.
    void set_label(Id owner, const char* field) {
        owner_ = owner;
        field_ = field;
    }

    // Copying an array copies the items; the label belongs to the field, not the value.
    EditorArray(const EditorArray& o) : items_(o.items_) {}
    EditorArray& operator=(const EditorArray& o) {
        items_ = o.items_;
        return *this;
    }

  private:
    std::size_t checked(long long i) const {
        if (!in_range(i)) detail::index_fault(owner_, field_, i, items_.size());
        return static_cast<std::size_t>(i);
    }

    std::vector<T> items_;
    Id owner_;
    const char* field_ = nullptr;
};

}  // namespace pt
