// The engine's tweens: one pool of small records, stepped once a frame (step 7) in the order
// they were made. A record holds what it moves (by handle), its start and end values, its
// timing and its callback inline, so stepping allocates nothing. Sequences keep their members
// as records of the same pool, linked in the order they were placed.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/time_state.h"
#include "platform/handle.h"
#include "platform/tween.h"

namespace pt::engine {

class World;

class TweenSystem {
  public:
    TweenSystem(World& world, TimeState& time);
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    enum class Kind : std::uint8_t {
        position,
        local_position,
        rotation,
        local_rotation,
        scale,
        anchored,
        anchored_3d,
        fill,
        alpha,
        call,  // a delayed call, or a callback inside a sequence
        sequence,
    };

    // A new record. `target` is what kill finds it by (an object for transform and rectangle
    // tweens, the component otherwise), `component` the rectangle, image or group it sets.
    tween::Tween make(Kind kind, Id target, Id component, float seconds);
    void set_to(tween::Tween t, Vec3 to, RotateMode mode = RotateMode::shortest_way);

    // Frame step 7.
    void step();

    void set_ease(tween::Tween t, Ease ease);
    void set_loops(tween::Tween t, int loops, LoopType type);
    void set_delay(tween::Tween t, float seconds);
    void set_real_time(tween::Tween t, bool real);
    void set_callback(tween::Tween t, tween::Callback callback);
    void link(tween::Tween t, Id owner);
    bool active(tween::Tween t) const;
    void kill(tween::Tween t, bool complete);
    // Kills what moves a target: an object (`object`) or a component.
    int kill_target(Id target, bool object, bool complete);

    // After everything so far; with the last appended member; at the end, leaving what join
    // joins as it was (a callback).
    enum class Place { append, join, at_end };
    void place(tween::Tween sequence, tween::Tween member, Place where);
    void add_interval(tween::Tween sequence, float seconds);

    // Waiting or playing tweens and sequences (not counting the members of sequences).
    int active_count() const;
    // Records in the pool, used or free: what a long run has grown it to.
    std::size_t pool_size() const { return pool_.size(); }

  private:
    static constexpr std::uint32_t none = 0xffffffffu;

    struct Record {
        std::uint32_t generation = 1;
        bool used = false;
        bool done = false;     // ended: removed after the step
        bool started = false;  // start values taken
        bool real_time = false;
        bool member = false;  // belongs to a sequence
        Kind kind = Kind::call;
        Ease ease = tween::default_ease;
        LoopType loop_type = tween::default_loop_type;
        RotateMode mode = RotateMode::shortest_way;
        int loops = 1;
        std::int64_t born_frame = 0;
        double duration = 0;
        double delay = 0;
        Clock elapsed;  // in its own time, since it was made
        Id target, component, owner;
        Vec3 from{0}, to{0};
        Quat q_from{1, 0, 0, 0}, q_to{1, 0, 0, 0};
        tween::Callback on_complete;
        // Sequences: members in placement order, and where the play is.
        std::uint32_t first = none, last = none, next = none;
        double start_at = 0;         // a member's place on its sequence's time line
        double length = 0;           // a sequence's time line
        double join_at = 0;          // where the last appended member starts
        std::int64_t loop_done = 0;  // loops of the time line finished
        double head = 0;             // where the time line was applied last
        bool at_loop_start = true;
    };

    Record* find(tween::Tween t);
    const Record* find(tween::Tween t) const;
    std::uint32_t allocate();
    void release(std::uint32_t index);
    void compact();

    bool targets_live(const Record& r) const;
    bool sequence_live(const Record& s) const;
    void advance(std::uint32_t index, double seconds);
    void advance_sequence(std::uint32_t index, double t);
    void finish(std::uint32_t index);
    // Marks a record ended (a sequence with its members); it is released after the step.
    void end(std::uint32_t index);

    int plays(const Record& r) const;
    double span(const Record& r) const;
    void capture(Record& r);
    // Sets the property at time t of the record's plays; true once all of them are over.
    bool apply_at(Record& r, double t);
    void apply(Record& r, std::int64_t loop, float fraction);
    void apply_value(Record& r, float s, std::int64_t loop);
    // Moves a sequence's members to `head`, firing the callbacks passed on the way forwards;
    // false when a callback ended the sequence.
    bool seek(std::uint32_t sequence, double head, bool fire);
    // Runs a record's callback under the scene-fault guard; false when it ended `watch`.
    bool fire(std::uint32_t index, std::uint32_t watch);

    World& world_;
    TimeState& time_;
    std::vector<Record> pool_;
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> order_;  // top-level records, in order of creation
};

}  // namespace pt::engine
