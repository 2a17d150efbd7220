/*
 * Turns its object by speed times the frame's time, keeping the rate independent of frame rate.
 */
#include "level_flow/world/Rotator.h"

#include "platform/time.h"

void Rotator::update() {
    transform().rotate(pt::Vec3(0, speed * pt::time::delta(), 0));
}

void Rotator::reflect(pt::TypeBuilder<Rotator>& t) {
    t.field("speed", &Rotator::speed);
}
