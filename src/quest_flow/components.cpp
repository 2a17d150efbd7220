// The component types of the quest flow, each under the name scene files give it (the game's own
// names, misspellings included). This list is the only registration: a component missing here
// cannot be loaded, and lint and the level design guide's component list say so.
#include "quest_flow/components.h"

#include "game/components.h"
#include "platform/object.h"
#include "quest_flow/combat/DisplayEnemyHealth.h"
#include "quest_flow/combat/GunScript.h"
#include "quest_flow/combat/OnParticleBulletCollision.h"
#include "quest_flow/combat/Patrol.h"
#include "quest_flow/combat/shooter_Health.h"
#include "quest_flow/hud/GamePlayUIHandler.h"
#include "quest_flow/menus/Dog_Selection.h"
#include "quest_flow/menus/Menus_Script_Handler.h"
#include "quest_flow/quests/AnimalType.h"
#include "quest_flow/quests/Quest.h"
#include "quest_flow/quests/QuestManager.h"
#include "quest_flow/quests/QuestMarkers.h"
#include "quest_flow/world/Dog_material_set.h"
#include "quest_flow/world/FoodPickupTrigger.h"
#include "quest_flow/world/NightEmission.h"

void register_quest_flow_components() {
    // Once per process, however many engines and callers come.
    static const bool registered = [] {
        using pt::register_component;
        register_game_components();  // what it builds on comes first
        // hud: the quest HUD
        register_component<GamePlayUIHandler>("GamePlayUIHandler");
        // quests: the hunting quests
        register_component<AnimalType>("AnimalType");
        register_component<Quest>("Quest");
        register_component<QuestManager>("QuestManager");
        register_component<QuestMarkers>("QuestMarkers");
        // combat: enemies, their health, guns and bullets
        register_component<DisplayEnemyHealth>("DisplayEnemyHealth");
        register_component<GunScript>("GunScript");
        register_component<OnParticleBulletCollision>("OnParticleBulletCollision");
        register_component<Patrol>("Patrol");
        register_component<shooter_Health>("shooter_Health");
        // menus: the quest menu and its dog selection
        register_component<Dog_Selection>("Dog_Selection");
        register_component<Menus_Script_Handler>("Menus_Script_Handler");
        // world: the environments, the dog's coat and food
        register_component<Dog_material_set>("Dog_material_set");
        register_component<FoodPickupTrigger>("FoodPickupTrigger");
        register_component<NightEmission>("NightEmission");
        return true;
    }();
    (void)registered;
}
