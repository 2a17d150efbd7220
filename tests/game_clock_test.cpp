// The game clock keeps whole frames whole: N frames of 1/60 s are N/60 s, a wait of 0.4 s is
// 24 such frames however long the game has run, and fixed steps fall on the frame their share
// of time says, never one later for a rounding of the sum.
#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/time.h"
#include "platform/tween.h"
#include "test_support.h"

using namespace pt;

namespace {

// Counts the frames from a wait's start to its end, for a routine, a delayed call, a tween's
// delayed call and a delayed destroy of the same length, all asked for in one per-frame call.
class LengthProbe : public Behaviour {
  public:
    double seconds = 0;
    bool asked = false;
    std::int64_t started = -1, routine_done = -1, call_done = -1, tween_done = -1;
    Ref<GameObject> doomed;
    void update() override {
        if (asked || seconds <= 0) return;
        asked = true;
        started = time::frame_count();
        start_routine(Wait());
        invoke("Called", seconds);
        tween::delayed_call(
            static_cast<float>(seconds), [this] { tween_done = time::frame_count(); }, false);
        if (doomed) destroy(*doomed, seconds);
    }
    Routine Wait() {
        co_await wait_seconds(seconds);
        routine_done = time::frame_count();
    }
    void Called() { call_done = time::frame_count(); }
    static void reflect(TypeBuilder<LengthProbe>& t) { t.op("Called", &LengthProbe::Called); }
};
OWN_COMPONENT(LengthProbe)

// The frame in which the last destroyed probe went.
std::int64_t ended = -1;
class EndProbe : public Behaviour {
  public:
    void on_destroy() override { ended = time::frame_count(); }
};
OWN_COMPONENT(EndProbe)

class StepCounter : public Behaviour {
  public:
    std::int64_t steps = 0;
    void fixed_update() override { ++steps; }
};
OWN_COMPONENT(StepCounter)

class GameClockTest : public pt::testing::EngineTest {
  protected:
    void run(int frames, double frame_seconds) {
        for (int i = 0; i < frames; ++i) engine_.step(frame_seconds);
    }
};

TEST_F(GameClockTest, TheClockAfterNFramesIsNTimesTheFrame) {
    auto* steps = object("S").add_component<StepCounter>();
    run(1, 1.0 / 60);  // its first frame starts it, before that frame's steps
    const std::int64_t before = steps->steps;
    for (int n = 2; n <= 7200; ++n) {
        engine_.step(1.0 / 60);
        ASSERT_NEAR(time::since_start(), n / 60.0, 1e-12) << "frame " << n;
        ASSERT_NEAR(time::real_since_start(), n / 60.0, 1e-12) << "frame " << n;
        // Steps of 0.02 s: five in every six frames, each on the frame that completes it.
        ASSERT_EQ(steps->steps - before, (5 * n) / 6 - (5 * 1) / 6) << "frame " << n;
    }
    EXPECT_FLOAT_EQ(time::delta(), 1.0f / 60);  // the API still hands out floats
}

TEST(GameClock, WaitsEndOnTheFrameTheirLengthMeans) {
    struct Case {
        const char* what;
        double frame;          // real length of each frame
        float scale;           // time scale
        double played_before;  // seconds of play before the wait starts
        double wait;           // the wait's length, as a double or as a float widened
        std::int64_t frames;   // frames from its start to its end
    };
    const Case cases[] = {
        {"a second at 60 frames a second", 1.0 / 60, 1, 0, 1, 60},
        {"two seconds, where a sum of doubles falls short", 1.0 / 60, 1, 0, 2, 120},
        {"the splash's 0.4 s, given as a float", 1.0 / 60, 1, 0, 0.4f, 24},
        {"the loader's 2.5 s", 1.0 / 60, 1, 0, 2.5f, 150},
        {"a tenth of a second as a float", 1.0 / 60, 1, 0, 0.1f, 6},
        {"0.4 s after an hour of play", 1.0 / 60, 1, 3600, 0.4f, 24},
        {"0.4 s at 30 frames a second", 1.0 / 30, 1, 0, 0.4f, 12},
        {"a second at 144 frames a second", 1.0 / 144, 1, 0, 1, 144},
        {"a pause at 0.01 stretches a second a hundredfold", 1.0 / 60, 0.01f, 0, 1, 6000},
        {"a quest pause at 0.001 stretches 0.02 s a thousandfold", 1.0 / 50, 0.001f, 0, 0.02f,
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine engine{engine::EngineOptions{}};  // each case on an engine of its own
        engine::SceneRecord& scene = engine.world().new_scene("Clock", 0, true);
        scene.single = true;
        GameObject& o = engine.world().create_object("Probe", scene);
        GameObject& doomed = engine.world().create_object("Doomed", scene);
        engine.world().activate_new(o);
        engine.world().activate_new(doomed);
        auto* probe = o.add_component<LengthProbe>();
        doomed.add_component<EndProbe>();
        ended = -1;
        probe->doomed = Ref<GameObject>(doomed);
        const auto played = static_cast<std::int64_t>(std::llround(c.played_before / c.frame));
        for (std::int64_t i = 0; i < played; ++i) engine.step(c.frame);
        time::set_scale(c.scale);
        probe->seconds = c.wait;
        const std::int64_t most = c.frames * 2 + 10;
        for (std::int64_t i = 0; i < most && ended < 0; ++i) engine.step(c.frame);
        EXPECT_EQ(probe->routine_done - probe->started, c.frames) << "the routine's wait";
        EXPECT_EQ(probe->call_done - probe->started, c.frames) << "the delayed call";
        EXPECT_EQ(probe->tween_done - probe->started, c.frames) << "the tween's delayed call";
        EXPECT_EQ(ended - probe->started, c.frames) << "the delayed destroy";
    }
}

TEST_F(GameClockTest, ATimeScaleGivenAsAFloatScalesByTheDecimalItWasWrittenAs) {
    auto* steps = object("S").add_component<StepCounter>();
    run(1, 1.0 / 50);
    const std::int64_t before = steps->steps;
    time::set_scale(0.01f);  // 0.0099999998 as a float
    EXPECT_FLOAT_EQ(time::scale(), 0.01f);
    run(100, 1.0 / 50);
    EXPECT_NEAR(time::since_start(), 0.02 + 100 * 0.02 * 0.01, 1e-12);
    EXPECT_EQ(steps->steps - before, 1) << "a hundred frames at a hundredth make one step";
}

}  // namespace
