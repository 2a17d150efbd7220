/*
 * Animates values of world objects and components over time. Each tween is a record in a pool,
 * reached through a handle of index and generation, and order_ lists the records in the order they
 * were made. step advances each running record by the frame's time, writes the eased value and
 * runs completion callbacks; a sequence does this for its members, chained through first and next,
 * by moving a play head. Ending a tween just marks it done, and compact frees the slot at the end
 * of the step, so indexes and chains hold still while callbacks run.
 */
#include "engine/tween_system.h"

#include <algorithm>
#include <cmath>

#include "engine/time_state.h"
#include "engine/world.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace pt::engine {
namespace {

// Shared by every engine of the process, so that a handle kept from an earlier engine never
// matches a tween of a later one.
std::uint32_t g_generation = 0;

// A generation is given out anew for each allocation, which is what makes a reused slot refuse the
// handles of its earlier tweens.
std::uint32_t fresh_generation() {
    if (++g_generation == 0) ++g_generation;  // 0 is the empty handle
    return g_generation;
}

// A length given as a float lasts the decimal it was written as: a tween of 0.3 s at 60 frames a
// second ends on its 18th frame.
double seconds_or_zero(float s) {
    // Zero, negative, infinite and NaN lengths all become 0, which means no delay, or a play that
    // is over at once.
    return s > 0 && std::isfinite(s) ? pt::as_written(s) : 0.0;
}

constexpr double slack = TimeState::due_slack;

// Whether the record's target id names an object rather than a component. Liveness checks, capture
// and apply_value use this to choose the lookup, so a new kind that moves an object has to be
// added here as well.
bool moves_an_object(TweenSystem::Kind k) {
    using K = TweenSystem::Kind;
    return k == K::position || k == K::local_position || k == K::rotation ||
           k == K::local_rotation || k == K::scale || k == K::anchored || k == K::anchored_3d;
}

// The rotation `delta` taken `times` times.
Quat repeated(Quat delta, float times) {
    delta = glm::normalize(delta);
    // A quaternion and its negative are the same rotation; a w of at least 0 picks the shorter
    // turn, so 270 degrees one way is repeated as 90 the other way.
    if (delta.w < 0) delta = -delta;
    const float angle = glm::angle(delta);
    // A turn this small has no dependable axis. Written as a negation, the test catches a NaN
    // angle too.
    if (!(angle > 1e-6f)) return Quat(1, 0, 0, 0);
    return glm::angleAxis(angle * times, glm::axis(delta));
}

}  // namespace

TweenSystem::TweenSystem(World& world, TimeState& time) : world_(world), time_(time) {}

TweenSystem::Record* TweenSystem::find(tween::Tween t) {
    // Released slots carry generation 0 and reused ones a fresh number, so an outdated handle
    // finds nothing and the setters quietly do nothing.
    if (t.generation() == 0 || t.index() >= pool_.size()) return nullptr;
    Record& r = pool_[t.index()];
    return r.used && r.generation == t.generation() ? &r : nullptr;
}

const TweenSystem::Record* TweenSystem::find(tween::Tween t) const {
    return const_cast<TweenSystem*>(this)->find(t);
}

// May grow the pool, so references to records taken before this call must not be used after it.
std::uint32_t TweenSystem::allocate() {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(pool_.size());
        pool_.emplace_back();
    }
    Record& r = pool_[index];
    r = Record{};
    r.generation = fresh_generation();
    r.used = true;
    r.born_frame = time_.frame;
    return index;
}

// Frees a sequence's members with it, since compact drops members from order_ and nothing else
// would release them. Clearing on_complete lets go of whatever the callback holds.
void TweenSystem::release(std::uint32_t index) {
    std::uint32_t member = pool_[index].first;
    while (member != none) {
        const std::uint32_t next = pool_[member].next;
        release(member);
        member = next;
    }
    Record& r = pool_[index];
    r.used = false;
    r.generation = 0;
    r.on_complete = {};
    free_.push_back(index);
}

// The behaviour running at this moment becomes the owner: the tween ends when it is gone, and its
// callback runs in its name. A call without a target takes the owner as its target.
tween::Tween TweenSystem::make(Kind kind, Id target, Id component, float seconds) {
    const std::uint32_t index = allocate();
    Record& r = pool_[index];
    r.kind = kind;
    r.target = target;
    r.component = component;
    r.duration = seconds_or_zero(seconds);
    if (Behaviour* maker = world_.current()) r.owner = maker->id();
    if (kind == Kind::call && r.target.empty()) r.target = r.owner;
    order_.push_back(index);
    return tween::Tween::from_slot(index, r.generation);
}

