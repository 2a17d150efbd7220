#include "platform/time.h"

#include <cfloat>
#include <cmath>
#include <sstream>

#include "engine/engine.h"
#include "platform/log.h"
#include "platform/math.h"

namespace pt::engine {

double seconds_as_meant(double seconds) {
    // Whole numbers, and what no float can hold, need no second look.
    if (!(std::fabs(seconds) <= FLT_MAX) || seconds == std::floor(seconds)) return seconds;
    const float narrow = static_cast<float>(seconds);
    return static_cast<double>(narrow) == seconds ? pt::as_written(narrow) : seconds;
}

}  // namespace pt::engine

namespace pt::time {
namespace {

// With no engine running, reads see a clock that has not started and writes change nothing
// (with an error line either way).
engine::TimeState& t() {
    static engine::TimeState stopped;  // reset on every use: it carries nothing over
    engine::Engine* e = engine::engine_for("pt::time");
    if (e) return e->time();
    stopped = {};
    return stopped;
}

}  // namespace

float delta() {
    return static_cast<float>(t().in_fixed_step ? t().fixed_dt : t().dt);
}
double precise_delta() {
    return t().in_fixed_step ? t().fixed_dt : t().dt;
}
float unscaled_delta() {
    return static_cast<float>(t().unscaled_dt);
}
float scale() {
    return static_cast<float>(t().scale);
}
void set_scale(float s) {
    // A scale that is not a number, infinite or negative would poison scaled time for good.
    if (!std::isfinite(s) || s < 0) {
        std::ostringstream line;
        line << "Time scale " << s
             << " refused: it must be a finite number of at least 0; it stays " << t().scale;
        log::error(line.str());
        return;
    }
    t().scale = pt::as_written(s);  // a pause at 0.01 slows time by exactly a hundredfold
}
double since_start() {
    return t().time;
}
double real_since_start() {
    return t().real_time;
}
std::int64_t frame_count() {
    return t().frame;
}
float fixed_delta() {
    return static_cast<float>(t().fixed_dt);
}
void set_fixed_delta(float seconds) {
    t().fixed_dt = seconds > 0.0001f ? pt::as_written(seconds) : 0.0001;
}

}  // namespace pt::time
