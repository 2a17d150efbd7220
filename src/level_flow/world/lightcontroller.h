// Shown with a streamed section: its light probes join those of the town, so the light-probe
// structure is rebuilt for moving objects to be lit by them.
#pragma once

#include "platform/object.h"

class lightcontroller : public pt::Behaviour {
  public:
    void on_enable() override;
    static void reflect(pt::TypeBuilder<lightcontroller>&) {}
};
