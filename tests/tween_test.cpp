// Tweens as a player sees them: things move, turn, grow and fade over time, with eases,
// loops, delays, scaled or real time; sequences keep their order; callbacks come once; a tween
// whose target or maker is gone stops without a word.
#include "platform/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/time.h"
#include "platform/ui.h"
#include "test_support.h"

namespace {

using pt::Ease;
using pt::LoopType;
using pt::RotateMode;
using pt::Vec3;
namespace tween = pt::tween;

// Makes tweens from its own calls, so that they belong to it.
class TestTweenMaker : public pt::Behaviour {
  public:
    int calls = 0;
    void start_moving() {
        tween::local_position(transform(), {10, 0, 0}, 1).on_complete([this] { ++calls; });
    }
    // The callback holds a bare `this`, so it must not run after the component is destroyed. The
    // test that destroys the maker relies on the tween system dropping the call.
    void call_later() {
        tween::delayed_call(1, [this] { ++calls; });
    }
};
OWN_COMPONENT(TestTweenMaker)

// What a tweener component keeps in a scene file.
class TestTweenSettings : public pt::Behaviour {
  public:
    // These defaults all differ from the values in the scene file test, so a field that was not
    // read from the file shows up there as a mismatch.
    Ease ease = Ease::linear;
    LoopType loop_type = LoopType::restart;
    RotateMode rotate_mode = RotateMode::shortest_way;
    // The strings are the keys used under "fields" in the scene JSON, so renaming one here means
    // renaming it in the test's scene text as well.
    static void reflect(pt::TypeBuilder<TestTweenSettings>& t) {
        t.field("ease", &TestTweenSettings::ease)
            .field("loop_type", &TestTweenSettings::loop_type)
            .field("rotate_mode", &TestTweenSettings::rotate_mode);
    }
};
OWN_COMPONENT(TestTweenSettings)

class TweenTest : public pt::testing::EngineTest {
  protected:
    // Runs `seconds` of real time in even frames of at most a quarter second (a frame's
    // scaled time is capped at a third of a second).
    void run(double seconds) {
        // Rounds the frame count up so that no frame exceeds 0.25 s: run(0.5) gives two frames of
        // 0.25 and run(0.01) one of 0.01. The 1e-9 keeps a quotient that lands a hair above a
        // whole number from adding a frame, which would shift the moments the tests sample.
        const int n = static_cast<int>(std::ceil(seconds / 0.25 - 1e-9));
        for (int i = 0; i < n; ++i) engine_.step(seconds / n);
    }
    float x(pt::GameObject& o) { return o.transform().local_position().x; }
};

// How far apart two angles in degrees are, the short way round.
float apart(float a, float b) {
    // The remainder drops whole turns, and the smaller of d and 360 - d is the short way, so the
    // result lies between 0 and 180. For 359.99 and 0, d is 359.99 and the answer about 0.01.
    const float d = std::fmod(std::abs(a - b), 360.0f);
    return std::min(d, 360 - d);
}

// Checks the curves directly through evaluate, with no engine or frames, so a wrong curve fails
// here apart from any fault in stepping.
TEST(TweenEase, EveryEaseStartsAtZeroEndsAtOneAndPassesItsKnownPoints) {
    struct Case {
        Ease ease;
        float at[3];  // at 0.25, 0.5 and 0.75
    };
    // The rows can be checked against each other. An out ease is its in ease turned round:
    // out_quad at 0.25 is 1 - 0.5625 = 0.4375. An in_out ease passes 0.5 in the middle, and its
    // values at 0.25 and 0.75 add up to 1. Back goes below 0 and above 1, as does elastic in its
    // in and out forms, so results must not be clamped.
    const Case cases[] = {
        {Ease::linear, {0.25f, 0.5f, 0.75f}},
        {Ease::in_quad, {0.0625f, 0.25f, 0.5625f}},
        {Ease::out_quad, {0.4375f, 0.75f, 0.9375f}},
        {Ease::in_out_quad, {0.125f, 0.5f, 0.875f}},
        {Ease::in_cubic, {0.015625f, 0.125f, 0.421875f}},
        {Ease::out_cubic, {0.578125f, 0.875f, 0.984375f}},
        {Ease::in_out_cubic, {0.0625f, 0.5f, 0.9375f}},
        {Ease::in_sine, {0.0761205f, 0.292893f, 0.617317f}},
        {Ease::out_sine, {0.382683f, 0.707107f, 0.92388f}},
        {Ease::in_out_sine, {0.146447f, 0.5f, 0.853553f}},
        {Ease::in_expo, {0.00552427f, 0.03125f, 0.176777f}},
        {Ease::out_expo, {0.823223f, 0.96875f, 0.994476f}},
        {Ease::in_out_expo, {0.015625f, 0.5f, 0.984375f}},
        {Ease::in_back, {-0.0641366f, -0.0876975f, 0.18259f}},
        {Ease::out_back, {0.81741f, 1.0877f, 1.06414f}},
        {Ease::in_out_back, {-0.0996818f, 0.5f, 1.09968f}},
        {Ease::in_elastic, {-0.00552427f, -0.015625f, 0.0883883f}},
        {Ease::out_elastic, {0.911612f, 1.01562f, 1.00552f}},
        {Ease::in_out_elastic, {0.0119694f, 0.5f, 0.988031f}},
        {Ease::in_bounce, {0.0273438f, 0.234375f, 0.527344f}},
        {Ease::out_bounce, {0.472656f, 0.765625f, 0.972656f}},
        {Ease::in_out_bounce, {0.117188f, 0.5f, 0.882812f}},
    };
    // A new ease added to the enum without a row makes the two sizes differ.
    EXPECT_EQ(std::size(cases), pt_enum_names(Ease{}).size()) << "every ease is in the table";
    for (const Case& c : cases) {
        const std::string name = pt::enum_name(c.ease);
        // The ends are compared exactly, not nearly. A curve such as in_expo, whose plain power
        // 2^(10(t - 1)) gives about 0.001 at 0, has to be pinned to 0 for this to hold, and a
        // tween must land exactly on its target.
        EXPECT_EQ(tween::evaluate(c.ease, 0), 0.0f) << name;
        EXPECT_EQ(tween::evaluate(c.ease, 1), 1.0f) << name;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(tween::evaluate(c.ease, 0.25f * (i + 1)), c.at[i], 1e-5f)
                << name << " at " << 0.25f * (i + 1);
    }
    // Tests that need easy numbers set linear themselves; a tween without set_ease follows this
    // curve and is already three quarters along at half its time.
    EXPECT_EQ(tween::default_ease, Ease::out_quad);
}

TEST_F(TweenTest, EachPropertyMovesFromWhereItIsToItsTarget) {
    auto& o = object("Thing");
    auto& rect = *o.add_component<pt::RectTransform>();
    auto& image = *o.add_component<pt::Image>();
    auto& group = *o.add_component<pt::CanvasGroup>();
    // The z of 4 gives the later 3D case some way to go. The position case aims at z 4 as well, so
    // it leaves that distance untouched, and the 3D case reads 2 halfway from 4 to 0.
    o.transform().set_local_position({0, 0, 4});
    rect.anchored_position = {10, 20};
    image.set_fill_amount(0);
    group.alpha = 1;
    // Each tween is made by a function so that it starts only when its case comes up. Making them
    // all in the table would set them running together, and no case could be timed on its own.
    struct Case {
        const char* name;
        std::function<tween::Tween()> make;
        std::function<float()> read;
        float halfway, end;
    };
    const Case cases[] = {
        {"position",
         [&] {
             return tween::position(o.transform(), {8, 0, 4}, 1);
         },
         [&] { return o.transform().position().x; }, 4, 8},
        {"scale",
         [&] {
             return tween::scale(o.transform(), {3, 3, 3}, 1);
         },
         [&] { return o.transform().local_scale().y; }, 2, 3},
        {"anchored position",
         [&] {
             return tween::anchored_position(rect, {30, 40}, 1);
         },
         [&] { return rect.anchored_position.y; }, 30, 40},
        {"anchored position in 3D",
         [&] {
             return tween::anchored_position_3d(rect, {0, 0, 0}, 1);
         },
         [&] { return o.transform().local_position().z; }, 2, 0},
        {"fill amount", [&] { return tween::fill_amount(image, 1, 1); },
         [&] { return image.fill_amount(); }, 0.5f, 1},
        {"group opacity", [&] { return tween::alpha(group, 0, 1); }, [&] { return group.alpha; },
         0.5f, 0},
    };
    for (const Case& c : cases) {
        // With the default out_quad the position case would read 6 after half a second instead of
        // 4.
        c.make().set_ease(Ease::linear);
        run(0.5);
        EXPECT_NEAR(c.read(), c.halfway, 1e-4f) << c.name;
        run(0.5);
        EXPECT_NEAR(c.read(), c.end, 1e-4f) << c.name;
        // The finished tween must be gone before the next case starts, since the cases share one
        // object.
        EXPECT_EQ(tween::active_count(), 0) << c.name;
    }
}

TEST_F(TweenTest, LoopKindsRepeatGoBackAndForthOrCarryOn) {
    struct Case {
        LoopType type;
        int loops;
        float at[3];  // a quarter into the first, second and third play
        float after;  // once all plays are over
    };
    // Each play lasts 1 s and covers 10 units, sampled at 0.25, 1.25 and 2.25 s. In the second
    // play restart is back at 2.5, yoyo is on its way back at 10 - 2.5 = 7.5, and incremental
    // carries on from 10 to 12.5. The single play is over by the second sample, so it rests at 10.
    const Case cases[] = {
        {LoopType::restart, 3, {2.5f, 2.5f, 2.5f}, 10},
        {LoopType::yoyo, 3, {2.5f, 7.5f, 2.5f}, 10},
        {LoopType::yoyo, 2, {2.5f, 7.5f, 0}, 0},  // the second play ends where it began
        {LoopType::incremental, 3, {2.5f, 12.5f, 22.5f}, 30},
        {LoopType::restart, 1, {2.5f, 10, 10}, 10},
    };
    for (const Case& c : cases) {
        // A new object for each case, because the previous one was left wherever its loops ended,
        // as far out as 30.
        auto& o = object("Looper");
        int completions = 0;
        auto t = tween::local_position(o.transform(), {10, 0, 0}, 1)
                     .set_ease(Ease::linear)
                     .set_loops(c.loops, c.type)
                     .on_complete([&completions] { ++completions; });
        const std::string name = pt::enum_name(c.type) + " x" + std::to_string(c.loops);
        run(0.25);
        for (int play = 0; play < 3; ++play) {
            EXPECT_NEAR(x(o), c.at[play], 1e-4f) << name << ", play " << play;
            run(1);
        }
        // The loop above ends at 3.25 s, already past the last play; one more second shows that
        // the value stays put and that completion is reported once for the whole tween, not once
        // for each play.
        run(1);
        EXPECT_NEAR(x(o), c.after, 1e-4f) << name;
        EXPECT_FALSE(t.active()) << name;
        EXPECT_EQ(completions, 1) << name;
        pt::destroy(o);
        run(0.01);
    }
}

TEST_F(TweenTest, EndlessLoopsNeverCompleteUntilKilledWithCompleting) {
    auto& o = object("Spinner");
    int completions = 0;
    auto t = tween::local_position(o.transform(), {1, 0, 0}, 0.5f)
                 .set_ease(Ease::linear)
                 .set_loops(-1, LoopType::yoyo)
                 .on_complete([&completions] { ++completions; });
    run(10.25);  // 10.25 s: halfway through the 21st play
    EXPECT_TRUE(t.active());
    EXPECT_NEAR(x(o), 0.5f, 1e-3f);
    EXPECT_EQ(completions, 0);
    // No frame runs between this call and the check, so the completion callback has to come from
    // inside kill itself.
    t.kill(true);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(t.active());
}

TEST_F(TweenTest, ASequenceWithAJoinEndsAfterTheLongerOfThePairAndThenTheLast) {
    auto& a = object("A");
    auto& b = object("B");
    std::vector<std::string> order;
    auto s = tween::sequence();
    // An append starts where the sequence so far ends, and a join starts together with the member
    // appended before it. So A moves from 0 to 1 s, B grows from 0 to 2 s, and B moves from 2 to 3
    // s.
    s.append(tween::local_position(a.transform(), {1, 0, 0}, 1).set_ease(Ease::linear));
    s.join(tween::scale(b.transform(), {3, 3, 3}, 2).set_ease(Ease::linear));
    s.append(tween::local_position(b.transform(), {4, 0, 0}, 1).set_ease(Ease::linear));
    // Placed at the end of the sequence, at 3 s, the same moment the sequence completes. The
    // recorded order shows that the callback still comes before on_complete.
    s.callback([&order] { order.push_back("callback"); });
    s.on_complete([&order] { order.push_back("complete"); });

    run(0.5);
    EXPECT_NEAR(x(a), 0.5f, 1e-4f) << "the first two run together";
    EXPECT_NEAR(b.transform().local_scale().x, 1.5f, 1e-4f);
    run(1.5);  // 2 s
    EXPECT_NEAR(x(a), 1, 1e-4f);
    EXPECT_NEAR(b.transform().local_scale().x, 3, 1e-4f);
    EXPECT_NEAR(x(b), 0, 1e-4f) << "the last waits for the longer of the pair";
    run(0.5);
    EXPECT_NEAR(x(b), 2, 1e-4f);
    EXPECT_TRUE(s.active());
    EXPECT_TRUE(order.empty());
    run(0.5);  // 3 s: the sum of the longer of the pair and the last
    EXPECT_NEAR(x(b), 4, 1e-4f);
    EXPECT_EQ(order, (std::vector<std::string>{"callback", "complete"}));
    EXPECT_FALSE(s.active());
    run(1);
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(TweenTest, SequencePausesDelayCallbacksAndRestartLoopsRewindTheMembers) {
    auto& o = object("Blinker");
    std::vector<double> calls;
    auto s = tween::sequence();
    // One play is 1.5 s long: a pause until 0.5 s, the move until 1.5 s, then the callback. Two
    // plays end at 3 s.
    s.interval(0.5f);
    s.append(tween::local_position(o.transform(), {2, 0, 0}, 1).set_ease(Ease::linear));
    s.callback([&] { calls.push_back(pt::time::real_since_start()); });
    s.set_loops(2, LoopType::restart);

    run(0.5);
    EXPECT_NEAR(x(o), 0, 1e-4f) << "the pause comes first";
    run(0.5);
    EXPECT_NEAR(x(o), 1, 1e-4f);
    run(0.5);  // 1.5 s: the end of the first play
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0], 1.5, 1e-6);
    // Now at 1.75 s, a quarter second into the second play and so inside its pause. The object
    // must already be back at 0 from the 2 it had reached, although the move has not begun again.
    run(0.25);
    EXPECT_NEAR(x(o), 0, 1e-4f) << "the second play starts from the beginning";
    // Reaches 3 s, the end of the second play. The callback is part of each play, so it has run
    // twice.
    run(1.25);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_NEAR(x(o), 2, 1e-4f);
    EXPECT_FALSE(s.active());
}

