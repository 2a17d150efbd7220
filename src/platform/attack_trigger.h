// Attack triggers: a bite volume, a claw, or a bullet system, that hurts the animals it
// touches.
//
// On a trigger volume it deals its damage when another collider enters it, once per contact:
// an animal is hurt on entering, not again while it stays, and again only after it has left
// and come back. An animal whose several colliders enter counts as one contact. What it hurts
// is the stat list (AnimalStats) on the touched collider's object or its nearest parent that
// carries one; its own animal (the stat list on its object or a parent) is never hurt, nor a
// collider outside `hit_mask`. Game code that learns of a hit some other way (a particle
// bullet) calls apply_damage with the object hit.
//
// Each hit is reported to the victim's stat list (`damaged`) and here (`hit`, `on_hit`), with
// the attacker, the source, the victim and the point.
#pragma once

#include <vector>

#include "platform/animal_stats.h"
#include "platform/event.h"
#include "platform/event_hook.h"
#include "platform/object.h"

namespace pt {

class AttackTrigger : public Behaviour {
  public:
    float damage = 10;
    // The stat of the victim that the damage lowers: health unless the scene says otherwise.
    int stat = AnimalStats::health_stat;
    // Layers of the colliders it hurts, as a bit mask; -1 is every layer.
    int hit_mask = -1;
    EventHook on_hit;
    Event<const AnimalHit&> hit;

    // Deals the damage to the animal `target` belongs to, at `point`. False when the target
    // belongs to no animal, to this trigger's own, or to a dead one.
    bool apply_damage_at(GameObject& target, Vec3 point);
    // The same at the target's position: what a bullet's hit calls.
    void apply_damage(GameObject* target);
    // The stat list of the animal this trigger belongs to, or nullptr.
    AnimalStats* owner() const;
    // The last hit it dealt.
    const AnimalHit& last_hit() const { return last_hit_; }

    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
    // A hidden attack volume forgets its contacts: shown again, it bites afresh.
    void on_disable() override;
    static void reflect(TypeBuilder<AttackTrigger>& t);

  private:
    struct Contact {
        Ref<Collider> collider;
        Ref<AnimalStats> victim;
    };
    void forget_lost_contacts();

    std::vector<Contact> contacts_;
    AnimalHit last_hit_;
};

// The stat list of the animal an object belongs to: on it or its nearest parent; nullptr when
// none.
AnimalStats* stats_of(GameObject& object);

}  // namespace pt
