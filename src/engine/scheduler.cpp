#include "engine/scheduler.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "platform/log.h"

namespace pt::engine {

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
    // Copy: finishing a routine edits the owner's list.
    std::vector<RoutineId> ids = owner.routines_;
    for (RoutineId id : ids) stop(id);
}

// Destroys a routine's frame and frees its slot; waits still queued for it read as stale.
void Scheduler::finish(std::uint32_t index) {
    RoutineSlot& slot = routines_[index];
    if (!slot.root) return;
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
    if (seconds < 0) seconds = 0;
    switch (kind) {
        case detail::WaitKind::scaled:
            scaled_.push(Timed{time_.time + seconds, seq_++, time_.frame, id, h, {}, nullptr});
            break;
        case detail::WaitKind::real:
            real_.push(Timed{time_.real_time + seconds, seq_++, time_.frame, id, h, {}, nullptr});
            break;
        case detail::WaitKind::next_frame:
            next_frame_.push_back({time_.frame, id, h});
            break;
        case detail::WaitKind::end_of_frame:
            end_of_frame_.push_back({time_.frame, id, h});
            break;
        case detail::WaitKind::fixed_step:
            fixed_.push_back({time_.frame, id, h});
            break;
    }
}

void Scheduler::wait_async(std::shared_ptr<detail::AsyncState> op, RoutineId id,
                           std::coroutine_handle<> h) {
    async_.push_back({std::move(op), id, h});
}

void Scheduler::invoke(Behaviour& target, const OpInfo& op, double delay) {
    if (delay < 0) delay = 0;
    std::uint64_t seq = seq_++;
    target.pending_calls_.push_back({seq, &op});
    ++delayed_;
    scaled_.push(Timed{time_.time + delay, seq, time_.frame, {}, {}, target.id(), &op});
}

void Scheduler::call_delayed(const Timed& e) {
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
        const Timed& top = queue.top();
        if (top.due > now || top.frame >= time_.frame) break;
        Timed e = top;
        queue.pop();
        if (e.op) {
            --delayed_;
            call_delayed(e);
        } else {
            resume(e.routine, e.handle);
        }
    }
}

void Scheduler::run_parked(std::vector<Parked>& list, std::vector<Parked>& scratch,
                           bool same_frame_ok) {
    scratch.clear();
    scratch.swap(list);  // waits made while these run go to the fresh list
    for (const Parked& p : scratch) {
        if (!same_frame_ok && p.frame >= time_.frame) {
            list.push_back(p);
            continue;
        }
        resume(p.routine, p.handle);
    }
    scratch.clear();
}

void Scheduler::run_due() {
    run_timed(scaled_, time_.time);
    run_timed(real_, time_.real_time);
    run_parked(next_frame_, scratch_, false);
    if (!async_.empty()) {
        async_scratch_.clear();
        async_scratch_.swap(async_);
        for (auto& w : async_scratch_) {
            if (w.op->done) {
                resume(w.routine, w.handle);
            } else {
                async_.push_back(std::move(w));
            }
        }
        async_scratch_.clear();
    }
}

void Scheduler::run_fixed_step() {
    run_parked(fixed_, scratch_, true);
}

void Scheduler::run_end_of_frame() {
    run_parked(end_of_frame_, scratch_, true);
}

}  // namespace pt::engine
