// Picks the graphics quality level from the device's memory, once, on its first frame. A scene
// that carries it sets the level again each time it loads.
//
//   memory (MB)      level
//   up to 1024       0
//   up to 2048       1
//   up to 3072       2
//   up to 4096       3
//   more             4
#pragma once

#include "platform/object.h"

class GraphicSettings : public pt::Behaviour {
  public:
    void start() override;
    // The quality level for a memory size in megabytes.
    static int levelFor(int memoryMb);
};
