// Game time. Scaled time stretches with the time scale (a pause at 0.01 slows it a
// hundredfold); real time does not.
#pragma once

#include <cstdint>

namespace pt::time {

// This frame's scaled duration: min(real duration, 1/3 s) x time scale. Inside a fixed step,
// the fixed step length.
float delta();
// delta() at the clock's own precision, for a sum over many frames (a countdown): 3600 frames
// of 1/60 s take exactly 60 s off it, where the float of delta() would drift by milliseconds.
double precise_delta();
// This frame's real duration.
float unscaled_delta();
float scale();
// A finite scale of at least 0; any other value is refused with an error line and the scale
// stays as it was.
void set_scale(float scale);
// Scaled and real seconds since start.
double since_start();
double real_since_start();
std::int64_t frame_count();
// Length of one fixed step in scaled seconds (0.02 by default).
float fixed_delta();
void set_fixed_delta(float seconds);

}  // namespace pt::time
