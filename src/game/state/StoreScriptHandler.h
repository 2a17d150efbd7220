// The coin wallet of the level flow: the "TotalCoinsEarned" key behind one long-lived object,
// plus the two economy tables set in the scene (coins per level, price per character).
//
// One wallet serves the whole run: the first one created becomes `storeScript` and survives
// scene changes; a copy that a later scene brings along destroys its own object.
//
// Adding coins: form the sum with saturatingAdd (state/CoinMath.h), never with `+`:
//   w->setTotalEarnedCoins(saturatingAdd(w->getTotalEarnedCoins(), amount));
// Spending: check the balance first (buyCurrentProduct or a comparison with the price) and
// subtract only when it covers the price; an equal balance is enough.
//
// Whatever shows the balance on screen while coins can change under it (the level's coin
// texts, paid at the level's end) registers with coinsChanged instead of reading the key
// once: a shown balance must never differ from the wallet.
#pragma once

#include "game/state/CoinMath.h"
#include "platform/editor_array.h"
#include "platform/event.h"
#include "platform/handle.h"
#include "platform/object.h"

class StoreScriptHandler : public pt::Behaviour {
  public:
    // The live wallet; empty until the first one has been created.
    static inline pt::Ref<StoreScriptHandler> storeScript;

    // Element i: coins paid for completing level i.
    pt::EditorArray<int> rewardPerLevels;
    // Element i: price in coins of character i of the character store.
    pt::EditorArray<int> costOfProduct;
    // Raised with the new balance after every write of it: by setTotalEarnedCoins, and by
    // the daily prize, which writes the key itself.
    pt::Event<int> coinsChanged;

    void awake() override;

    // Writes the new balance to the store, then raises coinsChanged.
    void setTotalEarnedCoins(int temp);
    // The stored balance (0 when none).
    int getTotalEarnedCoins();
    int getRewardOfLevel(int temp);
    int returnCostOfProduct(int temp);
    // Whether the balance covers character temp's price; subtracts nothing.
    bool buyCurrentProduct(int temp);
    // First-run grant: sets (not adds) the balance to temp, once per install.
    void firstTimeComing(int temp);

    static void reflect(pt::TypeBuilder<StoreScriptHandler>& t);

  private:
    // Copy of the balance last read or written; never used for a decision.
    int totalEarnedCoins = 0;
};