void TweenSystem::set_to(tween::Tween t, Vec3 to, RotateMode mode) {
    if (Record* r = find(t)) {
        r->to = to;
        r->mode = mode;
    }
}

void TweenSystem::set_ease(tween::Tween t, Ease ease) {
    if (Record* r = find(t)) r->ease = ease;
}

void TweenSystem::set_loops(tween::Tween t, int loops, LoopType type) {
    if (Record* r = find(t)) {
        // Any negative count means endless. A count of 0 is stored as it is, but plays once.
        r->loops = loops < 0 ? -1 : loops;
        r->loop_type = type;
    }
}

void TweenSystem::set_delay(tween::Tween t, float seconds) {
    if (Record* r = find(t)) r->delay = seconds_or_zero(seconds);
}

void TweenSystem::set_real_time(tween::Tween t, bool real) {
    if (Record* r = find(t)) r->real_time = real;
}

void TweenSystem::set_callback(tween::Tween t, tween::Callback callback) {
    if (Record* r = find(t)) r->on_complete = callback;
}

void TweenSystem::link(tween::Tween t, Id owner) {
    if (Record* r = find(t)) {
        r->owner = owner;
        // A lone call's target stands for its owner, so the two move together; otherwise the old
        // owner's end would still stop the call.
        if (r->kind == Kind::call && !r->member) r->target = owner;
    }
}

bool TweenSystem::active(tween::Tween t) const {
    const Record* r = find(t);
    return r && !r->done;
}

int TweenSystem::active_count() const {
    int n = 0;
    for (std::uint32_t i : order_) {
        const Record& r = pool_[i];
        // A sequence counts as one, however many members it has.
        if (r.used && !r.done && !r.member) ++n;
    }
    return n;
}

// --- stepping ---------------------------------------------------------------------------

void TweenSystem::step() {
    // Callbacks may make tweens (appended to order_, and possibly growing the pool), so
    // neither a reference into the pool nor the list's size is kept across a record's step.
    for (std::size_t n = 0; n < order_.size(); ++n) {
        const std::uint32_t index = order_[n];
        const Record& r = pool_[index];
        if (!r.used || r.done || r.member) continue;
        // A tween made during this frame starts counting from here.
        const double seconds = r.born_frame == time_.frame ? 0.0
                               : r.real_time               ? time_.unscaled_dt
                                                           : time_.dt;
        // Tweens made by callbacks are appended to order_ and reached by this same loop with 0
        // seconds, so without a delay they show their start value this very frame.
        advance(index, seconds);
    }
    compact();
}

// Closes the gaps in place and keeps the order. A freed index has to leave order_ here, because
// once its slot is reused it would be listed twice and advanced twice a frame.
void TweenSystem::compact() {
    std::size_t kept = 0;
    for (std::uint32_t index : order_) {
        Record& r = pool_[index];
        if (!r.used || r.member) continue;  // a member is its sequence's to release
        if (r.done) {
            release(index);
            continue;
        }
        order_[kept++] = index;
    }
    order_.resize(kept);
}

// An empty id asks for nothing; each id that is set must still lead to something. capture and
// apply_value use the looked-up pointers without a check and rely on this having passed.
bool TweenSystem::targets_live(const Record& r) const {
    if (!r.target.empty()) {
        const bool live = moves_an_object(r.kind) ? world_.find_object(r.target) != nullptr
                                                  : world_.find_component(r.target) != nullptr;
        if (!live) return false;
    }
    if (!r.component.empty() && !world_.find_component(r.component)) return false;
    return r.owner.empty() || world_.find_component(r.owner) != nullptr;
}

// One unfinished member with a missing target ends the whole sequence. Members already killed are
// not asked about.
bool TweenSystem::sequence_live(const Record& s) const {
    if (!s.owner.empty() && !world_.find_component(s.owner)) return false;
    for (std::uint32_t m = s.first; m != none; m = pool_[m].next)
        if (!pool_[m].done && !targets_live(pool_[m])) return false;
    return true;
}

