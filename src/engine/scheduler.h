// The schedule: routines and delayed calls. Timed entries sit in priority queues ordered by
// (due time, sequence number), so equal due times run in scheduling order and a frame's cost
// grows with what is due, not with what is waiting.
#pragma once

#include <coroutine>
#include <cstdint>
#include <memory>
#include <queue>
#include <vector>

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace pt::engine {

class World;
struct TimeState;

class Scheduler {
  public:
    Scheduler(World& world, TimeState& time);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Takes the routine over and runs it at once up to its first wait.
    RoutineId start(Behaviour& owner, Routine routine);
    bool alive(RoutineId id) const;
    void stop(RoutineId id);
    // Ends every routine of a behaviour (its object was deactivated or destroyed).
    void stop_all(Behaviour& owner);

    void wait(detail::WaitKind kind, double seconds, RoutineId id, std::coroutine_handle<> h);
    void wait_async(std::shared_ptr<detail::AsyncState> op, RoutineId id,
                    std::coroutine_handle<> h);

    // A delayed call of an operation after a scaled delay.
    void invoke(Behaviour& target, const OpInfo& op, double delay);

    // Step 6 of the frame: due scaled waits and delayed calls, real waits, next-frame waits,
    // finished asynchronous operations.
    void run_due();
    // After each fixed step's physics.
    void run_fixed_step();
    // End of frame, before destroys.
    void run_end_of_frame();

    std::size_t routine_count() const { return live_routines_; }
    std::size_t timed_count() const { return scaled_.size() + real_.size(); }
    // Delayed calls waiting in the queue (a cancelled one stays there until it falls due).
    std::size_t delayed_count() const { return delayed_; }

  private:
    struct RoutineSlot {
        Routine::Handle root;
        Behaviour* owner = nullptr;
        std::uint32_t generation = 1;
        int running = 0;
        bool kill = false;
    };
    struct Timed {
        double due;
        std::uint64_t seq;
        std::int64_t frame;  // frame in which it was scheduled: nothing resumes in that frame
        RoutineId routine;   // a routine wait, or
        std::coroutine_handle<> handle;
        Id behaviour;  // a delayed call
        const OpInfo* op = nullptr;
        bool operator>(const Timed& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct Parked {
        std::int64_t frame;
        RoutineId routine;
        std::coroutine_handle<> handle;
    };
    struct AsyncWait {
        std::shared_ptr<detail::AsyncState> op;
        RoutineId routine;
        std::coroutine_handle<> handle;
    };
    using TimedQueue = std::priority_queue<Timed, std::vector<Timed>, std::greater<>>;

    void resume(RoutineId id, std::coroutine_handle<> h);
    void finish(std::uint32_t index);
    void run_timed(TimedQueue& queue, double now);
    void run_parked(std::vector<Parked>& list, std::vector<Parked>& scratch, bool same_frame_ok);
    void call_delayed(const Timed& entry);

    World& world_;
    TimeState& time_;
    std::vector<RoutineSlot> routines_;
    std::vector<std::uint32_t> free_routines_;
    std::size_t live_routines_ = 0;
    std::size_t delayed_ = 0;
    TimedQueue scaled_, real_;
    std::vector<Parked> next_frame_, end_of_frame_, fixed_, scratch_;
    std::vector<AsyncWait> async_, async_scratch_;
    std::uint64_t seq_ = 0;
};

}  // namespace pt::engine
