// The engine's clock. Every clock and length is kept in double precision, and the clocks are
// summed with the rounding of each addition carried into the next, so that N frames of 1/60 s
// read N/60 s however long the game runs: a wait of 0.4 s then ends after exactly 24 of them.
#pragma once

#include <cstdint>

namespace pt::engine {

// A length in seconds as the engine keeps it. One that a float holds exactly was most likely
// a float on its way here (an editor field of seconds), and counts as the decimal it was
// written as (pt::as_written: 0.4f is 0.4 s, not 0.400000006 s); any other double is taken
// as it is.
double seconds_as_meant(double seconds);

// Adds to a clock, keeping the part of the addition that rounding lost for the next one.
struct Clock {
    double now = 0;
    double lost = 0;
    void add(double seconds) {
        const double y = seconds - lost;
        const double sum = now + y;
        lost = (sum - now) - y;
        now = sum;
    }
};

struct TimeState {
    double unscaled_dt = 1.0 / 60.0;
    double dt = 1.0 / 60.0;
    double scale = 1.0;
    double time = 0;       // scaled seconds since start
    double real_time = 0;  // real seconds since start
    std::int64_t frame = 0;
    double fixed_dt = 0.02;
    double fixed_accumulator = 0;
    bool in_fixed_step = false;
    static constexpr double max_dt = 1.0 / 3.0;
    // Scaled time owed to fixed steps that a frame may carry to the next ones. A frame runs at
    // most max_dt's worth of steps (rounded up to whole steps) and carries the rest; only what
    // goes beyond this backlog is dropped, so a huge time scale slows physics down instead of
    // stalling the frame, while time scale 1 never loses a step.
    static constexpr double max_fixed_backlog = 1.0;
    // How near a clock must come to a due time for it to count as reached. A due time and the
    // clock are each sums whose last bits are rounding: a wait meant to end on a frame must not
    // slip to the next one for a billionth of a second, far below any frame's length.
    static constexpr double due_slack = 1e-9;

    // Step 1 of a frame.
    void advance(double real_seconds) {
        unscaled_dt = real_seconds;
        const double capped = unscaled_dt < max_dt ? unscaled_dt : max_dt;
        dt = capped * scale;
        scaled_clock_.add(dt);
        real_clock_.add(unscaled_dt);
        time = scaled_clock_.now;
        real_time = real_clock_.now;
        ++frame;
    }
    // Whether the fixed-step accumulator holds a whole step.
    bool holds_fixed_step() const {
        return fixed_dt > 0 && fixed_accumulator >= fixed_dt - due_slack;
    }

  private:
    Clock scaled_clock_;
    Clock real_clock_;
};

}  // namespace pt::engine
