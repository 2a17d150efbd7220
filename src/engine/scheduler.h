// The schedule: routines and delayed calls. Timed entries sit in priority queues ordered by
// (due time, sequence number), so equal due times run in scheduling order and a frame's cost
// grows with what is due, not with what is waiting. A cancelled call or a stopped routine leaves
// the schedule at once, so its size follows what is live.
#pragma once

#include <array>
#include <coroutine>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace pt::engine {

class World;
struct TimeState;

// A min-heap of timed entries by (due, sequence) from which any entry can also be taken out
// by the ticket it got when pushed.
class TimedQueue {
  public:
    struct Entry {
        double due = 0;
        std::uint64_t seq = 0;
        std::int64_t frame = 0;  // frame in which it was scheduled: nothing resumes in that frame
        RoutineId routine;       // a routine wait, or
        std::coroutine_handle<> handle;
        Id behaviour;  // a delayed call
        const OpInfo* op = nullptr;
    };

    std::uint32_t push(const Entry& e);
    bool empty() const { return heap_.empty(); }
    std::size_t size() const { return heap_.size(); }
    const Entry& top() const { return entries_[heap_.front().ticket]; }
    Entry pop();
    // Takes out the entry pushed with this ticket and sequence number, if it is still there.
    void erase(std::uint32_t ticket, std::uint64_t seq);

  private:
    struct Node {
        double due;
        std::uint64_t seq;
        std::uint32_t ticket;
    };
    static bool before(const Node& a, const Node& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    }
    void remove_at(std::size_t i);
    void place(std::size_t i, const Node& n);
    void sift_up(std::size_t i);
    void sift_down(std::size_t i);

    std::vector<Node> heap_;
    std::vector<Entry> entries_;        // by ticket
    std::vector<std::uint32_t> where_;  // ticket -> index in heap_
    std::vector<std::uint32_t> free_tickets_;
};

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
    // Cancels a behaviour's delayed calls of an operation (every one when `operation` is null).
    void cancel_calls(Behaviour& target, const std::string_view* operation);

    // Step 6 of the frame: due scaled waits and delayed calls, real waits, next-frame waits,
    // finished asynchronous operations.
    void run_due();
    // After each fixed step's physics.
    void run_fixed_step();
    // End of frame, before destroys.
    void run_end_of_frame();

    std::size_t routine_count() const { return live_routines_; }
    // Entries waiting for a time (scaled or real): live routine waits and delayed calls only.
    std::size_t timed_count() const { return scaled_.size() + real_.size(); }
    // Delayed calls waiting in the queue (a cancelled one leaves it at once).
    std::size_t delayed_count() const { return delayed_; }
    // Every entry the schedule holds, timed or waiting for a frame, a step or a load. Entries of
    // routines stopped meanwhile are let go of as the lists are next run or grow.
    std::size_t size() const;

  private:
    // What a routine is waiting for, so that stopping it takes that entry out.
    enum class Waiting : std::uint8_t {
        none,
        scaled,
        real,
        next_frame,
        end_of_frame,
        fixed,
        async
    };
    struct RoutineSlot {
        Routine::Handle root;
        Behaviour* owner = nullptr;
        std::uint32_t generation = 1;
        int running = 0;
        bool kill = false;
        Waiting waiting = Waiting::none;
        std::uint32_t ticket = 0;  // of a timed wait
        std::uint64_t seq = 0;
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
    // Lists of routines waiting for a frame, the end of a frame, a fixed step or a load.
    enum ParkedKind { next_frame_list, end_of_frame_list, fixed_list, async_list, parked_kinds };

    void resume(RoutineId id, std::coroutine_handle<> h);
    void finish(std::uint32_t index);
    bool take_wait(RoutineId id);
    void forget_wait(RoutineSlot& slot);
    void run_timed(TimedQueue& queue, double now);
    void run_parked(std::vector<Parked>& list, bool same_frame_ok);
    void park(std::vector<Parked>& list, ParkedKind kind, Waiting waiting, RoutineId id,
              std::coroutine_handle<> h);
    void purge(ParkedKind kind);
    void call_delayed(const TimedQueue::Entry& entry);

    World& world_;
    TimeState& time_;
    std::vector<RoutineSlot> routines_;
    std::vector<std::uint32_t> free_routines_;
    std::size_t live_routines_ = 0;
    std::size_t delayed_ = 0;
    TimedQueue scaled_, real_;
    std::vector<Parked> next_frame_, end_of_frame_, fixed_, scratch_;
    std::vector<AsyncWait> async_, async_scratch_;
    std::array<std::size_t, parked_kinds> parked_live_{};  // live waits in each list
    std::uint64_t seq_ = 0;
};

}  // namespace pt::engine
