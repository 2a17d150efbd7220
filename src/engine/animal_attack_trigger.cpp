/*
 * Deals damage when a collider enters a trigger, at most once per stretch of contact with a
 * victim. The enter handler filters by layer, resolves the victim and records the contact; the
 * exit and disable handlers drop contacts, so a later entry can hit again. Direct calls to apply
 * damage skip both the layer mask and the contact list.
 */
#include <algorithm>

#include "platform/attack_trigger.h"
#include "platform/physics.h"

namespace pt {

// Searches from the object itself up through its parents, so a hit on a child collider counts for
// the nearest ancestor with stats; null if none has them.
AnimalStats* stats_of(GameObject& object) {
    for (Transform* t = &object.transform(); t; t = t->parent())
        if (auto* stats = t->game_object().get_component<AnimalStats>()) return stats;
    return nullptr;
}

AnimalStats* AttackTrigger::owner() const {
    return stats_of(game_object());
}

bool AttackTrigger::apply_damage_at(GameObject& target, Vec3 point) {
    AnimalStats* victim = stats_of(target);
    AnimalStats* own = owner();
    if (!victim || victim == own || victim->is_dead()) return false;
    AnimalHit h;
    // With no stats above the trigger, its own object stands as the attacker.
    h.attacker = own ? Ref<GameObject>(own->game_object()) : Ref<GameObject>(game_object());
    h.source = game_object();
    h.victim = victim->game_object();
    h.point = point;
    h.damage = damage;
    h.stat = stat;
    const Id self = id();
    if (!victim->take_hit(h)) return false;
    last_hit_ = h;
    // A listener of the victim may have destroyed this trigger's object: it still exists until
    // the end of the frame, but a listener here could be gone.
    if (!detail::find_component(self)) return true;
    hit.raise(h);
    on_hit.invoke();
    return true;
}

void AttackTrigger::apply_damage(GameObject* target) {
    if (target) apply_damage_at(*target, target->transform().position());
}

// A contact whose collider went away without an exit (disabled, hidden or destroyed while
// inside) has ended.
void AttackTrigger::forget_lost_contacts() {
    std::erase_if(contacts_, [](const Contact& c) {
        Collider* collider = c.collider.get();
        return !collider || !collider->is_active_and_enabled() || !c.victim.get();
    });
}

void AttackTrigger::on_trigger_enter(Collider& other) {
    // Bit n of the mask admits layer n: a mask of 5 (binary 101) lets layers 0 and 2 through.
    if (((static_cast<std::uint32_t>(hit_mask) >> other.game_object().layer()) & 1u) == 0) return;
    AnimalStats* victim = stats_of(other.game_object());
    if (!victim || victim == owner()) return;
    forget_lost_contacts();
    // Must be worked out before the new contact is added, which would otherwise match itself. A
    // victim with two colliders is hit by the first to enter; the second is only recorded, and
    // both must leave before another entry hits.
    const bool touching = std::any_of(contacts_.begin(), contacts_.end(),
                                      [&](const Contact& c) { return c.victim.get() == victim; });
    contacts_.push_back(Contact{other, *victim});
    if (!touching) apply_damage_at(other.game_object(), transform().position());
}

void AttackTrigger::on_trigger_exit(Collider& other) {
    const Collider* gone = &other;
    std::erase_if(contacts_, [&](const Contact& c) { return c.collider.get() == gone; });
}

void AttackTrigger::on_disable() {
    contacts_.clear();
}

void AttackTrigger::reflect(TypeBuilder<AttackTrigger>& t) {
    t.field("damage", &AttackTrigger::damage)
        .field("stat", &AttackTrigger::stat)
        .field("hit_mask", &AttackTrigger::hit_mask)
        .field("on_hit", &AttackTrigger::on_hit)
        .op("apply_damage", &AttackTrigger::apply_damage);
}

}  // namespace pt
