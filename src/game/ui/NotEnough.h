// A notice that hides itself: 4 seconds of game time after its object is shown, the object is
// hidden again. Hiding it earlier cancels the wait; showing it again starts a fresh one.
#pragma once

#include "platform/object.h"
#include "platform/routine.h"

class NotEnough : public pt::Behaviour {
  public:
    void on_enable() override;

    static void reflect(pt::TypeBuilder<NotEnough>& t);

  private:
    pt::Routine Hide();

    pt::RoutineId hiding_;
};
