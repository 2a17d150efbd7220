#include "level_flow/world/ParrotFly.h"

namespace {

constexpr int kStages = 6;

}  // namespace

void ParrotFly::on_enable() {
    for (auto& stage : parrots) stage->set_active(false);
    delay = adder;
    parrots[0]->set_active(true);
    start_routine(Fly());
}

pt::Routine ParrotFly::Fly() {
    co_await pt::wait_seconds(delay);
    // Each next stage is shown before the last one is hidden: the same within a frame, but a
    // flight with too few stages stops on the last it has instead of leaving no parrot.
    for (int k = 0; k < kStages - 2; ++k) {
        parrots[k + 1]->set_active(true);
        parrots[k]->set_active(false);
        co_await pt::wait_seconds(delay);
    }
    parrots[kStages - 1]->set_active(true);
    parrots[kStages - 2]->set_active(false);
}

void ParrotFly::reflect(pt::TypeBuilder<ParrotFly>& t) {
    t.field("parrots", &ParrotFly::parrots).field("adder", &ParrotFly::adder);
}
