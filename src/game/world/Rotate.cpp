#include "game/world/Rotate.h"

#include "platform/time.h"

void Rotate::update() {
    if (stopped) return;
    // Real time, not game time: a pause must not freeze it.
    transform().rotate(rot * speed * pt::time::unscaled_delta());
}

void Rotate::reflect(pt::TypeBuilder<Rotate>& t) {
    t.field("rot", &Rotate::rot)
        .field("speed", &Rotate::speed)
        .op("StopRotation", &Rotate::StopRotation);
}
