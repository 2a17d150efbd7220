/*
 * Both accessors read a static handle afresh on each call and return a reference, so a missing
 * instance ends in a scene fault naming it, not a null result.
 */
#include "frontend/LevelFlowInstances.h"

#include "platform/fault.h"

SoundManager& LevelFlowSounds() {
    SoundManager* s = SoundManager::_SoundManager.get();
    if (!s) pt::scene_fault("no SoundManager is live (this scene or an earlier one carries it)");
    return *s;
}

StoreScriptHandler& LevelFlowWallet() {
    StoreScriptHandler* w = StoreScriptHandler::storeScript.get();
    if (!w)
        pt::scene_fault(
            "no coin wallet (StoreScriptHandler) is live (this scene or an earlier "
            "one carries it)");
    return *w;
}
