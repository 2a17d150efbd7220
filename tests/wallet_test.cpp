// The coin wallet and the daily prize claim, driven through real scenes and a real store.
#include <gmock/gmock.h>

#include <climits>

#include "engine/settings_store.h"
#include "game/audio/SoundManager.h"
#include "game/state/CoinMath.h"
#include "game/state/DailyPrizeHandler.h"
#include "game/state/PrefsKeys.h"
#include "game/state/StoreScriptHandler.h"
#include "level_flow/menus/MainMenu_Manager.h"
#include "platform/daily_rewards.h"
#include "platform/fault.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "test_support.h"

namespace {

// A wallet on its own object, with a level-reward and a price table.
std::string wallet_scene(const std::string& name, const std::string& rewards,
                         const std::string& costs) {
    // The three strings are pasted into the JSON unescaped, so rewards and costs must be whole
    // arrays such as "[10, 20, 30]", and name must hold no quote or backslash.
    return R"({"objects": [{"name": ")" + name +
           R"(", "components": [{"type": "StoreScriptHandler", "fields": {"rewardPerLevels": )" +
           rewards + R"(, "costOfProduct": )" + costs + "}}]}]}";
}

class WalletTest : public pt::testing::EngineTest {
  protected:
    // The text is written before the load because the loader reads it back by path. Single mode
    // makes the new scene replace the current one, which is how the tests change scenes.
    pt::engine::SceneRecord* load(const std::string& file, const std::string& text) {
        write_content(file, text);
        return engine_.scenes().load_file_now(file, pt::LoadMode::single);
    }
    // The checks are EXPECT, not ASSERT, because gtest's fatal assertions need a void function.
    // The expected values in the wallet tests come from these tables, indexed from 0: rewards 10,
    // 20, 30 and prices 0, 50, 200.
    StoreScriptHandler& menu_wallet() {
        EXPECT_NE(load("scenes/menu.json", wallet_scene("Wallet", "[10, 20, 30]", "[0, 50, 200]")),
                  nullptr);
        EXPECT_TRUE(StoreScriptHandler::storeScript);
        return *StoreScriptHandler::storeScript;
    }

    // Must stay declared above store_path_: members are initialised in declaration order, and the
    // path is read from this scope.
    pt::testing::StoreScope store_scope_{engine_};
    const std::string store_path_ = store_scope_.path();
};

TEST_F(WalletTest, FirstWalletServesLaterScenesAndACopyRemovesItself) {
    StoreScriptHandler& first = menu_wallet();
    // Held as a Ref, not just the plain reference, so that the test can ask after the scene change
    // whether the wallet is still alive.
    pt::Ref<StoreScriptHandler> kept(first);
    frames(1);

    // The character store carries its own wallet, with other tables.
    ASSERT_NE(load("scenes/store.json", wallet_scene("StoreWallet", "[99]", "[99]")), nullptr);
    // Looked up before a frame has run, while the copy still exists. The Ref made from it turns
    // false once the object is destroyed.
    pt::GameObject* copy_object = pt::find_object("StoreWallet");
    ASSERT_NE(copy_object, nullptr);
    pt::Ref<pt::GameObject> copy(copy_object);
    EXPECT_EQ(StoreScriptHandler::storeScript, kept) << "the first wallet wins";

    frames(1);
    EXPECT_FALSE(copy) << "the copy's object is gone at the end of the frame";
    ASSERT_TRUE(kept) << "the first wallet survived the scene change";
    EXPECT_EQ(StoreScriptHandler::storeScript, kept);
    EXPECT_EQ(kept->game_object().scene_name(), "DontDestroyOnLoad");
    // Index 2 here and index 1 below both lie outside the second wallet's one-entry tables, so 30
    // and 50 can come from nowhere but the first wallet.
    EXPECT_EQ(kept->getRewardOfLevel(2), 30) << "the first wallet's tables are the ones used";
    EXPECT_EQ(kept->returnCostOfProduct(1), 50);
}

TEST_F(WalletTest, BuyCurrentProductComparesWithoutSpending) {
    StoreScriptHandler& wallet = menu_wallet();
    struct Case {
        int balance;
        int character;
        bool affordable;
    };
    const Case cases[] = {
        {50, 1, true},   // an equal balance is enough
        {49, 1, false},  // one coin short
        {0, 0, true},    // a free character on an empty wallet
        {500, 2, true}, {199, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("balance " + std::to_string(c.balance) + ", character " +
                     std::to_string(c.character));
        // Written straight to the preferences rather than through the wallet's setter, so the call
        // below has to compare against the stored value.
        pt::prefs::set_int(Keys::TotalCoinsEarned, c.balance);
        EXPECT_EQ(wallet.buyCurrentProduct(c.character), c.affordable);
        EXPECT_EQ(pt::prefs::get_int(Keys::TotalCoinsEarned), c.balance) << "nothing subtracted";
    }
    // The price table has three entries, 0 to 2, so 3 is the first index past its end.
    EXPECT_THROW(wallet.buyCurrentProduct(3), pt::SceneFault)
        << "a character outside the price table is a scene fault, not a read past the end";
}

TEST_F(WalletTest, FirstRunGrantSetsTheBalanceOnce) {
    StoreScriptHandler& wallet = menu_wallet();
    EXPECT_EQ(wallet.getTotalEarnedCoins(), 0) << "a fresh install has an empty wallet";

    // Coins earned before the grant is wired are replaced, not added to.
    wallet.setTotalEarnedCoins(70);
    // With 70 already stored, a result of 300 shows the grant replaces the balance; adding would
    // give 370.
    wallet.firstTimeComing(300);
    EXPECT_EQ(wallet.getTotalEarnedCoins(), 300);
    EXPECT_EQ(pt::prefs::get_int(Keys::FirstTimeComing_1), 1);

    // Later visits of the scene that wires it grant nothing.
    wallet.setTotalEarnedCoins(40);
    wallet.firstTimeComing(300);
    EXPECT_EQ(wallet.getTotalEarnedCoins(), 40);
}

TEST(SaturatingAdd, HoldsAtTheLimitsInsteadOfWrapping) {
    struct Case {
        int a, b, sum;
    };
    // Each limit is tried from both sides: INT_MAX - 10 plus 10 lands exactly on the limit, while
    // plus 11 would be one past it and is held there. At the lower end, 0 plus INT_MIN is exact
    // and INT_MIN + 1 minus 5 is held.
    const Case cases[] = {
        {100, 25, 125},
        {-3, 5, 2},
        {INT_MAX - 10, 10, INT_MAX},
        {INT_MAX - 10, 11, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX},
        {INT_MAX, -1, INT_MAX - 1},
        {INT_MIN + 1, -5, INT_MIN},
        {0, INT_MIN, INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

// The handler comes before the calendar, so it can only register once the calendar exists.
constexpr const char* kPrizeScene = R"({"objects": [
    {"name": "Prize", "components": [{"type": "DailyPrizeHandler"}]},
    {"name": "Calendar", "components": [{"type": "DailyRewards", "fields": {"prizes": [
        {"reward": 25, "unit": "Coins"}, {"reward": 0, "unit": "Coins"}]}}]}]})";

class DailyPrizeTest : public WalletTest {
  protected:
    // Pins the calendar to a fixed day number before a scene is loaded, so that a claim does not
    // depend on the date the tests run.
    DailyPrizeTest() { pt::DailyRewards::set_today(20000); }
    // Throws when there is no calendar, since a function returning a reference cannot use ASSERT;
    // the exception fails the test before anything is dereferenced.
    pt::DailyRewards& calendar() {
        pt::DailyRewards* c = pt::DailyRewards::instance();
        if (!c) throw std::runtime_error("no calendar");
        return *c;
    }
    // Lines logged since the test began, as texts.
    static std::vector<std::string> log_texts() {
        std::vector<std::string> out;
        for (const auto& l : pt::log::lines()) out.push_back(l.text);
        return out;
    }
};

TEST_F(DailyPrizeTest, ClaimLogsThePrizeAddsItAndMakesItDurable) {
    ASSERT_NE(load("scenes/menu.json", kPrizeScene), nullptr);
    frames(1);
    pt::prefs::set_int(Keys::TotalCoinsEarned, 100);
    // Drops whatever loading and the first frame logged, because ElementsAre below accepts exactly
    // two lines in that order.
    pt::log::clear();

    ASSERT_TRUE(calendar().claim());
    EXPECT_THAT(log_texts(), ::testing::ElementsAre("Coins", "25"))
        << "the unit label, then the amount";
    EXPECT_EQ(pt::prefs::get_int(Keys::TotalCoinsEarned), 125);

    // What a restart after a crash would read.
    pt::engine::SettingsStore reopened;
    // A second store reads the same file while the engine is still running and the test has asked
    // for no save, so the 125 must have reached the disk during the claim itself.
    ASSERT_TRUE(reopened.open(store_path_));
    EXPECT_EQ(reopened.get_int(Keys::TotalCoinsEarned), 125);
}

TEST_F(DailyPrizeTest, PrizeAmountsAddToTheStoredBalance) {
    ASSERT_NE(load("scenes/menu.json", kPrizeScene), nullptr);
    frames(1);
    struct Case {
        const char* label;
        bool stored;
        int balance;
        int day;
        int expected;
    };
    const Case cases[] = {
        {"a prize of 0 writes the balance unchanged", true, 100, 1, 100},
        {"a prize of 0 on a fresh wallet writes 0", false, 0, 1, 0},
        {"a prize on a fresh wallet", false, 0, 0, 25},
        {"a prize at the top of the balance saturates", true, INT_MAX - 10, 0, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes the balance left by the previous row, so that rows with stored set to false
        // start with no key at all rather than with a 0.
        pt::prefs::delete_key(Keys::TotalCoinsEarned);
        if (c.stored) pt::prefs::set_int(Keys::TotalCoinsEarned, c.balance);
        // Raising the event directly skips claim(), so a chosen day can be paid again and again.
        // The day is an index into the scene's prizes: 0 pays 25 and 1 pays 0. In the last row
        // INT_MAX - 10 plus 25 would overflow, and the balance stops at INT_MAX.
        calendar().prize_claimed.raise(c.day);
        EXPECT_TRUE(pt::prefs::has_key(Keys::TotalCoinsEarned));
        EXPECT_EQ(pt::prefs::get_int(Keys::TotalCoinsEarned), c.expected);
    }
}

TEST_F(DailyPrizeTest, PaidOncePerClaimHoweverOftenTheHandlerWasActivated) {
    ASSERT_NE(load("scenes/menu.json", kPrizeScene), nullptr);
    frames(1);
    pt::GameObject& prize = *pt::find_object("Prize");
    // Were the handler to register again on each activation, the claim below would pay four times,
    // 100 instead of 25.
    for (int i = 0; i < 3; ++i) {
        prize.set_active(false);
        prize.set_active(true);
    }
    pt::log::clear();
    ASSERT_TRUE(calendar().claim());
    EXPECT_EQ(pt::prefs::get_int(Keys::TotalCoinsEarned), 25);
    EXPECT_EQ(pt::log::count("25"), 1u);

    // Deactivation keeps the registration: a claim while the handler is hidden still pays.
    prize.set_active(false);
    // Raised directly because this day's claim was already used above. Another 25 on top of the
    // stored 25 gives 50.
    calendar().prize_claimed.raise(0);
    EXPECT_EQ(pt::prefs::get_int(Keys::TotalCoinsEarned), 50);
}

TEST_F(DailyPrizeTest, ClaimAfterTheHandlerIsGonePaysNothingAndDoesNotCrash) {
    ASSERT_NE(load("scenes/menu.json", kPrizeScene), nullptr);
    frames(1);
    pt::destroy(*pt::find_object("Prize"));
    frames(1);
    calendar().prize_claimed.raise(0);
    // Checks for the key rather than its value, so that even a written 0 would count as a payment.
    EXPECT_FALSE(pt::prefs::has_key(Keys::TotalCoinsEarned));
}

TEST_F(DailyPrizeTest, ClaimRefreshesTheCoinTextOfALiveMainMenu) {
    write_content("assets/clips.json", R"({"clips": [{"name": "menu_theme", "length": 30}]})");
    ASSERT_NE(load("scenes/menu.json", R"({"objects": [
        {"name": "Wallet", "components": [{"type": "StoreScriptHandler"}]},
        {"name": "Sound", "components": [{"type": "SoundManager", "fields": {
            "mainMenuSound": "menu_theme", "musicSource": "Sound/Music",
            "sfxSource": "Sound/Music", "levelFail_CompleteSource": "Sound/Music"}}],
         "children": [{"name": "Music", "components": [{"type": "AudioSource"}]}]},
        {"name": "Coins", "components": [{"type": "Text"}]},
        {"name": "Menu", "components": [{"type": "MainMenu_Manager",
            "fields": {"UserCoinsText": "Coins"}}]},
        {"name": "Prize", "components": [{"type": "DailyPrizeHandler"}]},
        {"name": "Calendar", "components": [{"type": "DailyRewards", "fields": {"prizes": [
            {"reward": 40, "unit": "Coins"}]}}]}]})"),
              nullptr);
    // Stored before the first frame, so that the menu's text already shows 60 when the claim
    // comes.
    pt::prefs::set_int(Keys::TotalCoinsEarned, 60);
    frames(1);
    pt::Text& coins = *pt::find_object("Coins")->get_component<pt::Text>();
    ASSERT_EQ(coins.text, "60");

    // No frame runs between the claim and the check, so the text must change within the claim call
    // itself: 60 plus the prize of 40 gives 100.
    ASSERT_TRUE(calendar().claim());
    EXPECT_EQ(coins.text, "100");
}

}  // namespace
