// The component types of the shared game, each under the name scene files give it (the game's own
// names, misspellings included). This list is the only registration: a component missing here
// cannot be loaded, and lint and the level design guide's component list say so.
#include "game/components.h"

#include "game/audio/ButtonClick.h"
#include "game/audio/SoundManager.h"
#include "game/audio/SoundManager_Script.h"
#include "game/camera/CameraArm.h"
#include "game/camera/CameraManager.h"
#include "game/device/FPSDisplay.h"
#include "game/device/GraphicSettings.h"
#include "game/device/LowMemory.h"
#include "game/device/NeverSleep.h"
#include "game/device/QualitySettingsAdjusterScript.h"
#include "game/services/ConsentScript.h"
#include "game/services/GoogleAdMobController.h"
#include "game/state/DailyPrizeHandler.h"
#include "game/state/StoreScriptHandler.h"
#include "game/ui/CoinCounter.h"
#include "game/ui/ImageAnimator.h"
#include "game/ui/NotEnough.h"
#include "game/ui/RectTweener.h"
#include "game/ui/SafeAera.h"
#include "game/ui/TransformTweener.h"
#include "game/world/FeedbackBurst.h"
#include "game/world/Rotate.h"
#include "platform/object.h"

void register_game_components() {
    // Once per process, however many engines and callers come.
    static const bool registered = [] {
        using pt::register_component;
        // state: the settings keys, the coin wallet and its daily prize
        register_component<DailyPrizeHandler>("DailyPrizeHandler");
        register_component<StoreScriptHandler>("StoreScriptHandler");
        // audio: the two flows' sound managers and the click of buttons that play none
        register_component<ButtonClick>("ButtonClick");
        register_component<SoundManager>("SoundManager");
        register_component<SoundManager_Script>("SoundManager_Script");
        // services: rewarded videos and consent
        register_component<ConsentScript>("ConsentScript");
        register_component<GoogleAdMobController>("GoogleAdMobController");
        // device: device adaptation: resolution, quality, memory, sleep, frame rate
        register_component<FPSDisplay>("FPSDisplay");
        register_component<GraphicSettings>("GraphicSettings");
        register_component<LowMemory>("LowMemory");
        register_component<NeverSleep>("NeverSleep");
        register_component<QualitySettingsAdjusterScript>("QualitySettingsAdjusterScript");
        // camera: the level camera, and the arm the quest dog's camera hangs on
        register_component<CameraArm>("CameraArm");
        register_component<CameraManager>("CameraManager");
        // ui: interface helpers both flows use
        register_component<CoinCounter>("CoinCounter");
        register_component<ImageAnimator>("ImageAnimator");
        register_component<NotEnough>("NotEnough");
        register_component<RectTweener>("RectTweener");
        register_component<SafeAera>("SafeAera");
        register_component<TransformTweener>("TransformTweener");
        // world: props and feedback both flows use
        register_component<FeedbackBurst>("FeedbackBurst");
        register_component<Rotate>("Rotate");
        return true;
    }();
    (void)registered;
}
