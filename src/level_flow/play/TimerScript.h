// The countdown of a timed level. It shows "Time Left: MM:SS", turns the text red for the last
// ten seconds (and keeps it red), and when at most half a second is left opens the level
// controller's time-extension offer, whose ring fills by 0.004 every frame; a full ring fails
// the level and switches the timer's object off. Accepting the offer
// (GameplayScript_Handler::VideoRewarded) adds time and starts the countdown again.
//
// The countdown is a chain of one-tick routines: each tick takes the last frame's scaled
// duration off `time`, waits 0.01 s of game time, writes the text and starts its successor.
// So it runs in step with game time and nearly stands still during a pause, while the offer's
// ring, checked after every frame's updates, fills at the same pace whatever the time scale.
#pragma once

#include <string>

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

class TimerScript : public pt::Behaviour {
  public:
    // Handed over by the level model.
    pt::Ref<pt::Text> timerText;
    // Remaining seconds; the level model sets it from timeAloted.
    float time = 1200;
    // The countdown is stopped: time ran out, or the level is untimed.
    bool stopTimer = false;
    // The offer's ring must not fill (untimed levels).
    bool stopSpinner = false;

    // Starts the countdown.
    void start() override;
    // Time-out and offer handling, after every frame's updates.
    void late_update() override;
    // One countdown tick; it starts the next one itself.
    pt::Routine StartCoundownTimer();

    // "Time Left: " + whole minutes + ":" + the rounded rest of the seconds, two digits each.
    static std::string TimeText(double seconds);

    static void reflect(pt::TypeBuilder<TimerScript>& t);

  private:
    static pt::Routine Tick(pt::Ref<TimerScript> timer, int chainId);
    // Takes a frame's duration off the time left.
    void CountDown(double seconds);
    // The time left at the countdown's own precision.
    double Remaining() const;
    // The chain of ticks that may run; older chains end at their next step.
    int chain = 0;
    // The countdown keeps its sum in double precision, and `time` is its float: a float that
    // took one frame's rounding at every tick was a frame off after a minute. `counted` is the
    // float last written, so that a time set from outside (the offer's extra seconds) is seen.
    double remaining = 0;
    float counted = 0;
    bool counting = false;
};
