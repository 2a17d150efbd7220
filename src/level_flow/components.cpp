// The component types of the level flow, each under the name scene files give it (the game's own
// names, misspellings included). This list is the only registration: a component missing here
// cannot be loaded, and lint and the level design guide's component list say so.
#include "level_flow/components.h"

#include "game/components.h"
#include "level_flow/menus/EndlessModePlaceholder.h"
#include "level_flow/menus/LevelSelection.h"
#include "level_flow/menus/MainMenu_Manager.h"
#include "level_flow/menus/SettingsPanel.h"
#include "level_flow/menus/Splash.h"
#include "level_flow/play/GameplayScript_Handler.h"
#include "level_flow/play/LevelManager.h"
#include "level_flow/play/LevelModel_Handler.h"
#include "level_flow/play/TimerScript.h"
#include "level_flow/store/SelectionStoreHandler.h"
#include "level_flow/tasks/Targets.h"
#include "level_flow/tasks/TaskHandeler.h"
#include "level_flow/tasks/TriggerEntreExit.h"
#include "level_flow/tasks/TriggerOnEnable.h"
#include "level_flow/world/ActivationToggle.h"
#include "level_flow/world/AerialExplosion.h"
#include "level_flow/world/Cage.h"
#include "level_flow/world/CageTrigger.h"
#include "level_flow/world/CookiesCounter.h"
#include "level_flow/world/Cookiestrigger.h"
#include "level_flow/world/Disable.h"
#include "level_flow/world/LoadScene.h"
#include "level_flow/world/ParrotFly.h"
#include "level_flow/world/RavenTrigger.h"
#include "level_flow/world/RingCounter.h"
#include "level_flow/world/Rotator.h"
#include "level_flow/world/SeldDestroy.h"
#include "level_flow/world/changeController.h"
#include "level_flow/world/diableOnCliision.h"
#include "level_flow/world/freelookSetting.h"
#include "level_flow/world/lightcontroller.h"
#include "level_flow/world/lockKey.h"
#include "level_flow/world/path.h"
#include "level_flow/world/ringCollectable.h"
#include "platform/object.h"

void register_level_flow_components() {
    // Once per process, however many engines and callers come.
    static const bool registered = [] {
        using pt::register_component;
        register_game_components();  // what it builds on comes first
        // play: level play: the controller, the switchboard, the level model and the countdown
        register_component<GameplayScript_Handler>("GameplayScript_Handler");
        register_component<LevelManager>("LevelManager");
        register_component<LevelModel_Handler>("LevelModel_Handler");
        register_component<TimerScript>("TimerScript");
        // tasks: the task list and the trigger relays that advance it
        register_component<Targets>("Targets");
        register_component<TaskHandeler>("TaskHandeler");
        register_component<TriggerEntreExit>("TriggerEntreExit");
        register_component<TriggerOnEnable>("TriggerOnEnable");
        // world: world behaviours of the levels
        register_component<ActivationToggle>("ActivationToggle");
        register_component<AerialExplosion>("AerialExplosion");
        register_component<Cage>("Cage");
        register_component<CageTrigger>("CageTrigger");
        register_component<changeController>("changeController");
        register_component<CookiesCounter>("CookiesCounter");
        register_component<Cookiestrigger>("Cookiestrigger");
        register_component<diableOnCliision>("diableOnCliision");
        register_component<Disable>("Disable");
        register_component<freelookSetting>("freelookSetting");
        register_component<lightcontroller>("lightcontroller");
        register_component<LoadScene>("LoadScene");
        register_component<lockKey>("lockKey");
        register_component<ParrotFly>("ParrotFly");
        register_component<path>("path");
        register_component<RavenTrigger>("RavenTrigger");
        register_component<ringCollectable>("ringCollectable");
        register_component<RingCounter>("RingCounter");
        register_component<Rotator>("Rotator");
        register_component<SeldDestroy>("SeldDestroy");
        // menus: the splash, the main menu and its settings, the level selection
        register_component<EndlessModePlaceholder>("EndlessModePlaceholder");
        register_component<LevelSelection>("LevelSelection");
        register_component<MainMenu_Manager>("MainMenu_Manager");
        register_component<SettingsPanel>("SettingsPanel");
        register_component<Splash>("Splash");
        // store: the character store
        register_component<SelectionStoreHandler>("SelectionStoreHandler");
        return true;
    }();
    (void)registered;
}
