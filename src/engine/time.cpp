#include "platform/time.h"

#include <cmath>
#include <sstream>

#include "engine/engine.h"
#include "platform/log.h"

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
    return t().in_fixed_step ? t().fixed_dt : t().dt;
}
float unscaled_delta() {
    return t().unscaled_dt;
}
float scale() {
    return t().scale;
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
    t().scale = s;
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
    return t().fixed_dt;
}
void set_fixed_delta(float seconds) {
    t().fixed_dt = seconds > 0.0001f ? seconds : 0.0001f;
}

}  // namespace pt::time
