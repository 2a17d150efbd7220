// The stat list of an animal (the dog or a wild animal): numbered stats, each with a value
// and a maximum. Index 1 is health (AnimalStats::health_stat); the scene names the others (the
// dog's stamina at 0, say). An animal whose health reaches 0 is dead until its health rises
// again.
//
// Every change is reported, in this order: `changed` (and the hook `on_changed`), then for
// damage `damaged` (and `on_damaged`) with who dealt it, then, when the change killed the
// animal, `died` (and `on_death`). A dead animal takes no more damage, so it dies once.
// A stat index outside the list is a scene fault naming the list.
#pragma once

#include <string>

#include "platform/editor_array.h"
#include "platform/event.h"
#include "platform/event_hook.h"
#include "platform/math.h"
#include "platform/object.h"

namespace pt {

class Image;
class AnimalStats;

struct Stat {
    std::string name;
    float value = 100;
    float max = 100;
    static void reflect(RecordBuilder<Stat>& r) {
        r.field("name", &Stat::name).field("value", &Stat::value).field("max", &Stat::max);
    }
};

// One change of a stat, as its listeners see it.
struct StatChange {
    AnimalStats* stats = nullptr;  // valid during the call
    int index = 0;
    float previous = 0;
    float value = 0;
};

// One hit of an attack on an animal: what touched it, whose it was, where and how hard.
struct AnimalHit {
    // The animal that dealt it: the object carrying the attacker's stat list, or the attack's
    // own object when it belongs to no animal (a trap, a bullet system on a turret).
    Ref<GameObject> attacker;
    // The attack volume or bullet system that touched.
    Ref<GameObject> source;
    // The object whose stat list took the hit.
    Ref<GameObject> victim;
    // For a bite, where the bite volume was; for a bullet, where it struck.
    Vec3 point{0, 0, 0};
    float damage = 0;
    int stat = 1;
};

class AnimalStats : public Behaviour {
  public:
    static constexpr int health_stat = 1;

    // A dog out of the box: stamina and health, both 100.
    EditorArray<Stat> stats{Stat{"stamina", 100, 100}, Stat{"health", 100, 100}};
    // The animal's own health bar: its fill follows health / maximum (a wild animal's bar that
    // the HUD mirrors). May stay empty.
    Ref<Image> health_bar;
    EventHook on_changed;
    EventHook on_damaged;
    EventHook on_death;

    Event<const StatChange&> changed;
    Event<const AnimalHit&> damaged;
    Event<AnimalStats&> died;

    // A stat's value and maximum; a scene fault when the index is outside the list.
    float value(int index) const { return stats[index].value; }
    float max_value(int index) const { return stats[index].max; }
    // Sets a stat, kept between 0 and its maximum; a value that is not a number is ignored.
    void set_value(int index, float value);
    void change(int index, float delta) { set_value(index, value(index) + delta); }
    // Takes a hit on the stat it names: lowers it by the damage and reports who dealt it. A dead
    // animal takes none. False when nothing was taken.
    bool take_hit(const AnimalHit& hit);

    float health() const { return value(health_stat); }
    // Whether health has reached 0. False for a list without a health stat.
    bool is_dead() const { return dead_; }
    // The last hit taken; empty handles before the first.
    const AnimalHit& last_hit() const { return last_hit_; }

    // Operations for hooks and scenarios.
    void set_health(float value) { set_value(health_stat, value); }
    // Damage to health from no one in particular (a fall, a scripted event).
    void damage(float amount);
    // Every stat back to its maximum.
    void restore();

    // A list without health is a scene fault (named once, when the animal is created).
    void awake() override;
    void on_enable() override;
    static void reflect(TypeBuilder<AnimalStats>& t);

  private:
    void show_health();
    void notice_death();

    bool dead_ = false;
    AnimalHit last_hit_;
};

}  // namespace pt
