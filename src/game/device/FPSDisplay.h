// Shows the average frame rate since the game started: frames over scaled seconds, so while
// the game is slowed down for a pause the figure climbs.
#pragma once

#include "platform/handle.h"
#include "platform/object.h"
#include "platform/ui.h"

class FPSDisplay : public pt::Behaviour {
  public:
    int avgFrameRate = 0;
    pt::Ref<pt::Text> display_Text;

    void update() override;

    static void reflect(pt::TypeBuilder<FPSDisplay>& t) {
        t.field("avgFrameRate", &FPSDisplay::avgFrameRate)
            .field("display_Text", &FPSDisplay::display_Text);
    }
};
