// Coin arithmetic shared by everything that pays coins into the wallet.
//
// The balance is a 32-bit signed int in the settings store. A plain `a + b` past the largest
// int wraps to a large negative balance (undefined behaviour in C++ besides), which would
// wipe out a player's coins. Every caller that adds coins forms the sum here instead:
//
//   store->setTotalEarnedCoins(saturatingAdd(store->getTotalEarnedCoins(), reward));
//
// Users: the level completion (GameplayScript_Handler), the rewarded coin videos
// (LevelManager, the character store) and the daily prize claim (DailyPrizeHandler).
// Spending needs no helper: a spender subtracts a non-negative price only after checking
// that the balance covers it.
#pragma once

#include <climits>

// a + b, held at INT_MAX (or INT_MIN) instead of wrapping.
constexpr int saturatingAdd(int a, int b) {
    if (b > 0 && a > INT_MAX - b) return INT_MAX;
    if (b < 0 && a < INT_MIN - b) return INT_MIN;
    return a + b;
}
