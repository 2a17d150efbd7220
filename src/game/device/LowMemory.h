// Lowers the rendering resolution whenever the system warns of low memory: each warning takes
// the resolution in force to 80 % of itself (1080 x 2340 becomes 864 x 1872, then 691 x 1497),
// but never below 320 pixels on the short side, where the picture would be of no use; at that
// floor the aspect ratio is kept. The object survives scene changes, and every instance lowers
// the resolution once per warning, so one belongs in a scene that loads once.
#pragma once

#include "platform/object.h"

class LowMemory : public pt::Behaviour {
  public:
    // The short side below which a warning lowers the resolution no further.
    static constexpr int kMinimumShortSide = 320;

    void start() override;
    // What one warning does.
    void OnLowMemory();
};