TEST_F(TweenTest, RealTimeRunsThroughAPauseWhileScaledTimeCrawls) {
    auto& fast = object("Menu");
    auto& slow = object("World");
    pt::time::set_scale(0.001f);
    auto real = tween::local_position(fast.transform(), {1, 0, 0}, 1)
                    .set_ease(Ease::linear)
                    .set_real_time();
    auto scaled = tween::local_position(slow.transform(), {1, 0, 0}, 1).set_ease(Ease::linear);
    // Thirty frames make half a second of real time here, which at this scale is only 0.0005 s of
    // game time.
    frames(30);
    EXPECT_NEAR(x(fast), 0.5f, 1e-3f);
    frames(30);
    EXPECT_NEAR(x(fast), 1, 1e-6f);
    EXPECT_FALSE(real.active());
    EXPECT_NEAR(x(slow), 0.001f, 1e-4f) << "a second of real time is a thousandth of game time";
    EXPECT_TRUE(scaled.active());
}

TEST_F(TweenTest, DelaysAndDelayedCallsCountTheirOwnTime) {
    auto& o = object("Panel");
    pt::time::set_scale(0.01f);
    std::vector<std::string> calls;
    // The callbacks below hold this by reference, so it has to outlive the frames they run in. The
    // time is cut to four characters, so 1.000000 is recorded as "1.00".
    auto note = [&calls](const char* what) {
        calls.push_back(what + std::to_string(pt::time::real_since_start()).substr(0, 4));
    };
    // Without a third argument the call counts real time, so it comes at 2 s although game time
    // runs at a hundredth. The next call passes false to count scaled time.
    tween::delayed_call(2, [&note] { note("real at "); });
    tween::delayed_call(
        0.009f, [&note] { note("scaled at "); }, false);
    tween::local_position(o.transform(), {1, 0, 0}, 1)
        .set_ease(Ease::linear)
        .set_delay(1)
        .set_real_time();
    // The scaled call is due after 0.009 / 0.01 = 0.9 s of real time, but callbacks run only in a
    // frame. With frames of 0.25 s the first one past 0.9 is at 1.00, the time recorded.
    run(1);
    EXPECT_NEAR(x(o), 0, 1e-6f) << "it waited out its delay";
    EXPECT_EQ(calls, std::vector<std::string>{"scaled at 1.00"})
        << "0.009 s of game time take most of a second at a hundredth";
    run(0.5);
    EXPECT_NEAR(x(o), 0.5f, 1e-4f) << "then it plays at full speed";
    run(0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"scaled at 1.00", "real at 2.00"}));
    EXPECT_NEAR(x(o), 1, 1e-6f);
}

