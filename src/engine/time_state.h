// The engine's clock.
#pragma once

#include <cstdint>

namespace pt::engine {

struct TimeState {
    float unscaled_dt = 1.0f / 60.0f;
    float dt = 1.0f / 60.0f;
    float scale = 1.0f;
    double time = 0;       // scaled seconds since start
    double real_time = 0;  // real seconds since start
    std::int64_t frame = 0;
    float fixed_dt = 0.02f;
    double fixed_accumulator = 0;
    bool in_fixed_step = false;
    static constexpr float max_dt = 1.0f / 3.0f;
    // Scaled time owed to fixed steps that a frame may carry to the next ones. A frame runs at
    // most max_dt's worth of steps (rounded up to whole steps) and carries the rest; only what
    // goes beyond this backlog is dropped, so a huge time scale slows physics down instead of
    // stalling the frame, while time scale 1 never loses a step.
    static constexpr double max_fixed_backlog = 1.0;

    // Step 1 of a frame.
    void advance(double real_seconds) {
        unscaled_dt = static_cast<float>(real_seconds);
        float capped = unscaled_dt < max_dt ? unscaled_dt : max_dt;
        dt = capped * scale;
        time += dt;
        real_time += unscaled_dt;
        ++frame;
    }
};

}  // namespace pt::engine