void TweenSystem::advance(std::uint32_t index, double seconds) {
    {
        // This reference must not outlive the block: the callback fired below it may make tweens
        // and move the pool.
        Record& r = pool_[index];
        const bool live = r.kind == Kind::sequence ? sequence_live(r) : targets_live(r);
        if (!live) {
            end(index);  // its target is gone: ends without a word or a callback
            return;
        }
        r.elapsed.add(seconds);
        // Within the clock's rounding of its end, a delay is over, as a wait would be.
        if (r.elapsed.now + slack < r.delay) return;
        // The slack can let a delay end a hair early, which would make the time negative.
        const double t = std::max(0.0, r.elapsed.now - r.delay);
        if (r.kind == Kind::sequence) {
            advance_sequence(index, t);
            return;
        }
        // Start values are read when the motion begins, after the delay, so the tween sets out
        // from wherever the object is by then.
        if (!r.started) capture(r);
        if (!apply_at(r, t)) return;
        // Marked before the callback runs, so that a kill of this tween from inside its own
        // callback finds it finished and does not complete it twice.
        r.done = true;
    }
    fire(index, none);
}

int TweenSystem::plays(const Record& r) const {
    return r.loops < 0 ? -1 : std::max(1, r.loops);
}

// The room a member takes on a sequence's time line: a delay of 0.5 s and 3 plays of 0.2 s make
// 1.1 s. An endless count is taken as one play.
double TweenSystem::span(const Record& r) const {
    return r.delay + static_cast<double>(std::max(1, r.loops)) * r.duration;
}

// Reads the start value into the record. Single numbers travel in x. A rotation is kept both as
// quaternions, for the shortest way and the added turns, and as Euler angles, for the full way.
void TweenSystem::capture(Record& r) {
    r.started = true;
    if (r.kind == Kind::call || r.kind == Kind::sequence) return;
    Component* c = r.component.empty() ? nullptr : world_.find_component(r.component);
    GameObject* o = moves_an_object(r.kind) ? world_.find_object(r.target) : nullptr;
    switch (r.kind) {
        case Kind::position:
            r.from = o->transform().position();
            break;
        case Kind::local_position:
            r.from = o->transform().local_position();
            break;
        case Kind::scale:
            r.from = o->transform().local_scale();
            break;
        case Kind::rotation:
        case Kind::local_rotation:
            r.q_from = r.kind == Kind::rotation ? o->transform().rotation()
                                                : o->transform().local_rotation();
            r.q_to = euler(r.to);
            r.from = euler_angles(r.q_from);
            break;
        case Kind::anchored:
            r.from = Vec3(static_cast<RectTransform*>(c)->anchored_position, 0);
            break;
        case Kind::anchored_3d:
            r.from = Vec3(static_cast<RectTransform*>(c)->anchored_position,
                          o->transform().local_position().z);
            break;
        case Kind::fill:
            r.from = Vec3(static_cast<Image*>(c)->fill_amount(), 0, 0);
            break;
        case Kind::alpha:
            r.from = Vec3(static_cast<CanvasGroup*>(c)->alpha, 0, 0);
            break;
        case Kind::call:
        case Kind::sequence:
            break;
    }
}

// Writes the value for time t, counted from the end of the delay, and returns whether the last
// play is over. A zero length shows the end value at once; if endless, it reports false and so
// stays alive until killed.
bool TweenSystem::apply_at(Record& r, double t) {
    const int n = plays(r);
    if (r.duration <= 0) {
        apply(r, n < 0 ? 0 : n - 1, 1.0f);
        return n >= 0;
    }
    // Handled apart so that the end is exact: 2 plays of 0.5 s at t = 1.0 give play 1 at fraction
    // 1, where the division below would give play 2 at fraction 0.
    if (n > 0 && t + slack >= static_cast<double>(n) * r.duration) {
        apply(r, n - 1, 1.0f);
        return true;
    }
    // With a length of 0.5 s, t = 1.25 falls in play 2, 0.25 s into it, at fraction 0.5.
    const auto loop = static_cast<std::int64_t>(std::floor(t / r.duration));
    const double into = t - static_cast<double>(loop) * r.duration;
    apply(r, loop, static_cast<float>(into / r.duration));
    return false;
}

void TweenSystem::apply(Record& r, std::int64_t loop, float fraction) {
    // Odd plays of a yoyo mirror the fraction before easing, so the way back retraces the same
    // curve. Two plays therefore end on the start value.
    const bool backwards = r.loop_type == LoopType::yoyo && (loop % 2) == 1;
    const float eased = tween::evaluate(r.ease, backwards ? 1.0f - fraction : fraction);
    apply_value(r, eased, r.loop_type == LoopType::incremental ? loop : 0);
}

