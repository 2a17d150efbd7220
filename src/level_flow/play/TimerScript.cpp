#include "level_flow/play/TimerScript.h"

#include <cmath>
#include <cstdio>

#include "level_flow/play/GameplayScript_Handler.h"
#include "platform/math.h"
#include "platform/time.h"

namespace {
// The offer opens once this little is left, not at 0.
constexpr float OfferThreshold = 0.5f;
constexpr float RedBelow = 10.0f;
// The ring fills per frame, not per second, so it keeps its pace during a pause.
constexpr float RingPerFrame = 0.004f;
constexpr float RingFull = 0.99f;
constexpr double TickWait = 0.01;
}  // namespace

void TimerScript::reflect(pt::TypeBuilder<TimerScript>& t) {
    t.field("timerText", &TimerScript::timerText)
        .field("time", &TimerScript::time)
        .field("stopTimer", &TimerScript::stopTimer)
        .field("stopSpinner", &TimerScript::stopSpinner);
}

std::string TimerScript::TimeText(double seconds) {
    // The last tick before the offer opens can take the time just below zero; the player
    // sees 00:00 then rather than a negative minute.
    if (!(seconds > 0)) seconds = 0;
    // To the microsecond: a sum of frames that means a whole minute or a half second is that,
    // not a hair below it (which read 00:60 for 01:00, or 14 for 14.5).
    if (seconds < 1e9) seconds = std::round(seconds * 1e6) / 1e6;
    int minutes = static_cast<int>(std::floor(seconds / 60));
    // Rounded half away from zero, so 59.5 s and more of the minute show as 60.
    int rest = static_cast<int>(std::lround(std::fmod(seconds, 60.0)));
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "Time Left: %02d:%02d", minutes, rest);
    return buffer;
}

void TimerScript::start() {
    start_routine(StartCoundownTimer());
}

pt::Routine TimerScript::StartCoundownTimer() {
    // Each call begins a new chain and retires any older one, so the countdown never runs
    // twice as fast when the offer is accepted while a tick of the old chain is still due.
    return Tick(pt::Ref<TimerScript>(this), ++chain);
}

pt::Routine TimerScript::Tick(pt::Ref<TimerScript> timer, int chainId) {
    TimerScript* t = timer.get();
    if (!t || t->stopTimer || t->chain != chainId) co_return;
    t->CountDown(pt::time::precise_delta());
    co_await pt::wait_seconds(TickWait);

    // The tick may have been started on the level controller; the timer can be gone by now.
    t = timer.get();
    if (!t || t->chain != chainId) co_return;
    pt::Text& text = pt::require(t->timerText);
    text.text = TimeText(t->Remaining());
    if (t->time < RedBelow) text.color = pt::Color::red();
    // The successor runs on the timer itself: it ends with the timer's object.
    if (t->game_object().active_in_hierarchy()) t->start_routine(Tick(timer, chainId));
}

double TimerScript::Remaining() const {
    return counting && time == counted ? remaining : pt::as_written(time);
}

void TimerScript::CountDown(double seconds) {
    remaining = Remaining() - seconds;
    time = counted = static_cast<float>(remaining);
    counting = true;
}

void TimerScript::late_update() {
    GameplayScript_Handler& controller =
        pt::require(GameplayScript_Handler::gsh, "GameplayScript_Handler.gsh");
    if (time <= OfferThreshold && !stopTimer) {
        stopTimer = true;
        controller.rewardedAd->set_active(true);
    }
    if (!stopTimer) return;

    pt::Image& ring = *controller.spinnerImage;
    if (!stopSpinner) ring.set_fill_amount(ring.fill_amount() + RingPerFrame);
    if (ring.fill_amount() > RingFull) {
        controller.levelFail_CompleteStatusEvent(false);
        // Off with the check and any countdown routine: the level fails exactly once.
        game_object().set_active(false);
    }
}