TEST_F(TweenTest, KillingByTargetWithOrWithoutCompleting) {
    auto& o = object("Button");
    auto& rect = *o.add_component<pt::RectTransform>();
    auto& image = *o.add_component<pt::Image>();
    int completions = 0;
    auto count = [&completions] { ++completions; };
    tween::scale(o.transform(), {2, 2, 2}, 1).set_ease(Ease::linear).on_complete(count);
    tween::anchored_position(rect, {100, 0}, 1).set_ease(Ease::linear).on_complete(count);
    auto fill = tween::fill_amount(image, 0, 1).on_complete(count);
    run(0.5);

    // The scale tween was made on the transform and the other on the rectangle, yet killing by the
    // rectangle takes both. Neither jumps to its end nor calls its callback.
    EXPECT_EQ(tween::kill(rect), 2) << "a rectangle and its transform are one target";
    EXPECT_NEAR(o.transform().local_scale().x, 1.5f, 1e-4f) << "left where it was";
    EXPECT_NEAR(rect.anchored_position.x, 50, 1e-4f);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(fill.active()) << "the image is a target of its own";

    // Completing sets the final value and calls the callback at once, without a frame. The second
    // call returns 0 because the tween is no longer there to be completed again.
    EXPECT_EQ(tween::kill(image, true), 1);
    EXPECT_EQ(image.fill_amount(), 0.0f) << "completing jumps to the end";
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tween::kill(image, true), 0);
    run(1);
    EXPECT_EQ(completions, 1);
    EXPECT_NEAR(o.transform().local_scale().x, 1.5f, 1e-4f);
}

