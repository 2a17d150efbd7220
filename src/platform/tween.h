// Tweens: a property of a transform or an interface element moving from where it is to a
// target value over time, with an ease, loops, a start delay, scaled or real time, and a
// completion callback. Sequences chain tweens, pauses and callbacks; delayed calls run a
// callback after a while.
//
//   pt::tween::scale(transform(), {1, 1, 1}, 0.5f).set_ease(pt::Ease::out_back).set_real_time();
//   auto s = pt::tween::sequence();
//   s.append(pt::tween::position(rig.transform(), stop, 3));
//   s.join(pt::tween::rotation(rig.transform(), angles, 3));
//
// Every tween advances once a frame, after the delayed calls and routines and before the
// after-frame calls, in the order tweens were made. A tween takes its starting value when it
// starts (after its delay), so setting the property before making the tween sets where it
// starts from. Its clock starts in the frame it was made in: a tween with no delay and no
// duration reaches its end value at the next tween step, in the same frame when it was made
// before that step (by a per-frame call, a routine or a delayed call).
//
// A tween ends silently, without its callback, when its target is destroyed or when the
// behaviour that made it (the one whose call was running; see link) is destroyed, so a
// callback may use the behaviour that made it. Tweens are records in one pool of the engine;
// making one allocates only while the pool grows, and a frame of tweens allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/reflect.h"

namespace pt {

class Transform;
class Component;
class RectTransform;
class Image;
class CanvasGroup;

// Easing functions: how the fraction of a play maps to the fraction of the change.
enum class Ease {
    linear,
    in_quad,
    out_quad,
    in_out_quad,
    in_cubic,
    out_cubic,
    in_out_cubic,
    in_sine,
    out_sine,
    in_out_sine,
    in_expo,
    out_expo,
    in_out_expo,
    in_back,
    out_back,
    in_out_back,
    in_elastic,
    out_elastic,
    in_out_elastic,
    in_bounce,
    out_bounce,
    in_out_bounce,
};
PT_ENUM_NAMES(Ease, "linear", "in_quad", "out_quad", "in_out_quad", "in_cubic", "out_cubic",
              "in_out_cubic", "in_sine", "out_sine", "in_out_sine", "in_expo", "out_expo",
              "in_out_expo", "in_back", "out_back", "in_out_back", "in_elastic", "out_elastic",
              "in_out_elastic", "in_bounce", "out_bounce", "in_out_bounce")

// How a looping tween goes on after each play: from its start again; back and forth (every
// second play runs backwards); or onwards, each play adding the change once more.
enum class LoopType { restart, yoyo, incremental };
PT_ENUM_NAMES(LoopType, "restart", "yoyo", "incremental")

// How a rotation tween reaches its Euler angles: the shortest way (never more than half a
// turn); the full way (the angles themselves are interpolated, so 0 to 720 turns twice); or
// adding the angles, turning about the world's axes or the object's own.
enum class RotateMode { shortest_way, full_way, world_axis_add, local_axis_add };
PT_ENUM_NAMES(RotateMode, "shortest_way", "full_way", "world_axis_add", "local_axis_add")

namespace tween {

// The ease of a tween that is given none.
inline constexpr Ease default_ease = Ease::out_quad;
// The loop kind of set_loops when none is given.
inline constexpr LoopType default_loop_type = LoopType::restart;

// The eased fraction for a fraction t of a play (0 gives 0 and 1 gives 1 for every ease; back
// and elastic eases go beyond 0..1 in between). t outside 0..1 is clamped.
float evaluate(Ease ease, float t);

// A callback kept inside the tween's record, without allocation: any callable of at most
// `capacity` bytes that can be copied as plain bytes, such as a lambda capturing pointers,
// handles and numbers. A lambda capturing a std::string or a vector does not compile.
class Callback {
  public:
    static constexpr std::size_t capacity = 32;

    Callback() = default;
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Callback> && std::is_invocable_v<F&>)
        Callback(F f) {  // NOLINT: a lambda converts to a callback where one is wanted
        static_assert(sizeof(F) <= capacity, "capture less: a tween callback holds 32 bytes");
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                      "a tween callback captures only pointers, handles and numbers");
        static_assert(alignof(F) <= alignof(std::max_align_t));
        ::new (static_cast<void*>(storage_)) F(std::move(f));
        call_ = [](void* s) { (*std::launder(reinterpret_cast<F*>(s)))(); };
    }
    explicit operator bool() const { return call_ != nullptr; }
    void operator()() { call_(storage_); }

