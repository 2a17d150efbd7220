#include "game/state/DailyPrizeHandler.h"

#include <string>

#include "game/state/CoinMath.h"
#include "game/state/PrefsKeys.h"
#include "game/state/StoreScriptHandler.h"
#include "platform/daily_rewards.h"
#include "platform/log.h"
#include "platform/store.h"

namespace {
// One registration per handler component: registering again under the same owner and key
// replaces the earlier one instead of adding a second payment.
constexpr const char* kPrizeClaimedKey = "DailyPrizeHandler.onPrizeClaimed";
}  // namespace

void DailyPrizeHandler::registerWithCalendar() {
    pt::DailyRewards* calendar = pt::DailyRewards::instance();
    if (!calendar) return;
    // The handler holds only this component's id: once the component is destroyed the event
    // drops it, so the lambda never runs on a dead object.
    pt::Ref<DailyPrizeHandler> self(this);
    calendar->prize_claimed.add(id(), kPrizeClaimedKey, [self](int index) {
        if (DailyPrizeHandler* h = self.get()) h->onPrizeClaimed(index);
    });
}

void DailyPrizeHandler::on_enable() {
    registerWithCalendar();
}

void DailyPrizeHandler::start() {
    registerWithCalendar();
}

void DailyPrizeHandler::on_disable() {}

void DailyPrizeHandler::onPrizeClaimed(int index) {
    pt::DailyRewards* calendar = pt::DailyRewards::instance();
    if (!calendar) return;
    const pt::DailyPrize& prize = calendar->prize(index);
    pt::log::info(prize.unit);
    pt::log::info(std::to_string(prize.reward));

    const int balance = pt::prefs::get_int(Keys::TotalCoinsEarned, Keys::DefaultInt);
    const int paid = saturatingAdd(balance, prize.reward);
    pt::prefs::set_int(Keys::TotalCoinsEarned, paid);
    // The prize is paid outside the usual play flow; make it durable at once.
    pt::prefs::flush();

    // Whatever shows the balance (the main menu's coin text among them) hears of it as of any
    // other payment.
    if (StoreScriptHandler* wallet = StoreScriptHandler::storeScript.get())
        wallet->coinsChanged.raise(paid);
}

void DailyPrizeHandler::reflect(pt::TypeBuilder<DailyPrizeHandler>& t) {
    t.op("onPrizeClaimed", &DailyPrizeHandler::onPrizeClaimed);
}
