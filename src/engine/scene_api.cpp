// The game's view of scene loading, forwarded to the current engine's scene manager.
#include "engine/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

namespace pt {

// With no state attached, an operation counts as finished: done() is true and progress() is 1.
// Otherwise both read the shared state that the scene manager updates as a request moves on, so
// their answers change from frame to frame.
bool AsyncOperation::done() const {
    return !state_ || state_->done;
}
float AsyncOperation::progress() const {
    return state_ ? state_->progress : 1.0f;
}

namespace detail {

void schedule_wait(WaitKind kind, double seconds, RoutineId routine, std::coroutine_handle<> h) {
    engine::Engine::current().scheduler().wait(kind, seconds, routine, h);
}

void schedule_async_wait(const AsyncOperation& op, RoutineId routine, std::coroutine_handle<> h) {
    engine::Engine::current().scheduler().wait_async(op.state(), routine, h);
}

}  // namespace detail

namespace scenes {
namespace {

engine::SceneManager& manager() {
    return engine::Engine::current().scenes();
}

}  // namespace

void load(int build_index, LoadMode mode) {
    manager().load(build_index, mode);
}
void load(std::string_view name, LoadMode mode) {
    manager().load(name, mode);
}
AsyncOperation load_async(int build_index, LoadMode mode) {
    return manager().load_async(build_index, mode);
}
// An unknown name is logged here by name, then passed on as index -1 with quiet set, so that the
// manager does not log a second error about the number. The operation that comes back is already
// done, so a caller waiting on it is not held up.
AsyncOperation load_async(std::string_view name, LoadMode mode) {
    int index = manager().index_of(name);
    if (index < 0) {
        log::error("Scene \"" + std::string(name) + "\" is not in the build list");
        return manager().load_async(index, mode, /*quiet=*/true);
    }
    return manager().load_async(index, mode);
}
void unload(int build_index) {
    manager().unload(build_index);
}
void unload(std::string_view name) {
    manager().unload(name);
}
AsyncOperation unload_async(std::string_view name) {
    return manager().unload_async(name);
}
// Unload requests travel by name, so the index is first turned into its build list entry's name.
// The range test must come before the subscript, which does no checking of its own.
AsyncOperation unload_async(int build_index) {
    const auto& list = manager().build_list();
    if (build_index < 0 || build_index >= static_cast<int>(list.size()))
        return manager().unload_async("");
    return manager().unload_async(list[static_cast<std::size_t>(build_index)].name);
}

std::string active_name() {
    engine::SceneRecord* s = manager().active();
    return s ? s->name : std::string();
}

int active_index() {
    engine::SceneRecord* s = manager().active();
    return s ? s->build_index : -1;
}

// Scenes that are not live are passed over, so one still being built does not count as loaded. A
// load that is only queued gives false until the end of the frame in which it takes effect.
bool is_loaded(std::string_view name) {
    for (const auto& s : engine::current_world().scenes())
        if (s->live && s->name == name) return true;
    return false;
}

int build_count() {
    return static_cast<int>(manager().build_list().size());
}

}  // namespace scenes
}  // namespace pt
