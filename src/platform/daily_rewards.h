// The daily-rewards calendar: one prize per day (an amount and a unit label), claimed once a
// day in order. It keeps its own bookkeeping in the settings store under "DailyRewards." keys.
#pragma once

#include <string>

#include "platform/editor_array.h"
#include "platform/event.h"
#include "platform/object.h"

namespace pt {

struct DailyPrize {
    int reward = 0;
    std::string unit;
    static void reflect(RecordBuilder<DailyPrize>& r) {
        r.field("reward", &DailyPrize::reward).field("unit", &DailyPrize::unit);
    }
};

class DailyRewards : public Behaviour {
public:
    EditorArray<DailyPrize> prizes;
    // Raised with the day index of a claimed prize.
    Event<int> prize_claimed;

    // The live calendar: the first one created that still exists.
    static DailyRewards* instance();
    // The prize of a day index; a scene fault outside the calendar.
    const DailyPrize& prize(int day) const { return prizes[day]; }
    // Whether today's prize may be claimed.
    bool can_claim() const;
    // Claims today's prize: records it and raises prize_claimed. Returns false when nothing may
    // be claimed today.
    bool claim();
    // The day index the next claim pays.
    int next_day() const;

    void awake() override;
    void on_destroy() override;
    static void reflect(TypeBuilder<DailyRewards>& t);

    // Today's date as a day number; settable for tests and scenarios.
    static long long today();
    static void set_today(long long day);
};

}  // namespace pt
