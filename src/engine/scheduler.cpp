#include "engine/scheduler.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "engine/time_state.h"
#include "platform/log.h"

namespace pt::engine {

namespace {

constexpr std::uint32_t no_place = 0xffffffffu;

// A negative or NaN delay means "as soon as may be": the next frame. A delay given as a float
// lasts the decimal it was written as, so that 0.4 s of 1/60 s frames is 24 of them.
double sane_delay(double seconds) {
    return seconds >= 0 ? seconds_as_meant(seconds) : 0;
}

}  // namespace

std::uint32_t TimedQueue::push(const Entry& e) {
    std::uint32_t ticket;
    if (!free_tickets_.empty()) {
        ticket = free_tickets_.back();
        free_tickets_.pop_back();
        entries_[ticket] = e;
    } else {
        ticket = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back(e);
        where_.push_back(no_place);
        // Every ticket may come free at once: room for each is taken while they are handed out.
        free_tickets_.reserve(entries_.capacity());
    }
    heap_.push_back({e.due, e.seq, ticket});
    where_[ticket] = static_cast<std::uint32_t>(heap_.size() - 1);
    sift_up(heap_.size() - 1);
    return ticket;
}

TimedQueue::Entry TimedQueue::pop() {
    Entry e = entries_[heap_.front().ticket];
    remove_at(0);
    return e;
}

void TimedQueue::erase(std::uint32_t ticket, std::uint64_t seq) {
    if (ticket >= where_.size()) return;
    const std::uint32_t at = where_[ticket];
    if (at >= heap_.size() || heap_[at].ticket != ticket || heap_[at].seq != seq) return;
    remove_at(at);
}

void TimedQueue::remove_at(std::size_t i) {
    const std::uint32_t ticket = heap_[i].ticket;
    where_[ticket] = no_place;
    entries_[ticket] = {};  // lets go of what it pointed at
    free_tickets_.push_back(ticket);
    const Node last = heap_.back();
    heap_.pop_back();
    if (i == heap_.size()) return;
    place(i, last);
    sift_up(i);
    sift_down(where_[last.ticket]);
}

void TimedQueue::place(std::size_t i, const Node& n) {
    heap_[i] = n;
    where_[n.ticket] = static_cast<std::uint32_t>(i);
}

void TimedQueue::sift_up(std::size_t i) {
    const Node n = heap_[i];
    while (i > 0) {
        const std::size_t parent = (i - 1) / 2;
        if (!before(n, heap_[parent])) break;
        place(i, heap_[parent]);
        i = parent;
    }
    place(i, n);
}

void TimedQueue::sift_down(std::size_t i) {
    const Node n = heap_[i];
    const std::size_t count = heap_.size();
    for (;;) {
        std::size_t child = 2 * i + 1;
        if (child >= count) break;
        if (child + 1 < count && before(heap_[child + 1], heap_[child])) ++child;
        if (!before(heap_[child], n)) break;
        place(i, heap_[child]);
        i = child;
    }
    place(i, n);
}

Scheduler::Scheduler(World& world, TimeState& time) : world_(world), time_(time) {}

Scheduler::~Scheduler() {
    for (auto& slot : routines_)
        if (slot.root) slot.root.destroy();
}

RoutineId Scheduler::start(Behaviour& owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return {};
    if (!owner.game_object().active_in_hierarchy()) {
        // A routine of an inactive object would end at once; say so, as a designer would want.
        log::error("Routine not started: object \"" + owner.game_object().path() +
                   "\" is inactive");
        h.destroy();
        return {};
    }
    std::uint32_t index;
    if (!free_routines_.empty()) {
        index = free_routines_.back();
        free_routines_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(routines_.size());
        routines_.push_back({});
    }
    RoutineSlot& slot = routines_[index];
    slot.root = h;
    slot.owner = &owner;
    slot.kill = false;
    slot.running = 0;
    slot.waiting = Waiting::none;
    RoutineId id{index, slot.generation};
    h.promise().root = id;
    owner.routines_.push_back(id);
    ++live_routines_;
    resume(id, h);
    return alive(id) ? id : RoutineId{};
}

bool Scheduler::alive(RoutineId id) const {
    return id.index < routines_.size() && routines_[id.index].generation == id.generation &&
           routines_[id.index].root && !routines_[id.index].kill;
}

void Scheduler::stop(RoutineId id) {
    if (!alive(id)) return;
    RoutineSlot& slot = routines_[id.index];
    if (slot.running > 0) {
        slot.kill = true;  // ended when it next returns control
        return;
    }
    finish(id.index);
}

void Scheduler::stop_all(Behaviour& owner) {
    // From the back, by index: finishing a routine takes it out of the owner's list.
    auto& list = owner.routines_;
    for (std::size_t i = list.size(); i-- > 0;)
        if (i < list.size()) stop(list[i]);
}

// Destroys a routine's frame, takes its wait out of the schedule and frees its slot.
void Scheduler::finish(std::uint32_t index) {
    RoutineSlot& slot = routines_[index];
    if (!slot.root) return;
    forget_wait(slot);
    Routine::Handle h = slot.root;
    Behaviour* owner = slot.owner;
    RoutineId id{index, slot.generation};
    slot.root = {};
    slot.owner = nullptr;
    slot.kill = false;
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    free_routines_.push_back(index);
    --live_routines_;
    if (owner) {
        auto& list = owner->routines_;
        auto it = std::find_if(list.begin(), list.end(), [&](RoutineId r) {
            return r.index == id.index && r.generation == id.generation;
        });
        if (it != list.end()) list.erase(it);
    }
    h.destroy();
}

// A routine leaves what it waited for: a timed entry goes at once; an entry in a list is let go
// of when the list next runs or grows (it no longer matches a live routine).
void Scheduler::forget_wait(RoutineSlot& slot) {
    const Waiting w = slot.waiting;
    slot.waiting = Waiting::none;
    switch (w) {
        case Waiting::none:
            break;
        case Waiting::scaled:
            scaled_.erase(slot.ticket, slot.seq);
            break;
        case Waiting::real:
            real_.erase(slot.ticket, slot.seq);
            break;
        case Waiting::next_frame:
            --parked_live_[next_frame_list];
            break;
        case Waiting::end_of_frame:
            --parked_live_[end_of_frame_list];
            break;
        case Waiting::fixed:
            --parked_live_[fixed_list];
            purge(fixed_list);
            break;
        case Waiting::async:
            --parked_live_[async_list];
            purge(async_list);
            break;
    }
}

// The wait of a routine about to be resumed is over. False when the routine has ended.
bool Scheduler::take_wait(RoutineId id) {
    if (id.index >= routines_.size() || routines_[id.index].generation != id.generation)
        return false;
    RoutineSlot& slot = routines_[id.index];
    if (slot.waiting == Waiting::scaled || slot.waiting == Waiting::real) {
        slot.waiting = Waiting::none;  // its entry was just taken from the queue
    } else {
        forget_wait(slot);
    }
    return alive(id);
}

void Scheduler::resume(RoutineId id, std::coroutine_handle<> h) {
    if (!alive(id)) return;
    RoutineSlot& slot = routines_[id.index];
    Behaviour* owner = slot.owner;
    ++slot.running;
    world_.guarded(owner, "routine", [&] { h.resume(); });
    RoutineSlot& after = routines_[id.index];  // the slot vector may have grown meanwhile
    --after.running;
    if (after.running > 0) return;
    if (after.kill || after.root.done()) {
        if (after.root.done() && after.root.promise().error) {
            try {
                std::rethrow_exception(after.root.promise().error);
            } catch (const std::exception& e) {
                world_.report_fault(owner, "routine", e);
            } catch (...) {
                log::error("Routine ended by an unknown error");
            }
        }
        finish(id.index);
    }
}

void Scheduler::wait(detail::WaitKind kind, double seconds, RoutineId id,
                     std::coroutine_handle<> h) {
    if (id.index >= routines_.size() || routines_[id.index].generation != id.generation ||
        !routines_[id.index].root)
        return;  // not a routine the schedule runs
    RoutineSlot& slot = routines_[id.index];
    forget_wait(slot);  // one wait at a time
    seconds = sane_delay(seconds);
    switch (kind) {
        case detail::WaitKind::scaled:
            slot.seq = seq_++;
            slot.ticket =
                scaled_.push({time_.time + seconds, slot.seq, time_.frame, id, h, {}, nullptr});
            slot.waiting = Waiting::scaled;
            break;
        case detail::WaitKind::real:
            slot.seq = seq_++;
            slot.ticket =
                real_.push({time_.real_time + seconds, slot.seq, time_.frame, id, h, {}, nullptr});
            slot.waiting = Waiting::real;
            break;
        case detail::WaitKind::next_frame:
            park(next_frame_, next_frame_list, Waiting::next_frame, id, h);
            break;
        case detail::WaitKind::end_of_frame:
            park(end_of_frame_, end_of_frame_list, Waiting::end_of_frame, id, h);
            break;
        case detail::WaitKind::fixed_step:
            park(fixed_, fixed_list, Waiting::fixed, id, h);
            break;
    }
}

void Scheduler::park(std::vector<Parked>& list, ParkedKind kind, Waiting waiting, RoutineId id,
                     std::coroutine_handle<> h) {
    purge(kind);
    list.push_back({time_.frame, id, h});
    ++parked_live_[kind];
    routines_[id.index].waiting = waiting;
}

void Scheduler::wait_async(std::shared_ptr<detail::AsyncState> op, RoutineId id,
                           std::coroutine_handle<> h) {
    if (id.index >= routines_.size() || routines_[id.index].generation != id.generation ||
        !routines_[id.index].root)
        return;
    RoutineSlot& slot = routines_[id.index];
    forget_wait(slot);
    purge(async_list);
    async_.push_back({std::move(op), id, h});
    ++parked_live_[async_list];
    slot.waiting = Waiting::async;
}

// Lets go of entries of routines that ended, once they are as many as the live ones: the
// lists stay within twice what is live, at a cost shared out over the stops.
void Scheduler::purge(ParkedKind kind) {
    auto stale = [this](const auto& entry) { return !alive(entry.routine); };
    auto squeeze = [&](auto& list) {
        if (list.size() > 2 * parked_live_[kind] + 16) std::erase_if(list, stale);
    };
    switch (kind) {
        case next_frame_list:
            squeeze(next_frame_);
            break;
        case end_of_frame_list:
            squeeze(end_of_frame_);
            break;
        case fixed_list:
            squeeze(fixed_);
            break;
        case async_list:
            squeeze(async_);
            break;
        case parked_kinds:
            break;
    }
}

void Scheduler::invoke(Behaviour& target, const OpInfo& op, double delay) {
    const std::uint64_t seq = seq_++;
    const std::uint32_t ticket =
        scaled_.push({time_.time + sane_delay(delay), seq, time_.frame, {}, {}, target.id(), &op});
    target.pending_calls_.push_back({seq, &op, ticket});
    ++delayed_;
}

void Scheduler::cancel_calls(Behaviour& target, const std::string_view* operation) {
    std::erase_if(target.pending_calls_, [&](const Behaviour::PendingCall& p) {
        if (operation && p.op->name != *operation) return false;
        scaled_.erase(p.ticket, p.seq);
        --delayed_;
        return true;
    });
}

void Scheduler::call_delayed(const TimedQueue::Entry& e) {
    auto* b = static_cast<Behaviour*>(world_.find_component(e.behaviour));
    if (!b) return;  // destroyed: its delayed calls ended with it
    auto& pending = b->pending_calls_;
    auto it =
        std::find_if(pending.begin(), pending.end(), [&](const auto& p) { return p.seq == e.seq; });
    if (it == pending.end()) return;  // cancelled
    pending.erase(it);
    world_.guarded(b, e.op->name.c_str(), [&] { e.op->call(*b, Value{}); });
}

// Runs what is due, in (due, sequence) order. Entries scheduled in this very frame are never
// due yet: that is what makes a wait of 0 resume in the next frame. Such an entry has the
// largest possible due time (now), so it stops the loop without hiding anything due.
void Scheduler::run_timed(TimedQueue& queue, double now) {
    while (!queue.empty()) {
        const TimedQueue::Entry& top = queue.top();
        if (top.due > now || top.frame >= time_.frame) break;
        const TimedQueue::Entry e = queue.pop();
        if (e.op) {
            --delayed_;
            call_delayed(e);
        } else if (take_wait(e.routine)) {
            resume(e.routine, e.handle);
        }
    }
}

void Scheduler::run_parked(std::vector<Parked>& list, bool same_frame_ok) {
    scratch_.clear();
    scratch_.swap(list);  // waits made while these run go to the fresh list
    for (const Parked& p : scratch_) {
        if (!alive(p.routine)) continue;  // stopped meanwhile
        if (!same_frame_ok && p.frame >= time_.frame) {
            list.push_back(p);
            continue;
        }
        if (take_wait(p.routine)) resume(p.routine, p.handle);
    }
    scratch_.clear();
}

void Scheduler::run_due() {
    // Due times and clocks are sums whose last bits are rounding: what is due within the
    // slack is due now, or a wait meant to end on this frame would slip to the next.
    run_timed(scaled_, time_.time + TimeState::due_slack);
    run_timed(real_, time_.real_time + TimeState::due_slack);
    run_parked(next_frame_, false);
    if (!async_.empty()) {
        async_scratch_.clear();
        async_scratch_.swap(async_);
        for (auto& w : async_scratch_) {
            if (!alive(w.routine)) continue;
            if (w.op->done) {
                if (take_wait(w.routine)) resume(w.routine, w.handle);
            } else {
                async_.push_back(std::move(w));
            }
        }
        async_scratch_.clear();
    }
}

void Scheduler::run_fixed_step() {
    run_parked(fixed_, true);
}

void Scheduler::run_end_of_frame() {
    run_parked(end_of_frame_, true);
}

std::size_t Scheduler::size() const {
    return scaled_.size() + real_.size() + next_frame_.size() + end_of_frame_.size() +
           fixed_.size() + async_.size();
}

}  // namespace pt::engine
