// The daily-rewards calendar: one claim a day, prizes in order and round again, bookkeeping in
// the settings store that a restart keeps, and the claim event's handlers.
#include "platform/daily_rewards.h"

#include <gmock/gmock.h>

#include <ctime>
#include <vector>

#include "engine/settings_store.h"
#include "platform/fault.h"
#include "platform/ui.h"
#include "test_support.h"

namespace {

using pt::DailyRewards;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Registers for the claim event on every activation, as a panel that listens while shown.
class TestPrizeListener : public pt::Behaviour {
  public:
    // Must be set before the object is activated, because on_enable uses it at once.
    pt::Ref<DailyRewards> calendar;
    std::vector<int> days;
    void on_enable() override {
        // The owner's id and the key together identify the handler, so registering again on a
        // later activation does not make it run twice. The lambda holds `this`, so it must not be
        // called once the component is gone.
        calendar->prize_claimed.add(id(), "count", [this](int day) { days.push_back(day); });
    }
};
OWN_COMPONENT(TestPrizeListener)

// Owns handlers registered from a test.
class TestPrizeOwner : public pt::Behaviour {};
// Needs no behaviour of its own: a test uses only its id as the owner of a handler.
OWN_COMPONENT(TestPrizeOwner)

class DailyRewardsTest : public pt::testing::EngineTest {
  protected:
    // A fixed day keeps the results independent of the date on which the tests run. Later days are
    // given relative to it.
    DailyRewardsTest() { DailyRewards::set_today(20000); }
    // A calendar of `count` prizes: day i pays 10 * (i + 1) coins.
    DailyRewards& calendar(int count, const char* name = "Calendar") {
        // A count of 0 gives a calendar without prizes, and a second name lets two calendars exist
        // side by side.
        auto* c = object(name).add_component<DailyRewards>();
        for (int i = 0; i < count; ++i) c->prizes.push_back({10 * (i + 1), "coins"});
        return *c;
    }
    TestPrizeListener& listener(DailyRewards& c) {
        // Created inactive so that on_enable does not run until `calendar` has been assigned.
        // Activating the object then registers the handler.
        pt::GameObject& o = object("Listener", nullptr, false);
        auto* l = o.add_component<TestPrizeListener>();
        l->calendar = c;
        o.set_active(true);
        return *l;
    }