void TweenSystem::apply_value(Record& r, float s, std::int64_t loop) {
    if (r.kind == Kind::call || r.kind == Kind::sequence) return;
    // From 10 to 15, halfway through play 2, along is 2.5 and the value 22.5.
    const float along = static_cast<float>(loop) + s;  // incremental loops add whole changes
    const Vec3 v = r.from + (r.to - r.from) * along;
    Component* c = r.component.empty() ? nullptr : world_.find_component(r.component);
    GameObject* o = moves_an_object(r.kind) ? world_.find_object(r.target) : nullptr;
    switch (r.kind) {
        case Kind::position:
            o->transform().set_position(v);
            break;
        case Kind::local_position:
            o->transform().set_local_position(v);
            break;
        case Kind::scale:
            o->transform().set_local_scale(v);
            break;
        case Kind::rotation:
        case Kind::local_rotation: {
            Transform& tr = o->transform();
            Quat q;
            switch (r.mode) {
                case RotateMode::shortest_way:
                    q = glm::slerp(r.q_from, r.q_to, s);
                    // Incremental plays put the whole turns of earlier plays in front: a 90 degree
                    // turn halfway through play 2 stands at 180 + 45 = 225 degrees.
                    if (loop != 0)
                        q = repeated(r.q_to * glm::inverse(r.q_from), static_cast<float>(loop)) * q;
                    break;
                case RotateMode::full_way:
                    // Blending the angles themselves keeps turns beyond 180 degrees: going from 0
                    // to 360 makes a full circle, where the shortest way would not move.
                    q = euler(v);
                    break;
                case RotateMode::world_axis_add: {
                    const Quat turn = euler(r.to * along);
                    if (r.kind == Kind::rotation || !tr.parent()) {
                        q = turn * r.q_from;
                    } else {
                        // A local rotation lives in the parent's space, so the world turn is
                        // carried into that space and back. The parent's rotation is read at each
                        // step, so the turn stays on world axes while the parent itself rotates.
                        const Quat parent = tr.parent()->rotation();
                        q = glm::inverse(parent) * turn * parent * r.q_from;
                    }
                    break;
                }
                case RotateMode::local_axis_add:
                    // Multiplying on the right turns about the object's own axes as they stood at
                    // the start.
                    q = r.q_from * euler(r.to * along);
                    break;
            }
            q = glm::normalize(q);
            if (r.kind == Kind::rotation)
                tr.set_rotation(q);
            else
                tr.set_local_rotation(q);
            break;
        }
        case Kind::anchored:
            static_cast<RectTransform*>(c)->anchored_position = Vec2(v.x, v.y);
            break;
        case Kind::anchored_3d: {
            static_cast<RectTransform*>(c)->anchored_position = Vec2(v.x, v.y);
            // x and y belong to anchored_position; the local position is read back so that just
            // its z changes.
            Vec3 p = o->transform().local_position();
            p.z = v.z;
            o->transform().set_local_position(p);
            break;
        }
        case Kind::fill:
            static_cast<Image*>(c)->set_fill_amount(v.x);
            break;
        case Kind::alpha:
            // Easing or incremental plays can carry the value outside 0 to 1.
            static_cast<CanvasGroup*>(c)->alpha = std::clamp(v.x, 0.0f, 1.0f);
            break;
        case Kind::call:
        case Kind::sequence:
            break;
    }
}

// Runs a record's callback, then tells whether the record `watch` is still the same running tween.
// A false answer means the callback ended it, and the caller must stop working on it.
bool TweenSystem::fire(std::uint32_t index, std::uint32_t watch) {
    tween::Callback callback = pool_[index].on_complete;  // a copy: the pool may move
    if (!callback) return true;
    const Id owner = pool_[index].owner;
    const std::uint32_t watched = watch == none ? 0 : pool_[watch].generation;
    auto* maker = dynamic_cast<Behaviour*>(world_.find_component(owner));
    world_.guarded(maker, "tween callback", [&] { callback(); });
    if (watch == none) return true;
    const Record& w = pool_[watch];
    return w.used && w.generation == watched && !w.done;
}

// --- sequences --------------------------------------------------------------------------

