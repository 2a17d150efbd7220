#include "game/ui/NotEnough.h"

namespace {
constexpr double ShownSeconds = 4.0;
}

void NotEnough::reflect(pt::TypeBuilder<NotEnough>&) {}

void NotEnough::on_enable() {
    // Re-enabled while still shown: the wait starts afresh rather than running twice.
    stop_routine(hiding_);
    hiding_ = start_routine(Hide());
}

pt::Routine NotEnough::Hide() {
    co_await pt::wait_seconds(ShownSeconds);
    game_object().set_active(false);
}
