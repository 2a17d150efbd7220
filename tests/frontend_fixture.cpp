#include "frontend_fixture.h"

TEST_COMPONENT(ScreenExitProbe)
