// The daily-rewards calendar: one prize per day (an amount and a unit label), claimed once a
// calendar day, in order, starting again from the first after the last. It keeps its own
// bookkeeping in the settings store under "DailyRewards." keys.
//
// Its claim button, when the scene gives it one, shows whether today's prize is still to be
// claimed: interactable under `claim_text` while it is, dimmed under `claimed_text` once it
// has been, so a second press the same day is visibly refused (the button shakes) rather than
// silently ignored. `claimed_mark` (a stamp on the panel) shows while today's prize is claimed.
#pragma once

#include <string>

#include "platform/editor_array.h"
#include "platform/event.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/ui.h"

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
    // Settings keys: the day number of the last claim, and the day index the next claim pays.
    static constexpr const char* last_claim_day_key = "DailyRewards.LastClaimDay";
    static constexpr const char* next_day_key = "DailyRewards.NextDay";

    EditorArray<DailyPrize> prizes;
    // Raised with the day index of a claimed prize, after the claim is recorded.
    Event<int> prize_claimed;
    // Optional: the button that claims, and the text on it.
    Ref<Button> claim_button;
    Ref<Text> claim_label;
    std::string claim_text = "Claim";
    std::string claimed_text = "Claimed today";
    Ref<GameObject> claimed_mark;

    // The live calendar: the first one created that still exists; nullptr when none.
    static DailyRewards* instance();
    // The prize of a day index; a scene fault outside the calendar.
    const DailyPrize& prize(int day) const { return prizes[day]; }
    // Whether today's prize may be claimed: the calendar has prizes and nothing was claimed
    // on today's date.
    bool can_claim() const;
    // Claims today's prize: records it in the settings store, then raises prize_claimed.
    // Returns false, raising nothing, when nothing may be claimed today or the claim could not
    // be recorded.
    bool claim();
    // The day index the next claim pays, from 0.
    int next_day() const;
    // Shows on the claim button whether today's prize may be claimed. Runs on the first frame
    // and after every claim; a scene calls it where a new day may have begun since (the
    // panel that holds the button opens).
    void refresh();

    void awake() override;
    void start() override;
    void on_destroy() override;
    static void reflect(TypeBuilder<DailyRewards>& t);

    // Today's date as a day number: days since 1970-01-01 in local time, unless set_today
    // chose a day for the running engine (tests and scenarios); use_system_clock goes back to
    // the clock.
    static long long today();
    static void set_today(long long day);
    static void use_system_clock();
};

}  // namespace pt
