// The countdown of a timed level, on the level gameplay fixture: the text, the red last ten
// seconds, the time-extension offer and its ring, accepting the offer, and untimed levels.
//
// Frame by frame: in frame 1 the controller activates the level root, whose level model sets up
// and activates the timer, so the timer's first tick and first end-of-frame check are in
// frame 1 as well.
#include <gmock/gmock.h>

#include <cstdio>
#include <string>

#include "gameplay_fixture.h"

namespace {
using pt::testing::LevelSettings;
using ::testing::IsEmpty;

// The tests count frames from this value, so a change in when the timer starts is made in one
// place.
constexpr int TimerFirstFrame = 1;

// The fields not set here keep the defaults of LevelSettings.
LevelSettings Timed(float seconds) {
    LevelSettings s;
    s.timed = true;
    s.timeAloted = seconds;
    return s;
}

class CountdownTest : public pt::testing::GameplayTest {
  protected:
    TimerScript& Timer() { return component_at<TimerScript>("Level0/Timer"); }
    const pt::Text& TimeText() { return component_at<pt::Text>("Canvas/TimeBar/Text"); }
    float Ring() { return component_at<pt::Image>("Canvas/Offer/Ring").fill_amount(); }
};

TEST(CountdownText, MinutesAndRoundedSecondsWithTwoDigitsEach) {
    struct Case {
        float seconds;
        const char* text;
    };
    // The minutes are split off before the seconds are rounded, so 59.7 gives 0 minutes and 60
    // seconds, not 01:00. Halves go up: 74.5 leaves 14.5 seconds, shown as 15.
    for (const Case& c : {Case{75, "Time Left: 01:15"}, Case{74.4f, "Time Left: 01:14"},
                          Case{74.5f, "Time Left: 01:15"}, Case{59.7f, "Time Left: 00:60"},
                          Case{9.9f, "Time Left: 00:10"}, Case{1200, "Time Left: 20:00"},
                          Case{0.4f, "Time Left: 00:00"},
                          // the last tick before the offer can pass zero: never a negative minute
                          Case{-0.0167f, "Time Left: 00:00"}}) {
        EXPECT_EQ(TimerScript::TimeText(c.seconds), c.text) << c.seconds;
    }
}

// At 60 frames a second the text reads the exact time left at every whole second: a float
// that took each frame's rounding was 12 ms short after a minute and read 00:60 for 01:00.
TEST_F(CountdownTest, EveryWholeSecondReadsTheExactTimeLeft) {
    for (const float allowance : {75.0f, 120.0f, 74.5f}) {
        SCOPED_TRACE(std::to_string(allowance) + " s allowed");
        play({Timed(allowance)});
        frames(TimerFirstFrame);
        const int halves = static_cast<int>(allowance * 2);
        // The text of frame k shows what k - 1 ticks left.
        for (int second = 1; 2 * second + 20 <= halves; ++second) {
            frames(60);
            const int left = halves - 2 * second;  // in half seconds
            char expected[32];
            std::snprintf(expected, sizeof expected, "Time Left: %02d:%02d", left / 120,
                          (left % 120 + 1) / 2);  // halves away from zero
            ASSERT_EQ(TimeText().text, expected) << second << " s into the level";
        }
    }
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(CountdownTest, CountsDownWithGameTimeAndShowsTheTimeLeft) {
    play({Timed(75)});
    frames(TimerFirstFrame);
    EXPECT_TRUE(active("Level0/Timer"));
    EXPECT_TRUE(active("Canvas/TimeBar"));
    EXPECT_NEAR(Timer().time, 75 - 1.0 / 60, 1e-4) << "the first tick takes one frame";
    // After the second tick 74.97 seconds are left, which still rounds to 01:15.
    frames(1);
    EXPECT_EQ(TimeText().text, "Time Left: 01:15");
    EXPECT_EQ(TimeText().color, pt::Color::white());

    frames(60);
    // One frame, one more and then 60 make 62 ticks. That leaves 73.97 seconds, shown as 01:14.
    EXPECT_NEAR(Timer().time, 75 - 62.0 / 60, 1e-3) << "one frame's time per frame";
    EXPECT_EQ(TimeText().text, "Time Left: 01:14");

    // A pause nearly stops it.
    pt::time::set_scale(0.01f);
    const float before = Timer().time;
    engine_.run_seconds(2);
    EXPECT_NEAR(Timer().time, before, 0.01);
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(CountdownTest, TurnsRedBelowTenSecondsAndStaysRed) {
    // Starting a little above ten gives the loop some white frames to check before the limit is
    // crossed.
    play({Timed(10.2f)});
    frames(TimerFirstFrame + 1);
    while (Timer().time >= 10) {
        EXPECT_EQ(TimeText().color, pt::Color::white()) << Timer().time;
        frames(1);
    }
    // The colour is given one more frame to follow the time that ended the loop.
    frames(1);
    EXPECT_EQ(TimeText().color, pt::Color::red());

    // Writing the time directly skips almost ten seconds of play; 0.4 is already under the half
    // second at which the offer opens.
    Timer().time = 0.4f;  // let the offer open, then take it
    frames(2);
    ASSERT_TRUE(active("Canvas/Offer"));
    press("Canvas/Offer/Accept");
    frames(3);
    EXPECT_GT(Timer().time, 29);
    EXPECT_EQ(TimeText().text, "Time Left: 00:30");
    EXPECT_EQ(TimeText().color, pt::Color::red()) << "the colour is never set back";
}

TEST_F(CountdownTest, OfferOpensInTheFirstFrameWithAtMostHalfASecondLeft) {
    for (float allowance : {1.0f, 0.0f}) {
        SCOPED_TRACE(allowance);
        play({Timed(allowance)});
        frames(TimerFirstFrame - 1);
        // The time before each frame is kept, so the test can show that the offer did not open a
        // frame late.
        float previous = allowance;
        int frame = TimerFirstFrame - 1;
        // The limit of 200 frames ends the loop if the offer never opens; the assertion after it
        // then fails.
        while (!active("Canvas/Offer") && frame < 200) {
            previous = Timer().time;
            frames(1);
            ++frame;
        }
        ASSERT_TRUE(active("Canvas/Offer"));
        EXPECT_LE(Timer().time, 0.5f);
        // The offer is on time if it came in the timer's first frame, or if more than half a
        // second was left one frame earlier.
        EXPECT_TRUE(frame == TimerFirstFrame || previous > 0.5f)
            << "opened in frame " << frame << " with " << previous << " s left a frame earlier";
        if (allowance == 0) {
            EXPECT_EQ(frame, TimerFirstFrame) << "no time: the offer at once";
        }
        EXPECT_TRUE(Timer().stopTimer);
        EXPECT_NEAR(Ring(), 0.004f, 1e-6) << "the ring fills from the opening frame";

        const float left = Timer().time;
        frames(10);
        EXPECT_EQ(Timer().time, left) << "the countdown stands while the offer is open";
    }
}

TEST_F(CountdownTest, UnansweredOfferFailsTheLevelInIts248thFrameEvenWhenPaused) {
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "playing");
        play({Timed(0)});
        frames(TimerFirstFrame);  // the offer's first frame
        ASSERT_TRUE(active("Canvas/Offer"));
        // Going back opens the pause panel. The ring must still gain 0.004 in each frame, because
        // the offer runs by frames and not by game time.
        if (paused) back();
        frames(246);
        if (paused) {
            EXPECT_TRUE(active("Canvas/Pause"));
        }
        // The opening frame and 246 more make 247 steps of 0.004, so the ring stands at 0.988.
        EXPECT_NEAR(Ring(), 247 * 0.004f, 1e-4);
        EXPECT_TRUE(active("Level0/Timer")) << "247 frames: not yet";
        frames(1);
        EXPECT_FALSE(active("Level0/Timer")) << "the 248th frame fails the level";
        EXPECT_FALSE(active("Canvas/Failed")) << "the fail panel follows 2 s later";
        // The panel's 2 seconds are checked just for the run that is not paused: absent after 1.95
        // seconds, there after 2.05.
        if (!paused) {
            seconds(1.95);
            EXPECT_FALSE(active("Canvas/Failed"));
            seconds(0.1);
            EXPECT_TRUE(active("Canvas/Failed"));
        }
    }
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(CountdownTest, AcceptingTheOfferAddsTimeAndRunsOneCountdownAgain) {
    // Accepting in the very next frame races the last tick of the old countdown.
    for (int waited : {1, 30}) {
        SCOPED_TRACE(waited);
        play({Timed(0)});
        frames(TimerFirstFrame);
        ASSERT_TRUE(active("Canvas/Offer"));
        // With waited at 1 this runs no frame, so the press comes straight after the frame that
        // opened the offer.
        frames(waited - 1);
        press("Canvas/Offer/Accept");
        frames(1);
        EXPECT_FALSE(active("Canvas/Offer"));
        EXPECT_EQ(Ring(), 0.0f);
        EXPECT_FALSE(Timer().stopTimer);
        EXPECT_FALSE(Timer().stopSpinner);
        // The first tick takes the time from 0 to -1/60. Accepting adds 30 and the next tick takes
        // another 1/60, which leaves 29.967. The frames spent waiting cost nothing, as the
        // countdown stands during the offer.
        EXPECT_NEAR(Timer().time, 30 - 2.0 / 60, 1e-3) << "30 s added to what was left";

        const float after = Timer().time;
        frames(60);
        // If the old countdown were still running beside the new one, 60 frames would take 2
        // seconds instead of 1.
        EXPECT_NEAR(after - Timer().time, 1.0f, 1e-3) << "one countdown, at game speed";
        EXPECT_EQ(TimeText().text, "Time Left: 00:29");
        EXPECT_FALSE(active("Canvas/Offer"));
    }
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(CountdownTest, UntimedLevelNeverCounts) {
    play({LevelSettings{"Walk", false, 0, false, 60}});
    engine_.run_seconds(5);
    EXPECT_FALSE(active("Level0/Timer"));
    EXPECT_TRUE(Timer().stopTimer);
    EXPECT_TRUE(Timer().stopSpinner);
    // The timer still holds the 60 from the settings after five seconds of play.
    EXPECT_EQ(Timer().time, 60);
    EXPECT_FALSE(active("Canvas/TimeBar"));
    EXPECT_FALSE(active("Canvas/Offer"));

    // The objective's confirm only shows the countdown of a timed level.
    GameplayScript_Handler::gsh->displayTimerScript();
    EXPECT_FALSE(active("Level0/Timer"));
}

TEST_F(CountdownTest, CountdownStopsWithTheResultOfTheLevel) {
    play({Timed(3)});
    frames(TimerFirstFrame);
    GameplayScript_Handler::gsh->levelFail_CompleteStatusEvent(true);
    // Six seconds is twice the time allowed, so a countdown that kept running would have reached
    // the offer by now.
    seconds(6);
    EXPECT_TRUE(active("Canvas/Complete"));
    EXPECT_FALSE(active("Canvas/Offer")) << "no offer over the complete panel";
    EXPECT_FALSE(active("Canvas/Failed"));
    EXPECT_EQ(pt::time::scale(), 1.0f);
}

TEST_F(CountdownTest, OfferAcceptedAfterTheLevelFailedChangesNothing) {
    play({Timed(0)});
    // The first frame and 247 more reach the 248th frame of the offer, in which the level fails.
    frames(TimerFirstFrame + 247);
    ASSERT_FALSE(active("Level0/Timer"));
    const float left = Timer().time;
    press("Canvas/Offer/Accept");  // the offer is still on screen during the 2 s wait
    frames(1);
    EXPECT_EQ(Timer().time, left);
    EXPECT_FALSE(active("Level0/Timer"));
    // The late press must be refused aloud, and just once.
    EXPECT_EQ(pt::log::count("Level result already shown; ignoring the time extension"), 1u);
    // The fail panel still arrives on time, so the refused press has not cancelled the wait.
    seconds(2.05);
    EXPECT_TRUE(active("Canvas/Failed"));
    EXPECT_THAT(errors(), IsEmpty());
}

}  // namespace
