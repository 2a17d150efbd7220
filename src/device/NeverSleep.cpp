/*
 * Turns off the screen's sleep timeout when its object awakes.
 */
#include "device/NeverSleep.h"

#include "platform/render.h"

PT_COMPONENT(NeverSleep)

void NeverSleep::awake() {
    pt::screen::set_sleep_timeout(pt::screen::never_sleep);
}
