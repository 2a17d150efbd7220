#include "platform/daily_rewards.h"

#include <climits>
#include <ctime>

#include "engine/engine.h"
#include "engine/instance_list.h"
#include "engine/settings_store.h"
#include "platform/log.h"

namespace pt {
namespace {

engine::InstanceList<DailyRewards>& calendars() {
    static engine::InstanceList<DailyRewards> list;
    return list;
}

// The store holds 32-bit ints; a day number is far inside that range unless a test chose one
// outside it.
int stored_day(long long day) {
    if (day > INT_MAX) return INT_MAX;
    if (day < INT_MIN) return INT_MIN;
    return static_cast<int>(day);
}

long long floor_div(long long a, long long b) {
    long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

long long DailyRewards::today() {
    if (engine::Engine* e = engine::Engine::running(); e && e->device().today)
        return *e->device().today;
    // The player's calendar day: local time, so the next prize comes at local midnight.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return floor_div(static_cast<long long>(now), 86400);
    return floor_div(static_cast<long long>(now) + local.tm_gmtoff, 86400);
}

void DailyRewards::set_today(long long day) {
    if (engine::Engine* e = engine::engine_for("DailyRewards::set_today")) e->device().today = day;
}

void DailyRewards::use_system_clock() {
    if (engine::Engine* e = engine::engine_for("DailyRewards::use_system_clock"))
        e->device().today.reset();
}

DailyRewards* DailyRewards::instance() {
    return calendars().first();
}

bool DailyRewards::can_claim() const {
    if (prizes.empty()) return false;
    engine::SettingsStore& store = engine::current_store();
    if (!store.has_key(last_claim_day_key)) return true;
    // A different date, not only a later one: a clock put right after running fast must not
    // lock the player out of the calendar.
    return store.get_int(last_claim_day_key) != stored_day(today());
}

int DailyRewards::next_day() const {
    const int count = prizes.size();
    if (count == 0) return 0;
    // The calendar may have been shortened since the index was written.
    const int stored = engine::current_store().get_int(next_day_key, 0);
    return ((stored % count) + count) % count;
}

bool DailyRewards::claim() {
    if (prizes.empty()) {
        log::error("DailyRewards on \"" + game_object().path() + "\": no prizes to claim");
        return false;
    }
    if (!can_claim()) return false;
    const int day = next_day();
    engine::SettingsStore& store = engine::current_store();
    // Recorded before anyone hears of it, so a handler that fails (or a crash) cannot turn
    // one claim into two. The claim day goes first: if only it is written, nothing is paid
    // twice.
    if (!store.set_int(last_claim_day_key, stored_day(today()))) return false;
    if (!store.set_int(next_day_key, (day + 1) % prizes.size())) return false;
    refresh();
    prize_claimed.raise(day);
    return true;
}

void DailyRewards::refresh() {
    const bool open = can_claim();
    if (Button* button = claim_button.get()) button->interactable = open;
    if (Text* label = claim_label.get()) label->text = open ? claim_text : claimed_text;
    if (GameObject* mark = claimed_mark.get()) mark->set_active(!open);
}

void DailyRewards::awake() {
    calendars().add(*this);
}

void DailyRewards::start() {
    refresh();
}

void DailyRewards::on_destroy() {
    calendars().remove(*this);
}

void DailyRewards::reflect(TypeBuilder<DailyRewards>& t) {
    t.field("prizes", &DailyRewards::prizes)
        .field("claim_button", &DailyRewards::claim_button)
        .field("claim_label", &DailyRewards::claim_label)
        .field("claim_text", &DailyRewards::claim_text)
        .field("claimed_text", &DailyRewards::claimed_text)
        .field("claimed_mark", &DailyRewards::claimed_mark)
        .op("claim", &DailyRewards::claim)
        .op("refresh", &DailyRewards::refresh);
}

}  // namespace pt
