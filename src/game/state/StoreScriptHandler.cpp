/*
 * Keeps the coin balance in the preferences store and looks up level rewards and character prices
 * by index. The purchase check reads the balance through the getter and the first-run grant writes
 * it through the setter, so a grant also reaches the listeners.
 */
#include "game/state/StoreScriptHandler.h"

#include "game/state/PrefsKeys.h"
#include "platform/store.h"

void StoreScriptHandler::awake() {
    // The first wallet of the run serves every later scene; a later scene's copy removes
    // itself at the end of the frame.
    if (!storeScript)
        storeScript = this;
    else
        pt::destroy(game_object());
    pt::dont_destroy_on_load(game_object());
}

void StoreScriptHandler::setTotalEarnedCoins(int temp) {
    totalEarnedCoins = temp;
    // Stored before the event is raised, so a listener that reads the key sees the new balance.
    pt::prefs::set_int(Keys::TotalCoinsEarned, temp);
    coinsChanged.raise(temp);
}

int StoreScriptHandler::getTotalEarnedCoins() {
    // Read afresh on each call, because the daily prize writes the key without going through the
    // setter.
    totalEarnedCoins = pt::prefs::get_int(Keys::TotalCoinsEarned, Keys::DefaultInt);
    return totalEarnedCoins;
}

int StoreScriptHandler::getRewardOfLevel(int temp) {
    return rewardPerLevels[temp];
}

int StoreScriptHandler::returnCostOfProduct(int temp) {
    return costOfProduct[temp];
}

bool StoreScriptHandler::buyCurrentProduct(int temp) {
    // With a balance of 100, a price of 100 passes and 101 does not.
    return getTotalEarnedCoins() >= costOfProduct[temp];
}

void StoreScriptHandler::firstTimeComing(int temp) {
    // A missing key reads as DefaultInt, so the grant relies on that equalling FlagClear.
    if (pt::prefs::get_int(Keys::FirstTimeComing_1, Keys::DefaultInt) != Keys::FlagClear) return;
    pt::prefs::set_int(Keys::FirstTimeComing_1, Keys::FlagSet);
    setTotalEarnedCoins(temp);
}

void StoreScriptHandler::reflect(pt::TypeBuilder<StoreScriptHandler>& t) {
    t.field("rewardPerLevels", &StoreScriptHandler::rewardPerLevels)
        .field("costOfProduct", &StoreScriptHandler::costOfProduct)
        .op("setTotalEarnedCoins", &StoreScriptHandler::setTotalEarnedCoins)
        .op("getTotalEarnedCoins", &StoreScriptHandler::getTotalEarnedCoins)
        .op("getRewardOfLevel", &StoreScriptHandler::getRewardOfLevel)
        .op("returnCostOfProduct", &StoreScriptHandler::returnCostOfProduct)
        .op("buyCurrentProduct", &StoreScriptHandler::buyCurrentProduct)
        .op("firstTimeComing", &StoreScriptHandler::firstTimeComing);
}
