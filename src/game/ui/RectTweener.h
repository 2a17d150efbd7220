// Plays one tween on an interface rectangle each time its object is shown: its scale, its
// anchored position or its rotation, from `startVector` to `endVector` over `duration`, after
// `delay`. Delay and tween both run in real time, so a panel shown over a paused game still
// animates at full speed.
//
// Every start first kills whatever tween is running on the rectangle (without completing it),
// so showing the panel again mid-animation snaps it back to `startVector` and starts over;
// a start still waiting out its delay is dropped for the new one. With `isSound`, a position or
// rotation tween that completes plays the object's own AudioSource; a tween that loops for ever
// never completes, so it never plays it.
#pragma once

#include "platform/math.h"
#include "platform/object.h"
#include "platform/tween.h"
#include "platform/ui.h"

class RectTweener : public pt::Behaviour {
  public:
    enum class TweenType { Scale, Position, Rotation };

    TweenType tweenType = TweenType::Scale;
    // Loop for ever, continuing as loopType says.
    bool isLoop = false;
    bool isSound = false;
    // Real seconds before the tween starts.
    float delay = 0;
    float duration = 1;
    // Scale factors, anchored position (x, y and the object's local z), or Euler degrees.
    pt::Vec3 startVector{0, 0, 0};
    pt::Vec3 endVector{0, 0, 0};
    pt::LoopType loopType = pt::LoopType::restart;
    pt::RotateMode rotateMode = pt::RotateMode::shortest_way;
    pt::Ease ease = pt::Ease::linear;
    // The object's own rectangle, taken on activation.
    pt::Ref<pt::RectTransform> rect;

    void on_enable() override;

    static void reflect(pt::TypeBuilder<RectTweener>& t);

  private:
    void StartTween();
    pt::tween::Tween Play(pt::RectTransform& target);
    void PlaySound();

    // The delayed start, while it waits.
    pt::tween::Tween pendingStart_;
};

PT_ENUM_NAMES(RectTweener::TweenType, "Scale", "Position", "Rotation")