void TweenSystem::place(tween::Tween sequence, tween::Tween member, Place where) {
    Record* s = find(sequence);
    Record* m = find(member);
    if (!s || s->kind != Kind::sequence || s->done) {
        log::error("tween: a member was given to a sequence that is not there");
        return;
    }
    if (s->started) {
        log::error("tween: a sequence takes members only before it starts");
        return;
    }
    // Time already counted or a start value already taken would not fit the sequence's own time
    // line, so such tweens are refused.
    if (!m || m->done || m->member || m->started || m->elapsed.now > 0 ||
        m->kind == Kind::sequence || m == s) {
        log::error("tween: only a fresh tween that is not a sequence can join a sequence");
        return;
    }
    const std::uint32_t mi = member.index();
    // From here on step passes over it and compact drops it from order_; the sequence alone drives
    // and frees it.
    m->member = true;
    if (m->loops < 0) m->loops = 1;  // a time line cannot hold a tween that never ends
    // Join starts together with the latest appended member, append starts at the end so far.
    // Append A of 1 s, join B of 2 s, append C: A and B start at 0, C at 2.
    const double start = where == Place::join ? s->join_at : s->length;
    if (where == Place::append) s->join_at = start;
    m->start_at = start;
    s->length = std::max(s->length, start + span(*m));
    if (s->last == none)
        s->first = mi;
    else
        pool_[s->last].next = mi;
    s->last = mi;
}

void TweenSystem::add_interval(tween::Tween sequence, float seconds) {
    Record* s = find(sequence);
    if (!s || s->kind != Kind::sequence || s->started) {
        log::error("tween: a pause can be added only to a sequence that has not started");
        return;
    }
    // join_at stays put: a tween joined after a pause still starts with the last appended one,
    // while an appended one waits the pause out.
    s->length += seconds_or_zero(seconds);
}

// Moves the play head and brings the members to their values there. Callbacks run if asked for and
// if the head moves forwards. Returns false once a callback has ended the sequence.
bool TweenSystem::seek(std::uint32_t sequence, double head, bool run_callbacks) {
    const double from = pool_[sequence].head;
    const bool at_start = pool_[sequence].at_loop_start;
    pool_[sequence].head = head;
    pool_[sequence].at_loop_start = false;
    const bool forwards = head >= from;
    for (std::uint32_t m = pool_[sequence].first; m != none; m = pool_[m].next) {
        Record& r = pool_[m];
        if (r.done) continue;
        if (r.kind != Kind::call) {
            const double t = head - r.start_at - r.delay;
            if (t >= 0) {
                // A member's start value is taken when the head first reaches it, so it carries on
                // from what earlier members left behind. Later plays reuse that value.
                if (!r.started) capture(r);
                // The result is ignored on purpose: a member whose plays are over is not marked
                // done, since a looping sequence will need it again.
                apply_at(r, t);
            } else if (r.started) {
                apply(r, 0, 0.0f);  // the play went back before this member began
            }
        }
        // An end within the clock's rounding of the head is passed now, and so not again.
        const double end = r.start_at + span(r);
        // An end counts once, when the head reaches it. For an end at 0.5, moving from 0.48 to 0.5
        // passes it and from 0.5 to 0.52 does not. At the start of a play the lower bound is
        // included, or a callback at 0 would be missed.
        const bool passed =
            forwards && end <= head + slack && (at_start ? end >= from : end > from + slack);
        if (run_callbacks && passed && !fire(m, sequence)) return false;
    }
    return true;
}

