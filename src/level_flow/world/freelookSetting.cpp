/*
 * Schedules a switch-on of the rig's re-centring each time the object is enabled.
 */
#include "level_flow/world/freelookSetting.h"

#include "platform/fault.h"

namespace {

constexpr double kSettleDelay = 1.0;  // seconds of game time

}  // namespace

void freelookSetting::on_enable() {
    invoke("UpdateCameraPosition", kSettleDelay);
}

// Called by its registered name; the rig is looked up only now, so a missing one faults after the
// delay.
void freelookSetting::UpdateCameraPosition() {
    auto* rig = get_component<pt::FreeLookRig>();
    if (!rig) pt::scene_fault("freelookSetting needs a FreeLookRig on its own object");
    rig->recentering = true;
}

void freelookSetting::reflect(pt::TypeBuilder<freelookSetting>& t) {
    t.op("UpdateCameraPosition", &freelookSetting::UpdateCameraPosition);
}
