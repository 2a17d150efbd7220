// One moment's list of behaviours (first frame, every frame, after frame, fixed step): only those
// that may get the moment now, in creation order, so a pass reads the list and nothing else.
//
// A pass calls them in order, and the list may change under it. A behaviour that can no longer
// run leaves a hole that the pass skips. One that can run again gets its call in this pass if
// its turn has not come yet (and it was made before the pass began), else from the next pass
// on. Holes and newcomers are folded in when the next pass begins; nothing a call does moves
// what the pass is reading.
#pragma once

#include <cstdint>
#include <exception>
#include <limits>
#include <vector>

#include "platform/object.h"

// GCC guesses that a behaviour's moment is the base class's empty one (the only one it sees
// here) and tests for it before every call; the guess is always wrong and the test costs as
// much as the call. The plain virtual call is as fast as a raw loop.
#if defined(__GNUC__) && !defined(__clang__)
#define PT_NO_SPECULATIVE_DEVIRTUALIZATION [[gnu::optimize("no-devirtualize-speculatively")]]
#else
#define PT_NO_SPECULATIVE_DEVIRTUALIZATION
#endif

namespace pt::engine {

class World;

class MomentList {
  public:
    // Whether a behaviour belongs in the list now (it is asked again before a late call and
    // before a newcomer is folded in).
    using Wants = bool (*)(const Behaviour&);
    MomentList(World& world, Wants wants) : world_(world), wants_(wants) {}

    // The behaviour became able to get the moment, or can no longer get it (or is going away).
    // Each is cheap; neither moves what a pass is reading.
    void add(Behaviour& b);
    void remove(Behaviour& b);

    // Calls `call` for each behaviour in the list, in creation order, with the fault guard
    // around each call. Behaviours made at or after `bound` wait for the next pass.
    template <class Call>
    void run(const char* moment, std::uint64_t bound, Call&& call);

    // The behaviour whose call the pass in progress is making.
    Behaviour* calling() const { return at_; }
    // Behaviours listed now, holes aside (newcomers not yet folded in are not counted).
    std::size_t listed() const { return items_.size() - holes_; }

  private:
    struct Pending {
        std::uint64_t serial;
        Id id;
    };

    void prepare();
    void compact();
    Behaviour* resolve(const Pending& p) const;
    std::size_t position(std::uint64_t serial) const;
    void add_late(Behaviour& b, std::size_t at);
    void fault(Behaviour* b, const char* moment, const std::exception& e) const;

    World& world_;
    Wants wants_;
    std::vector<Behaviour*> items_;       // in creation order; nullptr is a hole
    std::vector<std::uint64_t> serials_;  // each item's serial, holes included
    std::size_t holes_ = 0;
    std::vector<Pending> incoming_;  // added outside the list, folded in by the next pass
    std::vector<Pending> late_;      // during a pass: due later in it, largest serial first
    std::vector<Pending> fresh_;     // scratch for folding in
    std::vector<Behaviour*> merged_items_;
    std::vector<std::uint64_t> merged_serials_;
    // The pass in progress.
    bool running_ = false;
    std::uint64_t bound_ = 0;
    std::size_t stop_ = 0;     // the fast loop runs up to here before looking at late_
    Behaviour* at_ = nullptr;  // whose call is in progress
};

template <class Call>
PT_NO_SPECULATIVE_DEVIRTUALIZATION void MomentList::run(const char* moment, std::uint64_t bound,
                                                        Call&& call) {
    if (running_) return;  // a pass never runs inside itself
    prepare();
    running_ = true;
    bound_ = bound;
    struct Done {  // the list is usable again even if an error that is no scene fault passes
        MomentList& l;
        ~Done() {
            l.running_ = false;
            l.at_ = nullptr;
            l.incoming_.insert(l.incoming_.end(), l.late_.begin(), l.late_.end());
            l.late_.clear();
        }
    } done{*this};
    const std::size_t n = items_.size();
    // The list does not grow or move during the pass: additions go to late_ and incoming_.
    Behaviour* const* items = items_.data();
    stop_ = n;
    std::size_t i = 0;
    for (;;) {
        // The common path: one try around many calls, so the guard costs nothing per call.
        try {
            for (; i < stop_; ++i) {
                if (Behaviour* b = items[i]) {
                    at_ = b;
                    call(*b);
                }
            }
        } catch (const std::exception& e) {
            fault(at_, moment, e);
            ++i;
            continue;
        }
        // Behaviours that became able to run during the pass, due before items[i].
        const std::uint64_t next = i < n ? serials_[i] : std::numeric_limits<std::uint64_t>::max();
        while (!late_.empty() && late_.back().serial < next) {
            const Pending p = late_.back();
            late_.pop_back();
            Behaviour* b = resolve(p);
            if (!b) continue;
            incoming_.push_back(p);  // listed from the next pass on
            at_ = b;
            try {
                call(*b);
            } catch (const std::exception& e) {
                fault(b, moment, e);
            }
        }
        if (i >= n && late_.empty()) break;
        stop_ = late_.empty() ? n : position(late_.back().serial);
    }
}

}  // namespace pt::engine
