// The button click for buttons whose own operation plays none (the quest HUD's pause and
// tutorial buttons): a button's click hook calls Click on it after its own call. It plays the
// click of the flow's live sound manager, at the volume the player stored, and nothing when
// there is none.
#pragma once

#include "platform/object.h"

class ButtonClick : public pt::Behaviour {
  public:
    void Click();
    static void reflect(pt::TypeBuilder<ButtonClick>& t) { t.op("Click", &ButtonClick::Click); }
};
