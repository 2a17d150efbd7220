#include "engine/physics_pairs.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "engine/world.h"

namespace pt::engine {

void PairReports::find(PhysicsWorld::StepStats& stats) {
    stats = {};
    stats.colliders = s_.collider_count();
    // Pairs of two colliders that did not change are what they were.
    carried_.clear();
    for (const Pair& p : active_) {
        if (!still_paired(p)) continue;
        if (s_.hot[p.slot_a].retest || s_.hot[p.slot_b].retest) continue;
        carried_.push_back(p);
    }
    search(stats);
    sort_fresh();
    found_.clear();
    std::merge(carried_.begin(), carried_.end(), fresh_.begin(), fresh_.end(),
               std::back_inserter(found_));
    for (const Pair& p : found_) ++(p.solid ? stats.touching : stats.overlapping);
    plan_reports();
    active_.swap(found_);
}

// The pairs of the colliders that changed, each pair once.
void PairReports::search(PhysicsWorld::StepStats& stats) {
    // Many at once: near ones one after another, so each search finds its cells still cached.
    if (s_.retest.size() > 256)
        s_.trigger_grid.sort_by_place(s_.retest, keys_, scratch_keys_,
                                      {&s_.listener_grid, &s_.quiet_grid});
    fresh_.clear();
    const bool all_triggers_changed = everyone_changed(s_.trigger_grid);
    const bool all_listeners_changed = everyone_changed(s_.listener_grid);
    for (std::uint32_t slot : s_.retest) {
        PhysicsHot& h = s_.hot[slot];
        // Only colliders that take part are in the broad phase.
        if (!h.retest || h.searched) continue;
        const BroadPhase* home = s_.grid_of(slot);
        if (!home) continue;
        h.searched = true;
        ++stats.retested;
        auto pair_with = [&](std::uint32_t other) {
            if (other == slot) return;
            if (s_.hot[other].retest && other < slot) return;  // its own search finds this pair
            test_pair(slot, other, stats);
        };
        // Both searches of a pair of changed colliders find each other, whichever grids they
        // are in, so the rule above tests every pair once. In a grid whose colliders all
        // changed, each looks onward from its own cell, and only pairs seen from both sides
        // need the rule.
        const Aabb& box = home->box(slot);
        auto search = [&](const BroadPhase& grid, bool onward) {
            if (grid.size() == 0) return;
            if (!onward) return grid.search(box, pair_with);
            grid.search_onward(slot, [&](std::uint32_t other, bool mutual) {
                if (mutual) return pair_with(other);
                test_pair(slot, other, stats);
            });
        };
        search(s_.trigger_grid, home == &s_.trigger_grid && all_triggers_changed);
        search(s_.listener_grid, home == &s_.listener_grid && all_listeners_changed);
        if (home != &s_.quiet_grid) search(s_.quiet_grid, false);
    }
    for (std::uint32_t slot : s_.retest) s_.hot[slot].retest = s_.hot[slot].searched = false;
    s_.retest.clear();
}

// Whether every collider in a grid is to be looked at again in this step (each counted once,
// though a slot that left and came back may stand twice in the list).
bool PairReports::everyone_changed(const BroadPhase& grid) {
    if (grid.size() == 0 || s_.retest.size() < grid.size()) return false;
    std::size_t changed = 0;
    for (std::uint32_t slot : s_.retest) {
        PhysicsHot& h = s_.hot[slot];
        if (!h.retest || h.searched || !grid.contains(slot)) continue;
        h.searched = true;  // counted
        ++changed;
    }
    for (std::uint32_t slot : s_.retest) s_.hot[slot].searched = false;
    return changed == grid.size();
}

// Tests one pair of which the first changed, and keeps it when it overlaps.
void PairReports::test_pair(std::uint32_t changed, std::uint32_t other,
                            PhysicsWorld::StepStats& stats) {
    const PhysicsHot& e = s_.hot[changed];
    const PhysicsHot& o = s_.hot[other];
    const bool solid = !e.trigger && !o.trigger;
    if (solid && !e.listening && !o.listening) return;
    ++stats.broad_pairs;
    if (e.owner == o.owner) return;
    std::uint32_t a = changed, b = other;
    if (o.serial < e.serial) std::swap(a, b);
    const PhysicsHot& ha = s_.hot[a];
    const PhysicsHot& hb = s_.hot[b];
    ++stats.narrow_checks;
    Pair pair{ha.serial, hb.serial, a, b, ha.registration, hb.registration, solid};
    if (!solid) {
        if (overlap(a, b)) fresh_.push_back(pair);
        return;
    }
    const PhysicsEntry& ea = s_.entries[a];
    const PhysicsEntry& eb = s_.entries[b];
    shapes::ContactTest test(ea.object.get());
    s_.solids.world.contactPairTest(ea.object.get(), eb.object.get(), test);
    if (!test.touching) return;
    pair.point = test.point;
    pair.normal = test.normal;
    fresh_.push_back(pair);
}

// Whether the volumes of a trigger pair overlap: spheres, capsules and boxes by exact tests,
// a capsule and a box by Bullet's general one.
bool PairReports::overlap(std::uint32_t a, std::uint32_t b) const {
    const PhysicsEntry& ea = s_.entries[a];
    const PhysicsEntry& eb = s_.entries[b];
    const shapes::Round& ra = s_.hot[a].round;
    const shapes::Round& rb = s_.hot[b].round;
    const bool ball_a = ra.valid && ra.a == ra.b, ball_b = rb.valid && rb.a == rb.b;
    if (ra.valid && rb.valid) {
        const float r = ra.radius + rb.radius;
        if (ball_a && ball_b) {  // two points: the general test's distance, without its steps
            const Vec3 gap = ra.a - rb.a;
            return glm::dot(gap, gap) < r * r;
        }
        return shapes::segment_distance2(ra.a, ra.b, rb.a, rb.b) < r * r;
    }
    if (!ra.valid && !rb.valid)
        return shapes::box_box_overlap(ea.origin, ea.turn, ea.dims, eb.origin, eb.turn, eb.dims);
    if (ball_a && !rb.valid)
        return shapes::ball_box_overlap(ra.a, ra.radius, eb.origin, eb.turn, eb.dims);
    if (ball_b && !ra.valid)
        return shapes::ball_box_overlap(rb.a, rb.radius, ea.origin, ea.turn, ea.dims);
    return shapes::convex_overlap(ea.volume.get(), ea.object->getWorldTransform(), eb.volume.get(),
                                  eb.object->getWorldTransform());
}

// This step's new pairs into pair order: by their serials, packed with each pair's place into
// one number for a radix sort while they fit, as they do but after billions of colliders.
void PairReports::sort_fresh() {
    std::uint64_t largest = 0;
    for (const Pair& p : fresh_) largest = std::max(largest, p.serial_b);
    const int serial_bits = std::bit_width(largest);
    const int place_bits = std::bit_width(fresh_.size());
    if (2 * serial_bits + place_bits > 64) {
        std::sort(fresh_.begin(), fresh_.end());
        return;
    }
    keys_.clear();
    for (std::size_t i = 0; i < fresh_.size(); ++i)
        keys_.push_back(((fresh_[i].serial_a << serial_bits | fresh_[i].serial_b) << place_bits) |
                        i);
    // A few are sorted as numbers, which move more cheaply than pairs.
    if (fresh_.size() < 64)
        std::sort(keys_.begin(), keys_.end());
    else
        radix_sort(keys_, scratch_keys_, place_bits, place_bits + 2 * serial_bits);
    sorted_.clear();
    const std::uint64_t place_mask = (std::uint64_t(1) << place_bits) - 1;
    for (std::uint64_t k : keys_) sorted_.push_back(fresh_[k & place_mask]);
    fresh_.swap(sorted_);
}

// Last step's pairs against this step's, both sorted: exits, enters and stays in pair order.
// A pair whose collider has left since ends without a word, and a report that no behaviour
// of either object takes is not made.
void PairReports::plan_reports() {
    events_.clear();
    auto report_if_heard = [this](const Pair& p, Report kind) {
        const std::uint32_t wanted = kind == stay
                                         ? (p.solid ? moment::collision_stay : moment::trigger_stay)
                                         : (p.solid ? moment::collision : moment::trigger);
        if ((s_.hot[p.slot_a].hears | s_.hot[p.slot_b].hears) & wanted)
            events_.push_back({p, kind});
    };
    const auto& before = active_;
    const auto& now = found_;
    std::size_t i = 0, j = 0;
    while (i < before.size() || j < now.size()) {
        if (j == now.size() || (i < before.size() && before[i] < now[j])) {
            if (still_paired(before[i])) report_if_heard(before[i], exit);
            ++i;
        } else if (i == before.size() || now[j] < before[i]) {
            report_if_heard(now[j++], enter);
        } else {
            // The same two colliders, but one has left and come back since: a new pair.
            const bool same = before[i].reg_a == now[j].reg_a && before[i].reg_b == now[j].reg_b;
            report_if_heard(now[j++], same ? stay : enter);
            ++i;
        }
    }
}

bool PairReports::still_paired(const Pair& p) const {
    return s_.hot[p.slot_a].registration == p.reg_a && s_.hot[p.slot_b].registration == p.reg_b;
}

void PairReports::deliver() {
    // Index loop and copies: handlers may register colliders, which can move the entries.
    for (std::size_t i = 0; i < events_.size(); ++i) {
        const Event ev = events_[i];
        if (report(ev.pair, ev.kind, true)) report(ev.pair, ev.kind, false);
    }
}

// Reports one side of a pair to the behaviours of its object. False once the pair has ended
// (a handler disabled, deactivated or destroyed one of its colliders).
bool PairReports::report(const Pair& p, Report kind, bool first_side) {
    if (!still_paired(p)) return false;
    const std::uint32_t self = first_side ? p.slot_a : p.slot_b;
    const std::uint32_t other = first_side ? p.slot_b : p.slot_a;
    const Id object = s_.entries[self].collider->game_object().id();
    // Stays go only to behaviours that take them: most want the enter and the exit alone.
    const std::uint32_t wanted = kind == stay
                                     ? (p.solid ? moment::collision_stay : moment::trigger_stay)
                                     : (p.solid ? moment::collision : moment::trigger);
    // Looked up again after every call: a handler may have added components or destroyed the
    // object.
    GameObject* o = world_.find_object(object);
    for (std::size_t i = 0;; ++i) {
        if (!o || i >= o->components().size()) return true;
        Component* c = o->components()[i].get();
        if (!(c->type().moments & wanted)) continue;
        auto* b = static_cast<Behaviour*>(c);  // only behaviours have moments
        if (!b->is_active_and_enabled()) continue;
        Collider& with = *s_.entries[other].collider;
        if (p.solid) {
            const Collision hit{&with, p.point, first_side ? p.normal : -p.normal};
            switch (kind) {
                case enter:
                    world_.guarded(b, "collision enter", [&] { b->on_collision_enter(hit); });
                    break;
                case stay:
                    world_.guarded(b, "collision stay", [&] { b->on_collision_stay(hit); });
                    break;
                default:
                    world_.guarded(b, "collision exit", [&] { b->on_collision_exit(hit); });
                    break;
            }
        } else {
            switch (kind) {
                case enter:
                    world_.guarded(b, "trigger enter", [&] { b->on_trigger_enter(with); });
                    break;
                case stay:
                    world_.guarded(b, "trigger stay", [&] { b->on_trigger_stay(with); });
                    break;
                default:
                    world_.guarded(b, "trigger exit", [&] { b->on_trigger_exit(with); });
                    break;
            }
        }
        if (!still_paired(p)) return false;
        o = world_.find_object(object);
    }
}

}  // namespace pt::engine
