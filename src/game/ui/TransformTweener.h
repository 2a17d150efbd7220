// Plays one tween on its object's transform each time the object is shown: local scale, local
// position or local rotation, from `startVector` to `endVector` over `duration`, in real time,
// after a start delay of `delay` real seconds, then calls `OnCompleted`.
//
// Every start first kills whatever tween is running on the transform (without completing it),
// so showing the object again mid-animation snaps it back to `startVector` and starts over.
// A scale tween uses the tween package's default ease ("out_quad"), position and rotation use
// `ease`; looping uses the default loop kind (restart). A tween that loops for ever never
// completes, so it never calls `OnCompleted`. With the default duration of 0 the object jumps
// to `endVector` once its delay is over, and `OnCompleted` follows at once.
//
// Enabling a disabled tweener starts it too: a level entry of the level selection carries one,
// disabled, as the highlight of the level to play next.
#pragma once

#include "platform/event_hook.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/tween.h"

class TransformTweener : public pt::Behaviour {
  public:
    enum class TweenType { Scale, Position, Rotation };

    TweenType tweenType = TweenType::Scale;
    bool isLoop = false;
    // Real seconds the tween waits before it plays.
    float delay = 0;
    float duration = 0;
    // Local scale, local position, or local Euler degrees.
    pt::Vec3 startVector{0, 0, 0};
    pt::Vec3 endVector{0, 0, 0};
    pt::RotateMode rotateMode = pt::RotateMode::shortest_way;
    pt::Ease ease = pt::Ease::linear;
    pt::EventHook OnCompleted;

    void on_enable() override;

    static void reflect(pt::TypeBuilder<TransformTweener>& t);

  private:
    pt::tween::Tween Play();
};

PT_ENUM_NAMES(TransformTweener::TweenType, "Scale", "Position", "Rotation")
