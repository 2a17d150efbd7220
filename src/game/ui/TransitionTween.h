// One camera stop of the selection screens (the character store, the dog selection): the
// object whose world position and rotation the camera rig moves to, and how long the move
// takes.
#pragma once

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/reflect.h"

struct TransitionTween {
    pt::Ref<pt::GameObject> endingTransform;
    // Seconds of game time.
    float tweenDuration = 3;

    static void reflect(pt::RecordBuilder<TransitionTween>& r) {
        r.field("endingTransform", &TransitionTween::endingTransform)
            .field("tweenDuration", &TransitionTween::tweenDuration);
    }
};

// Moves `rig` to the stop's world position and turns it the shortest way to the stop's world
// Euler angles, both over the stop's duration, as one sequence. A new move does not stop a
// running one: the later one wins where both move the rig.
void MoveCameraTo(pt::GameObject& rig, const TransitionTween& stop);
