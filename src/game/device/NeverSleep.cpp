/*
 * Replaces the screen's sleep timeout in awake(); nothing here restores it.
 */
#include "game/device/NeverSleep.h"

#include "platform/render.h"

void NeverSleep::awake() {
    pt::screen::set_sleep_timeout(pt::screen::never_sleep);
}
