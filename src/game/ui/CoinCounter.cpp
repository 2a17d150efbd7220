#include "game/ui/CoinCounter.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/audio/FeedbackSound.h"
#include "game/state/PrefsKeys.h"
#include "platform/fault.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/tween.h"

namespace {

constexpr float kPi = 3.14159265f;
// The coins leave from a small ring round the source, not from one point, and rise a little on
// their way, so a handful reads as a handful.
constexpr float kScatter = 36;  // canvas units
constexpr float kArc = 70;      // canvas units at the flight's middle
constexpr float kGoldenAngle = 2.39996323f;

}  // namespace

void CoinCounter::Show(pt::Text& text, int balance) {
    if (auto* counter = text.get_component<CoinCounter>())
        counter->CountTo(balance);
    else
        text.text = std::to_string(balance);
}

pt::Text& CoinCounter::Label() {
    auto* text = get_component<pt::Text>();
    if (!text) pt::scene_fault("CoinCounter on \"" + game_object().path() + "\" has no Text");
    return *text;
}

void CoinCounter::Write(int value) {
    shown_ = value;
    Label().text = std::to_string(value);
}

void CoinCounter::awake() {
    Finish(pt::prefs::get_int(Keys::TotalCoinsEarned, Keys::DefaultInt));
    if (flyingCoins.empty()) return;
    // Every coin must be placeable on the counter's canvas whatever the screen's shape; one
    // that is not is named now, once, rather than at the first payment.
    CanvasPoint here;
    if (!CanvasPoint::Of(game_object(), here))
        throw pt::SceneFault("the counter must lie on a canvas for its coins to fly to it", id(),
                             "flyingCoins");
    for (int k = 0; k < flyingCoins.size(); ++k) {
        pt::GameObject& coin = pt::require(flyingCoins[k]);
        CanvasPoint on;
        if (CanvasPoint::Of(coin, on) != CanvasPoint::Of(game_object(), here) ||
            !CanvasPoint::Place(coin, on))
            throw pt::SceneFault(
                "a flying coin must lie on the counter's canvas, under a parent that stretches "
                "with it: a fixed-size one holds no place that serves every screen shape",
                id(), "flyingCoins[" + std::to_string(k) + "]");
    }
}

void CoinCounter::on_disable() {
    if (running_) Finish(to_);
}

void CoinCounter::SetFlyFrom(pt::GameObject* from) {
    flyFrom = from;
}

void CoinCounter::CountTo(int balance) {
    // Below the last balance is coins spent, even while an earlier reward still counts: the
    // new balance at once, never a number on the way to one the wallet no longer holds.
    if (!hasValue_ || !game_object().active_in_hierarchy() || balance < to_) {
        Finish(balance);
        return;
    }
    if (balance == to_) return;  // shown, or on its way there
    from_ = shown_;
    to_ = balance;
    elapsed_ = 0;
    landed_ = 0;
    running_ = true;
    HideCoins();
    FindEnds();
}

void CoinCounter::FindEnds() {
    // Taken again every frame of a flight: the panel the coins leave from may still be popping
    // in, and the screen may turn.
    const pt::GameObject* canvas = CanvasPoint::Of(game_object(), destination_);
    canFly_ = canvas != nullptr;
    const pt::GameObject* from = flyFrom.get();
    if (!from || !from->active_in_hierarchy() || CanvasPoint::Of(*from, source_) != canvas)
        source_ = CanvasPoint::Middle();
}

void CoinCounter::Finish(int balance) {
    hasValue_ = true;
    running_ = false;
    from_ = to_ = balance;
    Write(balance);
    HideCoins();
}

void CoinCounter::HideCoins() {
    for (const pt::Ref<pt::GameObject>& coin : flyingCoins)
        if (pt::GameObject* c = coin.get()) c->set_active(false);
}

void CoinCounter::Fly(pt::GameObject& coin, int index, float t) {
    const float angle = kGoldenAngle * static_cast<float>(index);
    const CanvasPoint start = source_.Moved(pt::Vec2(std::cos(angle), std::sin(angle)) * kScatter);
    const float along = pt::tween::evaluate(pt::Ease::in_out_sine, t);
    const float lift = std::sin(kPi * t);
    const CanvasPoint at = CanvasPoint::Lerp(start, destination_, along).Moved({0, kArc * lift});
    if (!CanvasPoint::Place(coin, at)) return;
    const float grow = 1 + 0.3f * lift;
    coin.transform().set_local_scale({grow, grow, 1});
    coin.set_active(true);
}

void CoinCounter::update() {
    if (!running_) return;
    elapsed_ += pt::time::unscaled_delta();
    const float now = static_cast<float>(elapsed_);
    const int n = flyingCoins.size();
    const float flight = std::max(flightTime, 0.0f);
    const float span = std::max(countTime, 0.0f);
    const float step = n > 1 ? span / static_cast<float>(n - 1) : 0;
    bool tick = false;
    if (n > 0) FindEnds();
    for (int k = 0; k < n; ++k) {
        pt::GameObject* coin = flyingCoins[k].get();
        const float leave = delay + step * static_cast<float>(k);
        if (!coin || now < leave) continue;
        if (now >= leave + flight) {
            coin->set_active(false);
            if (k >= landed_) {
                landed_ = k + 1;
                tick = true;
            }
            continue;
        }
        if (canFly_) Fly(*coin, k, flight > 0 ? (now - leave) / flight : 1);
    }
    if (tick) PlayFeedbackSound(landSound);

    // The number follows the landings: from the balance before at the first to the new one at
    // the last, rounded down, so it never shows more than the wallet holds.
    const float countFrom = delay + flight;
    const float u = span > 0 ? std::clamp((now - countFrom) / span, 0.0f, 1.0f)
                             : (now >= countFrom ? 1.0f : 0.0f);
    const long long gain = static_cast<long long>(to_) - from_;
    const long long part =
        std::min(gain, static_cast<long long>(std::floor(static_cast<double>(gain) * u)));
    const int value = static_cast<int>(from_ + part);
    if (value != shown_) Write(value);
    if (u >= 1 && landed_ >= n) Finish(to_);
}

void CoinCounter::reflect(pt::TypeBuilder<CoinCounter>& t) {
    t.field("flyFrom", &CoinCounter::flyFrom)
        .field("flyingCoins", &CoinCounter::flyingCoins)
        .field("delay", &CoinCounter::delay)
        .field("flightTime", &CoinCounter::flightTime)
        .field("countTime", &CoinCounter::countTime)
        .field("landSound", &CoinCounter::landSound)
        .op("CountTo", &CoinCounter::CountTo)
        .op("SetFlyFrom", &CoinCounter::SetFlyFrom);
}
