/*
 * Puts the transform at its start pose and builds the matching tween in one switch, then adds
 * clock, delay, completion and looping in the enable hook, so those settings reach all three kinds
 * alike.
 */
#include "game/ui/TransformTweener.h"

void TransformTweener::reflect(pt::TypeBuilder<TransformTweener>& t) {
    using Self = TransformTweener;
    t.field("tweenType", &Self::tweenType)
        .field("isLoop", &Self::isLoop)
        .field("delay", &Self::delay)
        .field("duration", &Self::duration)
        .field("startVector", &Self::startVector)
        .field("endVector", &Self::endVector)
        .field("rotateMode", &Self::rotateMode)
        .field("ease", &Self::ease)
        .field("OnCompleted", &Self::OnCompleted);
}

void TransformTweener::on_enable() {
    pt::tween::kill(transform());
    // Play writes the start value at once, before the delay is set, so the object already stands
    // at `startVector` while it waits.
    pt::tween::Tween tween = Play();
    tween.set_real_time().set_delay(delay).on_complete([this] { OnCompleted.invoke(); });
    if (isLoop) tween.set_loops(-1);
}

pt::tween::Tween TransformTweener::Play() {
    pt::Transform& t = transform();
    switch (tweenType) {
        case TweenType::Scale:
            t.set_local_scale(startVector);
            return pt::tween::scale(t, endVector, duration);
        case TweenType::Position:
            t.set_local_position(startVector);
            return pt::tween::local_position(t, endVector, duration).set_ease(ease);
        case TweenType::Rotation:
            t.set_local_euler_angles(startVector);
            return pt::tween::local_rotation(t, endVector, duration, rotateMode).set_ease(ease);
    }
    // Reached only when tweenType holds none of the three values; the transform is then left
    // untouched.
    return {};
}
