/*
 * Starts the ad service through the shared controller, recording consent first when none is
 * stored; an absent key reads as 0 and takes that path.
 */
#include "game/services/ConsentScript.h"

#include "game/services/GoogleAdMobController.h"
#include "game/state/PrefsKeys.h"
#include "platform/handle.h"
#include "platform/store.h"

void ConsentScript::start() {
    if (pt::prefs::get_int(Keys::ConsentAccepted, Keys::DefaultInt) == 0)
        Yes();
    else if (!GoogleAdMobController::IsInitialized())
        InitilizedSDKs(true);
}

void ConsentScript::Yes() {
    pt::prefs::set_int(Keys::ConsentAccepted, Keys::FlagSet);
    // IsInitialized() stays false while a start is pending, so Initialize() can run again here.
    if (!GoogleAdMobController::IsInitialized()) InitilizedSDKs(true);
}

void ConsentScript::InitilizedSDKs(bool consent) {
    // The controller belongs in a scene loaded no later than this step.
    pt::require(GoogleAdMobController::AdUtility, "GoogleAdMobController.AdUtility")
        .Initialize(consent);
}