TEST_F(TweenTest, ATweenWhoseTargetOrMakerIsDestroyedEndsSilently) {
    auto& thing = object("Thing");
    int completions = 0;
    auto t =
        tween::local_position(thing.transform(), {1, 0, 0}, 1).on_complete([&] { ++completions; });
    auto& keeper = object("Keeper");
    auto s = tween::sequence();
    s.append(tween::local_position(keeper.transform(), {1, 0, 0}, 1));
    s.join(tween::scale(thing.transform(), {2, 2, 2}, 1));

    // Made by a behaviour whose callbacks use it: they must never run once it is gone.
    auto& maker_object = object("Maker");
    auto& maker = *maker_object.add_component<TestTweenMaker>();
    auto& mover = object("Mover");
    // Runs the lambda as a call of the maker, so both tweens made inside belong to it. The mover's
    // tween therefore has an owner separate from its target, and the target outlives it.
    engine_.world().guarded(&maker, "test", [&] {
        maker.call_later();
        tween::local_position(mover.transform(), {5, 0, 0}, 1);
    });
    // The sequence counts as one and its two members are not counted apart: the thing's tween, the
    // sequence, the delayed call and the mover's tween.
    EXPECT_EQ(tween::active_count(), 4);

    run(0.25);
    // Ends the thing's own tween and also the sequence, which has a member scaling the thing, even
    // though the keeper it also moves is still alive.
    pt::destroy(thing);
    pt::destroy(maker_object);
    run(0.25);
    // Long enough for everything to have finished had it gone on: the mover would be at 5 and the
    // callbacks would have run.
    run(2);
    EXPECT_FALSE(t.active());
    EXPECT_FALSE(s.active()) << "a sequence ends with any of its targets";
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tween::active_count(), 0);
    EXPECT_LT(x(mover), 5) << "stopped where its maker went";
    // The text after << is evaluated only when the check fails, that is when there is a line, so
    // front() is never called on an empty list.
    EXPECT_TRUE(pt::log::lines().empty()) << pt::log::lines().front().text;
}