    // Declared before the two members below because both are initialised from it, and members are
    // initialised in order of declaration.
    pt::testing::StoreScope store_scope_{engine_};
    pt::engine::SettingsStore& store_ = store_scope_.store();
    const std::string store_path_ = store_scope_.path();
};

TEST_F(DailyRewardsTest, OneClaimADayAndTheEventCarriesTheDayIndex) {
    DailyRewards& c = calendar(3);
    TestPrizeListener& l = listener(c);
    EXPECT_TRUE(c.can_claim());
    EXPECT_TRUE(c.claim());
    EXPECT_THAT(l.days, ElementsAre(0));
    EXPECT_FALSE(c.can_claim());
    EXPECT_FALSE(c.claim()) << "a second claim on the same day";
    EXPECT_THAT(l.days, ElementsAre(0)) << "and it raised nothing";
    EXPECT_EQ(store_.get_int(DailyRewards::last_claim_day_key), 20000);
    // The index stored is that of the next prize, already moved on from 0 to 1 by the claim.
    EXPECT_EQ(store_.get_int(DailyRewards::next_day_key), 1);
    EXPECT_EQ(c.next_day(), 1);
}

TEST_F(DailyRewardsTest, DayIndexAdvancesOnePerClaimedDayAndCyclesFromZero) {
    DailyRewards& c = calendar(3);
    TestPrizeListener& l = listener(c);
    // Days claimed, with gaps: a missed day does not skip or reset a prize.
    for (long long day : {20000, 20001, 20002, 20005, 20006, 20030, 20031}) {
        DailyRewards::set_today(day);
        EXPECT_TRUE(c.claim()) << day;
        EXPECT_FALSE(c.claim()) << day;
    }
    // Seven claims on three prizes: day 20005 is the fourth claim and pays index 0 again, and the
    // long gap before 20030 still leads to index 1.
    EXPECT_THAT(l.days, ElementsAre(0, 1, 2, 0, 1, 2, 0));
    // The third claim paid index 2, which the fixture filled with 10 * (2 + 1) = 30 coins.
    EXPECT_EQ(c.prize(l.days[2]).reward, 30);
}

TEST_F(DailyRewardsTest, TheClaimIsRecordedBeforeHandlersHearOfIt) {
    DailyRewards& c = calendar(2);
    std::vector<std::string> seen;
    auto* handler_owner = object("Panel").add_component<TestPrizeOwner>();
    // The handler claims again from inside the claim. That is refused only because the day is
    // already stored by then; if it were stored after the handlers ran, the nested call would pay
    // a second prize.
    c.prize_claimed.add(handler_owner->id(), "check", [&](int day) {
        seen.push_back("day " + std::to_string(day));
        seen.push_back("stored next " + std::to_string(store_.get_int(DailyRewards::next_day_key)));
        seen.push_back(std::string("again ") + (c.claim() ? "paid" : "refused"));
    });
    EXPECT_TRUE(c.claim());
    EXPECT_THAT(seen, ElementsAre("day 0", "stored next 1", "again refused"));
}

TEST_F(DailyRewardsTest, BookkeepingSurvivesARestartOnTheSameStore) {
    // Pays index 0 on day 20000. The bookkeeping lies in the store and not in the component, so
    // the second calendar carries on with index 1.
    calendar(3).claim();
    DailyRewards::set_today(20001);
    calendar(3, "Calendar2").claim();  // pays day 1
    // Closed before another store opens the same file, as at the end of a run.
    store_.close();

    // A new run of the game: a fresh engine and the store opened again from its file.
    pt::engine::SettingsStore reopened;
    ASSERT_TRUE(reopened.open(store_path_));
    {
        pt::engine::EngineOptions run = options();
        // The engine gets a pointer to `reopened`, which is declared outside this block so that it
        // outlives the engine.
        run.store = &reopened;
        pt::engine::Engine next_run(run);
        DailyRewards::set_today(20001);  // still the same day
        pt::engine::SceneRecord& scene = next_run.world().new_scene("Menu", 0, true);
        pt::GameObject& o = next_run.world().create_object("Calendar", scene);
        auto* c = o.add_component<DailyRewards>();
        c->prizes = {{1, "bone"}, {2, "bone"}, {3, "bone"}};
        next_run.world().activate_new(o);
        EXPECT_FALSE(c->can_claim()) << "already claimed today, before the restart";
        // Two claims were made before the restart, for indexes 0 and 1. The new calendar reads 2
        // from the store although it has never paid anything itself.
        EXPECT_EQ(c->next_day(), 2);
        DailyRewards::set_today(20002);
        EXPECT_TRUE(c->claim());
        // Index 2 was the last of three prizes, so the next one wraps round to 0.
        EXPECT_EQ(c->next_day(), 0);
    }
}

TEST_F(DailyRewardsTest, HandlersAreCalledOncePerOwnerAndKeyAndOnlyWhileTheirOwnerLives) {
    DailyRewards& c = calendar(3);
    TestPrizeListener& l = listener(c);
    // Shown and hidden twice more: each activation registers again under the same key.
    l.game_object().set_active(false);
    // Hiding the panel is not relied on to remove the handler; the repeated registration is what
    // must stay harmless.
    l.game_object().set_active(true);
    l.game_object().set_active(false);
    l.game_object().set_active(true);
    pt::GameObject& gone = object("Gone");
    int gone_calls = 0;
    c.prize_claimed.add(gone.add_component<TestPrizeOwner>()->id(), "count",
                        [&](int) { ++gone_calls; });
    pt::destroy(gone);
    // Gives the engine a frame to carry out the destruction before the claim is made.
    frames(1);
    EXPECT_TRUE(c.claim());
    EXPECT_THAT(l.days, ElementsAre(0));
    EXPECT_EQ(gone_calls, 0);
    // Three activations left one entry for the listener, and the destroyed owner's entry is no
    // longer counted.
    EXPECT_EQ(c.prize_claimed.size(), 1u);
}

TEST_F(DailyRewardsTest, AHandlerRemovedByAnEarlierOneDuringTheClaimIsNotCalled) {
    DailyRewards& c = calendar(3);
    auto* closer = object("Closer").add_component<TestPrizeOwner>();
    // Still null when the closing handler is registered. The lambda captures the variable by
    // reference, so it sees the listener assigned below by the time the claim runs it.
    TestPrizeListener* l = nullptr;
    // The first handler closes the panel whose handler comes next.
    c.prize_claimed.add(closer->id(), "close",
                        [&](int) { c.prize_claimed.remove(l->id(), "count"); });
    // Registered after the closing handler on purpose: handlers run in order of registration, so
    // this one is still waiting when it is removed.
    l = &listener(c);
    EXPECT_TRUE(c.claim());
    EXPECT_THAT(l->days, IsEmpty());
    EXPECT_EQ(c.prize_claimed.size(), 1u);
}

TEST_F(DailyRewardsTest, AFaultInOneHandlerIsReportedAndTheOthersStillRun) {
    expect_error("no panel to show");
    DailyRewards& c = calendar(3);
    auto* broken = object("Broken").add_component<TestPrizeOwner>();
    // Registered ahead of the listener, so the listener's recorded day proves that the calls went
    // on after the fault.
    c.prize_claimed.add(broken->id(), "count", [](int) { pt::scene_fault("no panel to show"); });
    TestPrizeListener& l = listener(c);
    EXPECT_TRUE(c.claim());
    EXPECT_THAT(l.days, ElementsAre(0));
    // The report names the object and component that own the handler, not the calendar that raised
    // the event.
    EXPECT_EQ(pt::log::count("Scene fault: scene \"Test\", object \"Broken\", component "
                             "TestPrizeOwner, during event handler: no panel to show"),
              1u);
}

TEST_F(DailyRewardsTest, ACalendarWithoutPrizesPaysNothingAndSaysSo) {
    expect_error("DailyRewards on \"Calendar\": no prizes to claim");
    DailyRewards& c = calendar(0);
    EXPECT_FALSE(c.can_claim());
    EXPECT_FALSE(c.claim());
    // A refused claim leaves no day in the store, so it does not use up today's prize.
    EXPECT_FALSE(store_.has_key(DailyRewards::last_claim_day_key));
    // One line after both calls: only one of them reports the lack of prizes, so asking and then
    // claiming does not log it twice.
    EXPECT_EQ(pt::log::count("DailyRewards on \"Calendar\": no prizes to claim"), 1u);
}

TEST_F(DailyRewardsTest, InstanceIsTheFirstCalendarThatStillExists) {
    EXPECT_EQ(DailyRewards::instance(), nullptr);
    DailyRewards& first = calendar(1, "First");
    DailyRewards& second = calendar(1, "Second");
    EXPECT_EQ(DailyRewards::instance(), &first);
    pt::destroy(first.game_object());
    frames(1);
    // With the first calendar gone, the lookup moves on to the next one instead of returning null
    // or a dead object.
    EXPECT_EQ(DailyRewards::instance(), &second);
}

TEST_F(DailyRewardsTest, SceneFileListsThePrizesAndAButtonClaims) {
    // The button knows the calendar only by the names in its on_click entry: target object,
    // component type and operation. Renaming any of these in code means changing scene files too.
    write_content("scenes/rewards.json", R"({"objects": [
        {"name": "Calendar", "components": [{"type": "DailyRewards", "fields": {"prizes": [
            {"reward": 50, "unit": "coins"}, {"reward": 1, "unit": "bone"}]}}]},
        {"name": "Claim", "components": [{"type": "Button", "fields": {"on_click": [
            {"target": "Calendar", "component": "DailyRewards", "operation": "claim"}]}}]}
    ]})");
    ASSERT_NE(engine_.scenes().load_file_now("scenes/rewards.json", pt::LoadMode::additive),
              nullptr);
    DailyRewards* c = DailyRewards::instance();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->prizes.size(), 2);
    EXPECT_EQ(c->prize(1).unit, "bone");
    // Goes through the on_click entry instead of calling claim directly, so the next index of 1
    // shows that the names were resolved.
    pt::find_object("Claim")->get_component<pt::Button>()->press();
    EXPECT_EQ(c->next_day(), 1);
    EXPECT_FALSE(c->can_claim());
}

