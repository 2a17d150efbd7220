// Pays a claimed daily prize of the daily-rewards calendar into the coin wallet.
#pragma once

#include "platform/object.h"

class DailyPrizeHandler : public pt::Behaviour {
  public:
    // Registers with the calendar's prize-claimed event. The registration is keyed by this
    // component, so activating the object again replaces it rather than adding a second one:
    // a prize is paid once however often the object has been activated.
    void on_enable() override;
    // Registers again in case the calendar was created after this object was activated.
    void start() override;
    // Deliberately keeps the registration: a claim made while this object is inactive is
    // still paid.
    void on_disable() override;

    // Logs the prize's unit and amount, adds the amount to "TotalCoinsEarned", flushes the
    // store and tells the wallet's listeners (a live main menu's coin text among them).
    void onPrizeClaimed(int index);

    static void reflect(pt::TypeBuilder<DailyPrizeHandler>& t);

  private:
    void registerWithCalendar();
};
