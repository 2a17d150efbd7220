/*
 * Keeps huds listed from awake to on_destroy, which is how instance() finds one.
 */
#include "platform/marker_hud.h"

#include "engine/instance_list.h"

namespace pt {
namespace {

engine::InstanceList<MarkerHud>& huds() {
    static engine::InstanceList<MarkerHud> list;
    return list;
}

}  // namespace

MarkerHud* MarkerHud::instance() {
    // The latest to awake wins; once it is destroyed the one before it is returned again, and
    // nullptr when none is left.
    return huds().last();
}

void MarkerHud::awake() {
    huds().add(*this);
}

void MarkerHud::on_destroy() {
    huds().remove(*this);
}

void MarkerHud::reflect(TypeBuilder<MarkerHud>& t) {
    t.field("player_camera", &MarkerHud::player_camera)
        .field("player", &MarkerHud::player)
        .field("keep_clear", &MarkerHud::keep_clear);
}

}  // namespace pt
