// The long-lived objects the level flow's front-end screens rely on: the sound manager and the
// coin wallet, both created by an earlier scene (or carried by the screen's own scene when it
// is opened directly). A screen reached without them is a fault of the scene, named here.
#pragma once

#include "game/audio/SoundManager.h"
#include "game/state/StoreScriptHandler.h"

SoundManager& LevelFlowSounds();
StoreScriptHandler& LevelFlowWallet();
