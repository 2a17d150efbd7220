// Registers the stand-in of the rewarded video controller (tests/doubles) so that test scenes
// can carry it. Goes when the service itself is part of the game.
#include "services/GoogleAdMobController.h"

PT_COMPONENT(GoogleAdMobController)
