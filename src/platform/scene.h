// Scene loading. A flow has a build list (index -> scene file, with names). Scenes load by
// index or name, single (replacing every loaded scene but the persistent objects) or
// additive; immediately (at the end of the current frame) or asynchronously.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/routine.h"

namespace pt {

enum class LoadMode { single, additive };

namespace detail {
struct AsyncState;
}

// Handle of an asynchronous load or unload: progress from 0 to 1, then done.
// A routine may co_await it.
class AsyncOperation {
  public:
    AsyncOperation() = default;
    explicit AsyncOperation(std::shared_ptr<detail::AsyncState> s) : state_(std::move(s)) {}
    bool done() const;
    float progress() const;
    bool valid() const { return state_ != nullptr; }
    const std::shared_ptr<detail::AsyncState>& state() const { return state_; }

    bool await_ready() const { return !state_ || done(); }
    void await_suspend(Routine::Handle h) const {
        detail::schedule_async_wait(*this, h.promise().root, h);
    }
    void await_resume() const {}

  private:
    std::shared_ptr<detail::AsyncState> state_;
};

namespace scenes {

void load(int build_index, LoadMode mode = LoadMode::single);
void load(std::string_view name, LoadMode mode = LoadMode::single);
AsyncOperation load_async(int build_index, LoadMode mode = LoadMode::single);
AsyncOperation load_async(std::string_view name, LoadMode mode = LoadMode::single);
void unload(int build_index);
void unload(std::string_view name);
AsyncOperation unload_async(std::string_view name);
AsyncOperation unload_async(int build_index);

// Name and build index of the active scene: the first single-loaded one.
std::string active_name();
int active_index();
// Whether a scene of that name is loaded.
bool is_loaded(std::string_view name);
int build_count();

}  // namespace scenes
}  // namespace pt