// Works out which play time t falls in and where the head stands there, then plays through
// everything between. t leaves out the delay.
void TweenSystem::advance_sequence(std::uint32_t index, double t) {
    Record& s = pool_[index];
    s.started = true;
    const int n = plays(s);
    const double length = s.length;
    auto forwards = [&](std::int64_t loop) {
        return !(pool_[index].loop_type == LoopType::yoyo && loop % 2 == 1);
    };
    std::int64_t loop;
    double head;
    bool finished = false;
    // Without a length there is nothing to divide by: a counted sequence runs its plays at once,
    // an endless one stays at 0 in its first play.
    if (length <= 0) {
        loop = n < 0 ? 0 : n - 1;
        head = 0;
        finished = n >= 0;
    } else if (n > 0 && t + slack >= static_cast<double>(n) * length) {
        loop = n - 1;
        // A yoyo with an even number of plays ends back at the beginning.
        head = forwards(loop) ? length : 0.0;
        finished = true;
    } else {
        loop = static_cast<std::int64_t>(std::floor(t / length));
        const double into = t - static_cast<double>(loop) * length;
        head = forwards(loop) ? into : length - into;
    }
    // A long frame may skip whole plays, and each is run to its end so that its callbacks fire.
    // With a length of 1 s and a jump from 0.9 to 2.3, the head goes to 1, back to 0, to 1, back
    // to 0, then to 0.3.
    while (pool_[index].loop_done < loop) {
        const std::int64_t current = pool_[index].loop_done;
        const double end = forwards(current) ? length : 0.0;
        if (!seek(index, end, true)) return;
        Record& again = pool_[index];
        ++again.loop_done;
        again.at_loop_start = true;
        if (again.loop_type != LoopType::yoyo) {
            // Every play starts from the beginning: members go back to their start values.
            if (!seek(index, 0, false)) return;
            // The rewinding seek cleared the flag, and callbacks at time 0 need it again in the
            // new play. A yoyo skips the rewind, as its next play sets out from where this one
            // ended.
            pool_[index].at_loop_start = true;
        }
    }
    if (!seek(index, head, true)) return;
    if (!finished) return;
    end(index);
    fire(index, none);
}

// --- killing ----------------------------------------------------------------------------

void TweenSystem::end(std::uint32_t index) {
    // Members are marked too, so handles to them read as inactive. No callback runs and no value
    // changes.
    pool_[index].done = true;
    for (std::uint32_t m = pool_[index].first; m != none; m = pool_[m].next) pool_[m].done = true;
}

void TweenSystem::finish(std::uint32_t index) {
    Record& r = pool_[index];
    const bool live = r.kind == Kind::sequence ? sequence_live(r) : targets_live(r);
    if (!live) {
        end(index);
        return;
    }
    const int n = plays(r);
    if (r.kind == Kind::sequence) {
        // Plays the time line through to its end (an endless one to the end of its current
        // play), with the callbacks on the way.
        const double t = r.elapsed.now > r.delay ? r.elapsed.now - r.delay : 0.0;
        // An endless sequence is given a last play: at 2.3 s with a length of 1 s it gets 3 loops,
        // and the line below runs it to 3.0 s. A delay still running is skipped.
        if (n < 0) r.loops = r.length > 0 ? static_cast<int>(std::floor(t / r.length)) + 1 : 1;
        advance_sequence(index, static_cast<double>(plays(r)) * r.length);
        return;
    }
    if (!r.started) capture(r);
    std::int64_t loop = n < 0 ? 0 : n - 1;
    // An endless tween stops at the end of the play it is in, so incremental changes made so far
    // are kept.
    if (n < 0 && r.duration > 0 && r.elapsed.now > r.delay)
        loop = static_cast<std::int64_t>(std::floor((r.elapsed.now - r.delay) / r.duration));
    apply(r, loop, 1.0f);
    r.done = true;
    fire(index, none);
}

void TweenSystem::kill(tween::Tween t, bool complete) {
    Record* r = find(t);
    if (!r || r->done) return;
    // A member is just switched off, even when completion was asked for: it keeps its present
    // value and its callback does not run.
    if (r->member)
        r->done = true;  // the sequence plays on without it
    else if (complete)
        finish(t.index());
    else
        end(t.index());
}

// `object` says whether the id names an object or a component, matched against what each kind aims
// at. Calls aim at a component, usually their owner, so killing by that id ends them too. Returns
// the number of tweens ended, a sequence counting once.
int TweenSystem::kill_target(Id target, bool object, bool complete) {
    auto matches = [&](const Record& r) {
        return r.target == target && moves_an_object(r.kind) == object;
    };
    int killed = 0;
    // Tweens made by the callbacks of completed ones are not this call's to kill.
    const std::size_t made_before = order_.size();
    for (std::size_t n = 0; n < made_before; ++n) {
        const std::uint32_t index = order_[n];
        const Record& r = pool_[index];
        if (!r.used || r.done || r.member) continue;
        bool hit = r.kind != Kind::sequence && matches(r);
        // One matching member is enough to take the whole sequence with it.
        for (std::uint32_t m = r.first; !hit && m != none; m = pool_[m].next)
            hit = matches(pool_[m]);
        if (!hit) continue;
        ++killed;
        if (complete)
            finish(index);
        else
            end(index);
    }
    return killed;
}

}  // namespace pt::engine
