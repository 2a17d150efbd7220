#include "quest_flow/combat/shooter_Health.h"

#include "platform/attack_trigger.h"
#include "platform/fault.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "quest_flow/hud/GamePlayUIHandler.h"

namespace {
// Bars drained per second of contact.
constexpr float DrainRate = 0.5f;
constexpr int HitDamage = 100;

bool IsDog(const pt::Collider& c) {
    return c.game_object().compare_tag("Player");
}
bool IsAttack(const pt::Collider& c) {
    return c.game_object().get_component<pt::AttackTrigger>() != nullptr;
}
// Only a kill leaves the shared bar empty: the next enemy the dog meets starts with a full one,
// also when the dog was biting two at once.
void RefillAfterKill(pt::Image& bar) {
    if (bar.fill_amount() <= 0) bar.set_fill_amount(1);
}
}  // namespace

pt::Image& ShooterBar() {
    pt::GameObject& holder = QuestHud().Shooter_Health->transform().child(0).game_object();
    auto* bar = holder.get_component<pt::Image>();
    if (!bar) pt::scene_fault("Shooter_Health: child 0 (\"" + holder.name() + "\") has no Image");
    return *bar;
}

void shooter_Health::reflect(pt::TypeBuilder<shooter_Health>& t) {
    t.field("Shooter", &shooter_Health::Shooter);
}

void shooter_Health::on_trigger_enter(pt::Collider& other) {
    const bool dog = IsDog(other);
    if (!dog && !IsAttack(other)) return;
    RefillAfterKill(ShooterBar());
    if (dog) QuestHud().Shooter_Health->set_active(true);
}

void shooter_Health::on_trigger_stay(pt::Collider& other) {
    if (!IsAttack(other)) return;
    GamePlayUIHandler& hud = QuestHud();
    hud.Shooter_Health->set_active(true);
    pt::Image& bar = ShooterBar();
    RefillAfterKill(bar);
    bar.set_fill_amount(bar.fill_amount() - DrainRate * pt::time::delta());
    if (bar.fill_amount() > 0) return;

    Patrol& enemy = *Shooter;
    enemy.OnHit(transform().position(), HitDamage);
    hud.Shooter_Health->set_active(false);
    if (enemy.isDead) {
        if (auto* box = get_component<pt::BoxCollider>()) box->set_enabled(false);
    } else {
        bar.set_fill_amount(1);  // the next hit takes another full bar
    }
}

void shooter_Health::on_trigger_exit(pt::Collider& other) {
    if (IsDog(other)) QuestHud().Shooter_Health->set_active(false);
}
