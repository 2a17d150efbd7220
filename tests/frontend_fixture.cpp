/*
 * Holds the OWN_COMPONENT line for the probe its header defines.
 */
#include "frontend_fixture.h"

OWN_COMPONENT(ScreenExitProbe)