  private:
    alignas(std::max_align_t) unsigned char storage_[capacity] = {};
    void (*call_)(void*) = nullptr;
};

// A handle on a tween (or a sequence) in the engine's pool. It reads as inactive once the
// tween has ended, been killed or belongs to an engine that is gone; setting anything on it
// then does nothing. Setters return the handle, so they chain.
class Tween {
  public:
    Tween() = default;

    // The ease of every play (default_ease when never set).
    Tween& set_ease(Ease ease);
    // Plays `loops` times in all; -1 plays for ever (and never completes). 0 and 1 play once.
    Tween& set_loops(int loops, LoopType type = default_loop_type);
    // Seconds (in the tween's own time) before its first play starts; 0 or more.
    Tween& set_delay(float seconds);
    // Real time: the tween runs at full speed whatever the time scale (a paused game's menu).
    // Otherwise it runs in scaled game time and crawls while the game is slowed down.
    Tween& set_real_time(bool real = true);
    // Called once when the tween has played all its loops (not when it is killed, unless
    // killed with completing). Replaces an earlier callback.
    Tween& on_complete(Callback callback);
    // The tween ends silently when this component (or its object) is destroyed, instead of
    // when the behaviour that made it is.
    Tween& link(const Component& owner);

    // Whether the tween is still waiting or playing.
    bool active() const;
    // Ends the tween now; with `complete`, first sets its end value and runs its callback.
    void kill(bool complete = false);

    // The record behind the handle; the engine makes handles from these.
    static Tween from_slot(std::uint32_t index, std::uint32_t generation) {
        Tween t;
        t.index_ = index;
        t.generation_ = generation;
        return t;
    }
    std::uint32_t index() const { return index_; }
    std::uint32_t generation() const { return generation_; }

  private:
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;  // 0: no tween
};

// Tweens and pauses on one time line, played as one tween. append puts a tween after
// everything so far; join starts it with the one appended (or inserted) last; interval adds
// a pause at the end; callback calls at the end. A sequence's length is the end of its last
// member; it starts on its first step after being built, so build it in one call, and set a
// member's delay and loops before giving it. A tween given to a sequence belongs to it: it runs
// on the sequence's time (scaled or real), and looping for ever inside a sequence plays once.
// A sequence's time line runs evenly (ease its members, not the sequence), and its loops
// restart or go back and forth (incremental loops restart). Callbacks inside a sequence fire
// when the play passes them going forwards.
class Sequence : public Tween {
  public:
    Sequence() = default;
    explicit Sequence(Tween t) : Tween(t) {}
    Sequence& append(Tween tween);
    Sequence& join(Tween tween);
    Sequence& interval(float seconds);
    Sequence& callback(Callback callback);
};

// World and local position, world and local rotation (Euler degrees), local scale.
Tween position(Transform& target, Vec3 to, float seconds);
Tween local_position(Transform& target, Vec3 to, float seconds);
Tween rotation(Transform& target, Vec3 to_degrees, float seconds,
               RotateMode mode = RotateMode::shortest_way);
Tween local_rotation(Transform& target, Vec3 to_degrees, float seconds,
                     RotateMode mode = RotateMode::shortest_way);
Tween scale(Transform& target, Vec3 to, float seconds);
// The anchored position of an interface rectangle; the 3D form moves the object's local z
// too. A rectangle and its object's transform are one target for kill.
Tween anchored_position(RectTransform& target, Vec2 to, float seconds);
Tween anchored_position_3d(RectTransform& target, Vec3 to, float seconds);
// The fill amount of an image and the opacity of a group, both kept within 0..1.
Tween fill_amount(Image& target, float to, float seconds);
Tween alpha(CanvasGroup& target, float to, float seconds);

// Calls back after a delay, in real time unless told otherwise. Its target is the behaviour
// that made it (or what it is linked to): killing that target kills the call.
Tween delayed_call(float seconds, Callback callback, bool real_time = true);

Sequence sequence();

// Kills every tween and sequence that moves a target (and delayed calls made by it), with or
// without completing them; returns how many ended. A transform and its object's rectangle are
// one target; an image, a group or a behaviour is its own.
int kill(const Transform& target, bool complete = false);
int kill(const Component& target, bool complete = false);
// Tweens and sequences waiting or playing.
int active_count();

}  // namespace tween
}  // namespace pt
