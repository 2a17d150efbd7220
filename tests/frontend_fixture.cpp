/*
 * Registers ScreenExitProbe in one source file, so scenes can name it.
 */
#include "frontend_fixture.h"

PT_COMPONENT(ScreenExitProbe)
