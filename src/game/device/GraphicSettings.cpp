/*
 * Tests ascending memory ceilings, so their order matters: 2048 MB fails the first, passes the
 * second and gives 1.
 */
#include "game/device/GraphicSettings.h"

#include "platform/device.h"
#include "platform/render.h"

int GraphicSettings::levelFor(int memoryMb) {
    if (memoryMb <= 1024) return 0;
    if (memoryMb <= 2048) return 1;
    if (memoryMb <= 3072) return 2;
    if (memoryMb <= 4096) return 3;
    return 4;
}

void GraphicSettings::start() {
    pt::quality::set_level(levelFor(pt::device::system_memory_mb()), true);
}