TEST_F(TweenTest, CompletionCallbacksComeOnceEvenWhenTheyStartTheNextTween) {
    auto& o = object("Hopper");
    int completions = 0, chained = 0;
    // No duration: it reaches its end in the frame it was made in and says so once.
    tween::local_position(o.transform(), {1, 0, 0}, 0).on_complete([&] {
        ++completions;
        tween::local_position(o.transform(), {2, 0, 0}, 0.5f).on_complete([&] { ++chained; });
    });
    // A single frame. The tween made in the callback must not advance in the frame that made it,
    // or x would already have left 1.
    run(0.25);
    EXPECT_NEAR(x(o), 1, 1e-6f);
    EXPECT_EQ(completions, 1);
    run(2);
    EXPECT_NEAR(x(o), 2, 1e-6f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(chained, 1);

    // Records are reused: a long run of short tweens does not grow the pool.
    const std::size_t pool = engine_.tweens().pool_size();
    // Each run is one frame, enough to finish a tween of no duration, so its record is free again
    // before the next is made. A pool that kept finished records would grow by up to a hundred.
    for (int i = 0; i < 100; ++i) {
        tween::local_position(o.transform(), {0, 0, 0}, 0);
        run(0.25);
    }
    EXPECT_LE(engine_.tweens().pool_size(), pool);
}

TEST_F(TweenTest, CallbacksMayKillAndMakeTweensWhileTheTweensStep) {
    auto& a = object("A");
    auto& b = object("B");
    // A's end kills B's tween and starts more, from inside the step; so many that the pool
    // has to grow while the step is under way.
    tween::local_position(b.transform(), {1, 0, 0}, 1).set_ease(Ease::linear);
    // The 0.25 expected of B below depends on B's move having been stepped in this frame before
    // this callback kills it; stopped earlier, B would still be at 0.
    tween::local_position(a.transform(), {1, 0, 0}, 0.25f).on_complete([&b] {
        EXPECT_EQ(tween::kill(b.transform()), 1);
        for (int i = 0; i < 200; ++i) tween::scale(b.transform(), {2, 2, 2}, 0.25f);
    });
    // A sequence whose callback kills it: what comes after the callback never plays.
    auto s = tween::sequence();
    // The handle is kept so that the test can ask about the member after its sequence is killed.
    // Had it played, A would end at 5 rather than 1.
    tween::Tween later = tween::local_position(a.transform(), {5, 0, 0}, 1);
    s.append(tween::scale(a.transform(), {3, 3, 3}, 0.25f));
    s.callback([&s] { s.kill(); });
    s.append(later);
    run(0.25);
    EXPECT_FALSE(s.active());
    EXPECT_FALSE(later.active()) << "a member ends with its sequence";
    EXPECT_NEAR(x(b), 0.25f, 1e-4f) << "stopped where the kill found it";
    // Only the tweens made in the callback are left. They last 0.25 s, as long as this frame, so a
    // count of 200 also shows that none was stepped in the frame it was made in.
    EXPECT_EQ(tween::active_count(), 200);
    run(0.25);
    EXPECT_NEAR(b.transform().local_scale().x, 2, 1e-4f);
    EXPECT_NEAR(x(a), 1, 1e-4f);
    EXPECT_EQ(tween::active_count(), 0);
}

TEST_F(TweenTest, RotationTakesTheShortestWayOrTheFullWay) {
    struct Case {
        RotateMode mode;
        Vec3 to;
        float halfway_yaw;  // degrees, 0 to 360
        float end_yaw;
    };
    // For 270 from 0 the shortest way is 90 back, so halfway is -45, read as 315, while the full
    // way passes 135. In the add modes `to` is an amount: 30 + 45 = 75 halfway, and 30 - 45 = -15,
    // read as 345.
    const Case cases[] = {
        {RotateMode::shortest_way, {0, 270, 0}, 315, 270},  // a quarter turn back
        {RotateMode::full_way, {0, 270, 0}, 135, 270},
        {RotateMode::shortest_way, {0, 360, 0}, 0, 0},  // already there
        {RotateMode::full_way, {0, 360, 0}, 180, 0},
        {RotateMode::local_axis_add, {0, 90, 0}, 75, 120},  // from 30
        {RotateMode::world_axis_add, {0, -90, 0}, 345, 300},
    };
    for (const Case& c : cases) {
        auto& o = object("Turner");
        // Starting at 30 tells adding from going to a target: adding 90 ends at 120, while turning
        // to 90 would end at 90. From 0 both would look alike.
        const bool from_30 =
            c.mode == RotateMode::local_axis_add || c.mode == RotateMode::world_axis_add;
        o.transform().set_local_euler_angles({0, from_30 ? 30.0f : 0.0f, 0});
        tween::local_rotation(o.transform(), c.to, 1, c.mode).set_ease(Ease::linear);
        const std::string name = pt::enum_name(c.mode) + " to " + std::to_string(c.to.y);
        run(0.5);
        // Compared by the distance round the circle, because an angle of 0 may be read back as
        // just under 360.
        EXPECT_NEAR(apart(o.transform().local_euler_angles().y, c.halfway_yaw), 0, 0.01f) << name;
        run(0.5);
        EXPECT_NEAR(apart(o.transform().local_euler_angles().y, c.end_yaw), 0, 0.01f) << name;
        pt::destroy(o);
        run(0.01);
    }
}

TEST_F(TweenTest, ASequenceMovesAndTurnsACameraRigTogether) {
    auto& rig = object("Rig");
    auto& parent = object("Stand");
    rig.transform().set_parent(&parent.transform(), false);
    parent.transform().set_position({0, 0, 10});
    auto s = tween::sequence();
    // Both members work on world values. The target's z equals the stand's, so only x travels, and
    // the join turns the rig over the same two seconds.
    s.append(tween::position(rig.transform(), {4, 0, 10}, 2).set_ease(Ease::linear));
    s.join(tween::rotation(rig.transform(), {0, 90, 0}, 2).set_ease(Ease::linear));
    run(1);
    EXPECT_NEAR(rig.transform().position().x, 2, 1e-4f);
    EXPECT_NEAR(rig.transform().euler_angles().y, 45, 0.01f);
    run(1);
    EXPECT_NEAR(rig.transform().position().x, 4, 1e-4f);
    EXPECT_NEAR(rig.transform().euler_angles().y, 90, 0.01f);
}

TEST_F(TweenTest, ASceneFileNamesEasesLoopKindsAndRotateModes) {
    write_content("scenes/tweener.json", R"({"objects": [{"name": "T", "components": [
        {"type": "TestTweenSettings", "fields": {
            "ease": "in_out_back", "loop_type": "yoyo", "rotate_mode": "world_axis_add"}}]}]})");
    // A failed load must end the test here, since the lookup below needs the loaded object.
    ASSERT_TRUE(engine_.scenes().load_file_now("scenes/tweener.json", pt::LoadMode::additive));
    auto& settings = pt::testing::component_at<TestTweenSettings>("T");
    EXPECT_EQ(settings.ease, Ease::in_out_back);
    EXPECT_EQ(settings.loop_type, LoopType::yoyo);
    EXPECT_EQ(settings.rotate_mode, RotateMode::world_axis_add);
}

TEST_F(TweenTest, ASequenceTakesOnlyFreshTweensBeforeItStarts) {
    expect_error("tween: only a fresh tween that is not a sequence can join a sequence");
    expect_error("tween: a sequence takes members only before it starts");
    auto& o = object("Thing");
    auto old = tween::local_position(o.transform(), {1, 0, 0}, 1);
    // One frame is enough to make the tween no longer fresh. The refused append leaves it outside
    // the sequence, running as before.
    run(0.25);
    auto s = tween::sequence();
    s.append(old);
    EXPECT_EQ(
        pt::log::count("tween: only a fresh tween that is not a sequence can join a sequence"), 1u);
    EXPECT_TRUE(old.active()) << "it plays on by itself";
    // Accepted, because no frame has passed since the sequence was made. The frame after it starts
    // the sequence, so the next append is refused though its tween is fresh.
    s.append(tween::scale(o.transform(), {2, 2, 2}, 1));
    run(0.25);
    s.append(tween::scale(o.transform(), {3, 3, 3}, 1));
    EXPECT_EQ(pt::log::count("tween: a sequence takes members only before it starts"), 1u);
    pt::log::clear();
}

}  // namespace