TEST_F(DailyRewardsTest, TheClaimButtonShowsWhetherTodaysPrizeIsClaimed) {
    write_content("scenes/rewards.json", R"({"objects": [
        {"name": "Calendar", "components": [{"type": "DailyRewards", "fields": {
            "prizes": [{"reward": 50, "unit": "coins"}, {"reward": 75, "unit": "coins"}],
            "claim_button": "Claim", "claim_label": "Claim/Label",
            "claim_text": "Claim today's coins", "claimed_text": "Come back tomorrow"}}]},
        {"name": "Claim", "components": [{"type": "Button", "fields": {"on_click": [
            {"target": "Calendar", "component": "DailyRewards", "operation": "claim"}]}}],
         "children": [{"name": "Label", "components": [{"type": "Text", "fields": {
            "text": "Claim"}}]}]}
    ]})");
    ASSERT_NE(engine_.scenes().load_file_now("scenes/rewards.json", pt::LoadMode::additive),
              nullptr);
    DailyRewards& c = *DailyRewards::instance();
    TestPrizeListener& heard = listener(c);
    auto& button = *pt::find_object("Claim")->get_component<pt::Button>();
    auto& label = *pt::find_object("Claim/Label")->get_component<pt::Text>();
    // Lets the loaded components run for a frame before the button and label are read; the label's
    // text in the file is "Claim", not the calendar's claim_text.
    frames(1);
    EXPECT_TRUE(button.interactable);
    EXPECT_EQ(label.text, "Claim today's coins");

    button.press();
    // No frame runs between the press and this check, so the claim itself must update the button
    // and label.
    EXPECT_FALSE(button.interactable) << "claimed today: the button says so at once";
    EXPECT_EQ(label.text, "Come back tomorrow");
    button.press();
    EXPECT_THAT(heard.days, ElementsAre(0)) << "a second press the same day pays nothing";

    // The next day, as the panel opens again (or the menu starts), the next prize is open.
    DailyRewards::set_today(20001);
    // Brings the button and label in line with the new day; until then they show the state left by
    // the last claim.
    c.refresh();
    EXPECT_TRUE(button.interactable);
    EXPECT_EQ(label.text, "Claim today's coins");
    button.press();
    EXPECT_THAT(heard.days, ElementsAre(0, 1));
    EXPECT_EQ(label.text, "Come back tomorrow");
}

// Separate from the fixture above, whose constructor fixes the day, because here the system clock
// must be in effect at the start.
class DailyRewardsClock : public pt::testing::EngineTest {};

TEST_F(DailyRewardsClock, TodayCountsDaysOfTheSystemClockUnlessADayIsChosen) {
    // A day number is whole days of 86400 seconds since 1970: 1728000000 / 86400 = 20000. The
    // checks allow a difference of one day, which covers midnight passing between the two
    // readings.
    const long long days_since_1970 = static_cast<long long>(std::time(nullptr)) / 86400;
    EXPECT_NEAR(static_cast<double>(DailyRewards::today()), static_cast<double>(days_since_1970),
                1.0);
    // A chosen day replaces the clock until use_system_clock is called.
    DailyRewards::set_today(5);
    EXPECT_EQ(DailyRewards::today(), 5);
    DailyRewards::use_system_clock();
    EXPECT_NEAR(static_cast<double>(DailyRewards::today()), static_cast<double>(days_since_1970),
                1.0);
}

}  // namespace
