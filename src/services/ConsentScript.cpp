/*
 * At start, makes sure that the consent flag is stored and the ad controller is initialised.
 */
#include "services/ConsentScript.h"

#include "platform/fault.h"
#include "platform/store.h"
#include "services/GoogleAdMobController.h"
#include "state/PrefsKeys.h"

PT_COMPONENT(ConsentScript)

void ConsentScript::start() {
    // With no flag stored, Yes records it and initialises; on later starts only the initialisation
    // may remain.
    if (pt::prefs::get_int(Keys::ConsentAccepted, Keys::DefaultInt) == 0)
        Yes();
    else if (!GoogleAdMobController::IsInitialized())
        InitilizedSDKs(true);
}

void ConsentScript::Yes() {
    pt::prefs::set_int(Keys::ConsentAccepted, Keys::FlagSet);
    // Keeps a repeated call from initialising the controller a second time.
    if (!GoogleAdMobController::IsInitialized()) InitilizedSDKs(true);
}

void ConsentScript::InitilizedSDKs(bool consent) {
    GoogleAdMobController* controller = GoogleAdMobController::AdUtility.get();
    if (!controller)
        pt::scene_fault(
            "GoogleAdMobController.AdUtility is empty: the controller belongs in a scene loaded "
            "no later than the consent step");
    controller->Initialize(consent);
}
