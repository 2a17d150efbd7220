// The platform's tween calls, on the running engine's tween system.
#include "platform/tween.h"

#include "engine/engine.h"
#include "engine/tween_system.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace pt::tween {
namespace {

using Kind = engine::TweenSystem::Kind;

// For making tweens: without an engine there is nothing to animate, and the caller is told.
engine::TweenSystem* system_to_make() {
    // Null makes the callers hand back an empty handle; calls chained on it then change nothing.
    if (!engine::Engine::has_current()) {
        log::error("tween: no engine is running; nothing is animated");
        return nullptr;
    }
    return &engine::Engine::current().tweens();
}

// For handles: one outliving its engine simply reads as ended.
engine::TweenSystem* system() {
    // Logs nothing, unlike system_to_make: a null makes setters do nothing, active false and
    // counts 0.
    return engine::Engine::has_current() ? &engine::Engine::current().tweens() : nullptr;
}

Tween make(Kind kind, Id target, Id component, float seconds, Vec3 to,
           RotateMode mode = RotateMode::shortest_way) {
    engine::TweenSystem* s = system_to_make();
    if (!s) return {};
    // The start value is not read here; the system captures it when the tween first applies, after
    // its delay.
    Tween t = s->make(kind, target, component, seconds);
    s->set_to(t, to, mode);
    return t;
}

}  // namespace

Tween& Tween::set_ease(Ease ease) {
    if (auto* s = system()) s->set_ease(*this, ease);
    return *this;
}

Tween& Tween::set_loops(int loops, LoopType type) {
    if (auto* s = system()) s->set_loops(*this, loops, type);
    return *this;
}

Tween& Tween::set_delay(float seconds) {
    if (auto* s = system()) s->set_delay(*this, seconds);
    return *this;
}

Tween& Tween::set_real_time(bool real) {
    if (auto* s = system()) s->set_real_time(*this, real);
    return *this;
}

Tween& Tween::on_complete(Callback callback) {
    if (auto* s = system()) s->set_callback(*this, callback);
    return *this;
}

// The tween ends, without its callback, once this owner is gone.
Tween& Tween::link(const Component& owner) {
    if (auto* s = system()) s->link(*this, owner.id());
    return *this;
}

bool Tween::active() const {
    auto* s = system();
    return s && s->active(*this);
}

// Outside a sequence, complete jumps to the end value and runs the callback; without it the target
// stays where it is now.
void Tween::kill(bool complete) {
    if (auto* s = system()) s->kill(*this, complete);
}

Sequence& Sequence::append(Tween tween) {
    if (auto* s = system()) s->place(*this, tween, engine::TweenSystem::Place::append);
    return *this;
}

// Starts together with the last appended tween: after appending 2 s and 1 s, a joined 3 s tween
// starts at 2 and the sequence lasts 5 s.
Sequence& Sequence::join(Tween tween) {
    if (auto* s = system()) s->place(*this, tween, engine::TweenSystem::Place::join);
    return *this;
}

Sequence& Sequence::interval(float seconds) {
    if (auto* s = system()) s->add_interval(*this, seconds);
    return *this;
}

Sequence& Sequence::callback(Callback callback) {
    if (auto* s = system()) {
        // A tween of no length carries the callback. Placing it at_end leaves the start for join
        // alone, so a join after it still lines up with the last appended tween.
        Tween call = s->make(Kind::call, {}, {}, 0);
        s->set_callback(call, callback);
        s->place(*this, call, engine::TweenSystem::Place::at_end);
    }
    return *this;
}

Tween position(Transform& target, Vec3 to, float seconds) {
    return make(Kind::position, target.game_object().id(), {}, seconds, to);
}

Tween local_position(Transform& target, Vec3 to, float seconds) {
    return make(Kind::local_position, target.game_object().id(), {}, seconds, to);
}

Tween rotation(Transform& target, Vec3 to_degrees, float seconds, RotateMode mode) {
    return make(Kind::rotation, target.game_object().id(), {}, seconds, to_degrees, mode);
}

Tween local_rotation(Transform& target, Vec3 to_degrees, float seconds, RotateMode mode) {
    return make(Kind::local_rotation, target.game_object().id(), {}, seconds, to_degrees, mode);
}

Tween scale(Transform& target, Vec3 to, float seconds) {
    return make(Kind::scale, target.game_object().id(), {}, seconds, to);
}

Tween anchored_position(RectTransform& target, Vec2 to, float seconds) {
    // The object's id lets kill(Transform) find it; the component's id leads to the
    // anchored_position field.
    return make(Kind::anchored, target.game_object().id(), target.id(), seconds, Vec3(to, 0));
}

Tween anchored_position_3d(RectTransform& target, Vec3 to, float seconds) {
    return make(Kind::anchored_3d, target.game_object().id(), target.id(), seconds, to);
}

Tween fill_amount(Image& target, float to, float seconds) {
    // Target and component are the same id here, so it ends with kill(Component) and not with the
    // object's transform tweens. The single number travels in x.
    return make(Kind::fill, target.id(), target.id(), seconds, Vec3(to, 0, 0));
}

Tween alpha(CanvasGroup& target, float to, float seconds) {
    return make(Kind::alpha, target.id(), target.id(), seconds, Vec3(to, 0, 0));
}

Tween delayed_call(float seconds, Callback callback, bool real_time) {
    engine::TweenSystem* s = system_to_make();
    if (!s) return {};
    // The wait is the tween's duration. With no target given, the system files the call under the
    // behaviour that made it, if there is one.
    Tween t = s->make(Kind::call, {}, {}, seconds);
    s->set_callback(t, callback);
    s->set_real_time(t, real_time);
    return t;
}

Sequence sequence() {
    engine::TweenSystem* s = system_to_make();
    // Has no target of its own: it is killed by target through its members.
    return s ? Sequence(s->make(Kind::sequence, {}, {}, 0)) : Sequence();
}

int kill(const Transform& target, bool complete) {
    auto* s = system();
    // true asks for tweens that move the object. A sequence with one such member ends as a whole
    // and counts once.
    return s ? s->kill_target(target.game_object().id(), true, complete) : 0;
}

int kill(const Component& target, bool complete) {
    auto* s = system();
    if (!s) return 0;
    // A rectangle is its object's transform: both kinds of tween on it are one target.
    if (dynamic_cast<const RectTransform*>(&target))
        return s->kill_target(target.game_object().id(), true, complete);
    return s->kill_target(target.id(), false, complete);
}

int active_count() {
    auto* s = system();
    return s ? s->active_count() : 0;
}

}  // namespace pt::tween
