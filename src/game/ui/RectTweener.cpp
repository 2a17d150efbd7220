/*
 * Animates a rectangle from a start pose to an end pose when its object is enabled. Enabling
 * queues a delayed call; once due, it sets the start pose and builds the tween for the chosen
 * kind, then applies easing, real time and looping to it. Position and rotation tweens also hook a
 * sound to their completion.
 */
#include "game/ui/RectTweener.h"

#include "platform/audio.h"
#include "platform/fault.h"

void RectTweener::reflect(pt::TypeBuilder<RectTweener>& t) {
    using Self = RectTweener;
    t.field("tweenType", &Self::tweenType)
        .field("isLoop", &Self::isLoop)
        .field("isSound", &Self::isSound)
        .field("delay", &Self::delay)
        .field("duration", &Self::duration)
        .field("startVector", &Self::startVector)
        .field("endVector", &Self::endVector)
        .field("loopType", &Self::loopType)
        .field("rotateMode", &Self::rotateMode)
        .field("ease", &Self::ease)
        .field("rect", &Self::rect);
}

void RectTweener::on_enable() {
    // Looked up on each activation, so a value set through the reflected field is replaced.
    rect = get_component<pt::RectTransform>();
    if (!rect) pt::scene_fault("needs a RectTransform on its own object");
    // Shown again before the last start came due: only the newest start plays.
    pendingStart_.kill();
    pendingStart_ = pt::tween::delayed_call(delay, [this] { StartTween(); });
}

void RectTweener::StartTween() {
    pendingStart_ = {};
    pt::RectTransform& target = *rect;
    pt::tween::kill(target);
    pt::tween::Tween tween = Play(target);
    tween.set_ease(ease).set_real_time();
    if (isLoop) tween.set_loops(-1, loopType);
}

pt::tween::Tween RectTweener::Play(pt::RectTransform& target) {
    pt::Transform& transform = target.transform();
    switch (tweenType) {
        // Scale gets no completion hook, so isSound has no effect on it.
        case TweenType::Scale:
            transform.set_local_scale(startVector);
            return pt::tween::scale(transform, endVector, duration);
        case TweenType::Position: {
            target.anchored_position = {startVector.x, startVector.y};
            // Read after the anchored position is set, so x and y are already the new ones and
            // only z changes; read earlier, the old x and y would be written back.
            const pt::Vec3 local = transform.local_position();
            transform.set_local_position({local.x, local.y, startVector.z});
            return pt::tween::anchored_position_3d(target, endVector, duration).on_complete([this] {
                PlaySound();
            });
        }
        case TweenType::Rotation:
            transform.set_local_euler_angles(startVector);
            return pt::tween::local_rotation(transform, endVector, duration, rotateMode)
                .on_complete([this] { PlaySound(); });
    }
    return {};
}

void RectTweener::PlaySound() {
    if (!isSound) return;
    // Looked up only here, so a missing source is reported at completion, not on activation.
    auto* sound = get_component<pt::AudioSource>();
    if (!sound) pt::scene_fault("isSound is set but its object has no AudioSource");
    sound->play();
}
