/*
 * Sets one material's emission keyword when the object awakes, from the active scene's name and
 * the HUD's environment.
 */
#include "quest_flow/world/NightEmission.h"

#include "platform/fault.h"
#include "platform/handle.h"
#include "platform/scene.h"
#include "quest_flow/hud/GamePlayUIHandler.h"

namespace {

constexpr const char* kEmission = "_EMISSION";
constexpr const char* kGameplayScene = "Gameplay";
constexpr int kNight = 1;
constexpr int kDay = 0;

}  // namespace

void NightEmission::awake() {
    if (!material) pt::scene_fault("no material to switch the emission of");
    // This test comes first because the HUD is required only in the gameplay scene; elsewhere the
    // method returns before asking for it.
    if (pt::scenes::active_name() != kGameplayScene) {
        material->disable_keyword(kEmission);
        return;
    }
    const int environment = pt::require(GamePlayUIHandler::GPH, "GamePlayUIHandler.GPH").RandomEnv;
    if (environment == kNight)
        material->enable_keyword(kEmission);
    else if (environment == kDay)
        material->disable_keyword(kEmission);
}
