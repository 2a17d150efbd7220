/*
 * Looks the shared objects up anew at each call, so callers hold no pointer of their own.
 */
#include "level_flow/menus/LevelFlowInstances.h"

#include "platform/handle.h"

SoundManager& LevelFlowSounds() {
    return pt::require(SoundManager::_SoundManager, "SoundManager._SoundManager");
}

StoreScriptHandler& LevelFlowWallet() {
    return pt::require(StoreScriptHandler::storeScript, "StoreScriptHandler.storeScript");
}
