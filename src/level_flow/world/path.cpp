#include "level_flow/world/path.h"

namespace {

// Long enough for the burst to be seen on the marker before it goes.
constexpr double kVanishDelay = 0.2;

}  // namespace

void path::on_trigger_enter(pt::Collider& other) {
    if (!other.game_object().compare_tag("Player")) return;
    if (pt::GameObject* effect = blast.get())
        pt::instantiate(*effect, transform().position(), pt::Quat(1, 0, 0, 0));
    pt::destroy(game_object(), kVanishDelay);
}

void path::reflect(pt::TypeBuilder<path>& t) {
    t.field("blast", &path::blast);
}
