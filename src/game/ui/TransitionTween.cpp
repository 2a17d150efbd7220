/*
 * Starts a camera move in which the turn is joined to the shift, so both run side by side.
 */
#include "game/ui/TransitionTween.h"

#include "platform/tween.h"

void MoveCameraTo(pt::GameObject& rig, const TransitionTween& stop) {
    const pt::Transform& end = stop.endingTransform->transform();
    pt::tween::sequence()
        .append(pt::tween::position(rig.transform(), end.position(), stop.tweenDuration))
        .join(pt::tween::rotation(rig.transform(), end.euler_angles(), stop.tweenDuration));
}
