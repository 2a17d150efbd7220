// Routines: C++20 coroutines owned by the behaviour that starts them.
//
//   pt::Routine Splash::Sequence() {
//       co_await pt::wait_seconds(0.4f);   // scaled game time
//       co_await pt::next_frame();
//   }
//   start_routine(Sequence());
//
// A routine runs at once, inside the starting call, up to its first wait. It ends when its
// object is deactivated or destroyed (not when its behaviour is disabled). A routine may
// co_await another Routine; the inner one runs as part of the outer one.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>

#include "platform/handle.h"

namespace pt {

class AsyncOperation;

// Identity of a running routine; empty once it has ended.
struct RoutineId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool empty() const { return generation == 0; }
};

class Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineId root;                        // the routine this frame runs as part of
        std::coroutine_handle<> continuation;  // the routine awaiting this one, if any
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    // Awaiting a routine runs it inside the awaiting one until it finishes.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> outer) noexcept {
        handle_.promise().root = outer.promise().root;
        handle_.promise().continuation = outer;
        return handle_;
    }
    void await_resume() const {
        if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
    }

    // The engine takes the frame over when the routine is started.
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

  private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
enum class WaitKind { scaled, real, next_frame, end_of_frame, fixed_step };
void schedule_wait(WaitKind kind, double seconds, RoutineId routine, std::coroutine_handle<> h);
void schedule_async_wait(const AsyncOperation& op, RoutineId routine, std::coroutine_handle<> h);
}  // namespace detail

struct Wait {
    detail::WaitKind kind;
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        detail::schedule_wait(kind, seconds, h.promise().root, h);
    }
    void await_resume() const noexcept {}
};

// Seconds of scaled game time (stretched by the time scale). A wait of 0 resumes next frame.
inline Wait wait_seconds(double s) {
    return {detail::WaitKind::scaled, s};
}
// Seconds of real time, unaffected by the time scale.
inline Wait wait_real_seconds(double s) {
    return {detail::WaitKind::real, s};
}
inline Wait next_frame() {
    return {detail::WaitKind::next_frame, 0};
}
// After every behaviour's after-frame call and the tweens, before destroys take effect.
inline Wait end_of_frame() {
    return {detail::WaitKind::end_of_frame, 0};
}
inline Wait next_fixed_step() {
    return {detail::WaitKind::fixed_step, 0};
}

}  // namespace pt

inline std::coroutine_handle<> pt::Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    std::coroutine_handle<> next = h.promise().continuation;
    return next ? next : std::noop_coroutine();
}
