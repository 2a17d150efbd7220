/*
 * Shows one animal's health on the HUD as the dog moves through its trigger volume, and carries
 * out the animal's death. Entering sets the icon and bar and opens the panel, each stay step
 * copies the bar again, and leaving closes the panel. The stay step alone notices an empty bar and
 * runs DeathStep, which reports the kill, hides the body and schedules givehealth and the removal.
 * The dead flag, once set, shuts out later enter and stay events.
 */
#include "quest_flow/combat/DisplayEnemyHealth.h"

#include "platform/fault.h"
#include "platform/log.h"
#include "platform/mesh_renderers.h"
#include "platform/random.h"
#include "quest_flow/hud/GamePlayUIHandler.h"
#include "quest_flow/quests/AnimalType.h"
#include "quest_flow/quests/Quest.h"
#include "quest_flow/quests/QuestManager.h"

namespace {
constexpr float RewardAfter = 1.0f;
// Must stay longer than RewardAfter: givehealth reads the transform of this volume, which hangs
// under the animal being removed.
constexpr float RemovedAfter = 2.0f;
constexpr float RewardTurn = 1.0f;
constexpr int SmallReward = 2;

bool IsDog(const pt::Collider& c) {
    return c.game_object().compare_tag("Player");
}
}  // namespace

void DisplayEnemyHealth::reflect(pt::TypeBuilder<DisplayEnemyHealth>& t) {
    t.field("Enemy_Health", &DisplayEnemyHealth::Enemy_Health)
        .field("Enemy", &DisplayEnemyHealth::Enemy)
        .field("EnemyMesh", &DisplayEnemyHealth::EnemyMesh)
        .field("isSmallAnimal", &DisplayEnemyHealth::isSmallAnimal)
        .field("RewardHeight", &DisplayEnemyHealth::RewardHeight)
        .op("givehealth", &DisplayEnemyHealth::givehealth);
}

void DisplayEnemyHealth::on_trigger_enter(pt::Collider& other) {
    pt::log::info("trigeringggg");
    if (!IsDog(other) || dead) return;
    GamePlayUIHandler& hud = QuestHud();
    hud.ZoneSit->set_active(false);
    // The dog by its object and its kind, joined by the log: entering makes no text of its own.
    pt::log::info_joined(
        {"trigeringggg  ", other.game_object().name(), " (", other.type().name, ")"});

    pt::Transform* animal = transform().parent();
    AnimalType* kind = animal ? animal->game_object().get_component<AnimalType>() : nullptr;
    if (!kind) pt::scene_fault("the volume's parent has no AnimalType to show");
    // The icon is found by its position among the panel's children, so reordering them in the
    // scene breaks this lookup.
    pt::GameObject& iconHolder = hud.EnemyHealth->transform().child(1).game_object();
    auto* icon = iconHolder.get_component<pt::Image>();
    if (!icon) pt::scene_fault("EnemyHealth: child 1 (\"" + iconHolder.name() + "\") has no Image");
    icon->sprite = kind->AnimalIcon;
    hud.EnemyHealth->set_active(true);
    hud.EnemyHealthBar->set_fill_amount(Enemy_Health->fill_amount());
}

void DisplayEnemyHealth::on_trigger_stay(pt::Collider& other) {
    // Once dead it has nothing more to show: the step runs once per animal.
    if (!IsDog(other) || dead) return;
    GamePlayUIHandler& hud = QuestHud();
    const float health = Enemy_Health->fill_amount();
    hud.EnemyHealthBar->set_fill_amount(health);
    hud.ZoneSit->set_active(false);
    if (health <= 0) DeathStep();
}

void DisplayEnemyHealth::DeathStep() {
    // Set first, so that the next stay step returns early and cannot report the kill or schedule
    // the reward again.
    dead = true;
    QuestHud().EnemyHealth->set_active(false);
    // With no manager or no current quest only the report is skipped; the body, reward and removal
    // steps still follow.
    if (QuestManager* manager = QuestManager::instance.get(); manager && manager->currentQuest) {
        pt::Transform* animal = transform().parent();
        if (!animal) pt::scene_fault("the volume has no parent animal to report");
        manager->AnimalKilled(&animal->game_object());
    }
    auto* body = EnemyMesh->get_component<pt::SkinnedMeshRenderer>();
    if (!body)
        pt::scene_fault("EnemyMesh \"" + EnemyMesh->path() + "\" has no SkinnedMeshRenderer");
    body->set_enabled(false);
    invoke(&DisplayEnemyHealth::givehealth, RewardAfter);
    pt::destroy(*Enemy, RemovedAfter);
}

void DisplayEnemyHealth::givehealth() {
    if (QuestManager* manager = QuestManager::instance.get(); manager && manager->currentQuest)
        manager->currentQuest->Set_target_UI();
    pt::log::info("GIVE HEALTH");
    GamePlayUIHandler& hud = QuestHud();
    // The upper bound is excluded, so a large animal draws 0 or 1 and a small one takes 2;
    // RewardOnDeath therefore needs at least three entries.
    const int which = isSmallAnimal ? SmallReward : pt::random::range(0, 2);
    const pt::GameObject& reward = *hud.RewardOnDeath[which];
    pt::Vec3 at = transform().position();
    // Only x and z come from the volume: one at (10, 15, 4) with the default height leaves its
    // reward at (10, 13, 4).
    at.y = RewardHeight;
    const pt::Vec3 angles = transform().euler_angles() + pt::Vec3(0, RewardTurn, 0);
    pt::instantiate(reward, at, pt::euler(angles));
    hud.EnemyHealth->set_active(false);
}

void DisplayEnemyHealth::on_trigger_exit(pt::Collider& other) {
    if (!IsDog(other)) return;
    GamePlayUIHandler& hud = QuestHud();
    hud.ZoneSit->set_active(false);
    hud.EnemyHealth->set_active(false);
}
