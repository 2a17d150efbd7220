/*
 * Has the light probes rebuilt each time its object is enabled.
 */
#include "level_flow/world/lightcontroller.h"

#include "platform/light_probes.h"

void lightcontroller::on_enable() {
    pt::render::rebuild_light_probes();
}
