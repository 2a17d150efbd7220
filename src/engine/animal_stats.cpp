/*
 * Keeps an animal's stats between 0 and their maximum and reports what happens to them. Values
 * change through set_value or through take_hit, which damage also uses; both clamp, redraw the
 * health bar if health moved, raise the change events and then look for a death. dead_ remembers
 * the last known state, so a death is told when health reaches 0 and not again while it stays
 * there.
 */
#include "platform/animal_stats.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/fault.h"
#include "platform/ui.h"

namespace pt {

void AnimalStats::awake() {
    if (!stats.in_range(health_stat))
        scene_fault("field stats: the list has " + std::to_string(stats.size()) +
                    " stats, so there is no health (index " + std::to_string(health_stat) + ")");
}

void AnimalStats::on_enable() {
    // Taken over silently: an animal enabled with health already at 0 counts as dead without a
    // death event.
    dead_ = stats.in_range(health_stat) && health() <= 0;
    show_health();
}

void AnimalStats::set_value(int index, float value) {
    Stat& stat = stats[index];
    if (!std::isfinite(value)) return;
    const float previous = stat.value;
    // The inner max keeps the upper bound from falling below 0, since std::clamp is undefined when
    // its bounds are crossed.
    stat.value = std::clamp(value, 0.0f, std::max(stat.max, 0.0f));
    if (stat.value == previous) return;
    if (index == health_stat) show_health();
    const StatChange change{this, index, previous, stat.value};
    changed.raise(change);
    on_changed.invoke();
    if (index == health_stat) notice_death();
}

bool AnimalStats::take_hit(const AnimalHit& hit) {
    Stat& stat = stats[hit.stat];  // a fault before anything changes
    if (dead_ || !std::isfinite(hit.damage)) return false;
    last_hit_ = hit;
    // The death, if this hit kills, is told after the hit: listeners learn who killed.
    const float previous = stat.value;
    // With health 3 of 10, damage 5 gives -2 and is held at 0; damage -4 heals to 7.
    stat.value = std::clamp(stat.value - hit.damage, 0.0f, std::max(stat.max, 0.0f));
    if (stat.value != previous) {
        if (hit.stat == health_stat) show_health();
        const StatChange change{this, hit.stat, previous, stat.value};
        changed.raise(change);
        on_changed.invoke();
    }
    damaged.raise(hit);
    on_damaged.invoke();
    if (hit.stat == health_stat) notice_death();
    return true;
}

void AnimalStats::damage(float amount) {
    AnimalHit hit;
    hit.attacker = game_object();
    hit.source = game_object();
    hit.victim = game_object();
    hit.point = transform().position();
    hit.damage = amount;
    hit.stat = health_stat;
    take_hit(hit);
}

void AnimalStats::restore() {
    for (int i = 0; i < stats.size(); ++i) set_value(i, stats[i].max);
}

void AnimalStats::show_health() {
    Image* bar = health_bar.get();
    if (!bar || !stats.in_range(health_stat)) return;
    const Stat& h = stats[health_stat];
    bar->set_fill_amount(h.max > 0 ? h.value / h.max : 0.0f);
}

// Death and revival follow health: the death is reported once, when health reaches 0.
void AnimalStats::notice_death() {
    // Read afresh after the change listeners have run: one that lifts health above 0 again averts
    // the death.
    const bool dead = health() <= 0;
    if (dead == dead_) return;
    // Set before the events, so a listener that sets health while being told does not get the same
    // death reported twice.
    dead_ = dead;
    if (!dead) return;
    died.raise(*this);
    on_death.invoke();
}

void AnimalStats::reflect(TypeBuilder<AnimalStats>& t) {
    t.field("stats", &AnimalStats::stats)
        .field("health_bar", &AnimalStats::health_bar)
        .field("on_changed", &AnimalStats::on_changed)
        .field("on_damaged", &AnimalStats::on_damaged)
        .field("on_death", &AnimalStats::on_death)
        .op("set_health", &AnimalStats::set_health)
        .op("damage", &AnimalStats::damage)
        .op("restore", &AnimalStats::restore);
}

}  // namespace pt
