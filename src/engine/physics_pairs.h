// The trigger and collision pairs of the physics world: found in every step among the
// colliders that changed since the last one (a pair of two colliders at rest keeps what it
// was), compared with the last step's, and reported as enter, stay and exit to the behaviours
// of both objects, in the order of the colliders' creation.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/physics_state.h"
#include "engine/physics_world.h"

namespace pt::engine {

class World;

class PairReports {
  public:
    PairReports(World& world, PhysicsState& state) : world_(world), s_(state) {}

    // Looks again for the pairs of the colliders marked for a retest, and plans this step's
    // reports. Fills `stats`.
    void find(PhysicsWorld::StepStats& stats);
    // Makes the reports planned by find().
    void deliver();

  private:
    enum Report { enter, stay, exit };
    struct Pair {
        std::uint64_t serial_a = 0, serial_b = 0;  // a was created first
        std::uint32_t slot_a = 0, slot_b = 0;
        std::uint64_t reg_a = 0, reg_b = 0;
        // Two solids: a collision pair. A trigger flag flipped mid-overlap makes it another
        // pair, so the old kind exits and the new one enters.
        bool solid = false;
        Vec3 point{0, 0, 0};
        Vec3 normal{0, 0, 0};  // a's way out of b
        bool operator<(const Pair& o) const {
            if (serial_a != o.serial_a) return serial_a < o.serial_a;
            if (serial_b != o.serial_b) return serial_b < o.serial_b;
            return solid < o.solid;
        }
    };
    struct Event {
        Pair pair;
        Report kind;
    };

    void search(PhysicsWorld::StepStats& stats);
    bool everyone_changed(const BroadPhase& grid);
    void test_pair(std::uint32_t changed, std::uint32_t other, PhysicsWorld::StepStats& stats);
    bool overlap(std::uint32_t a, std::uint32_t b) const;
    void sort_fresh();
    void plan_reports();
    bool still_paired(const Pair& pair) const;
    bool report(const Pair& pair, Report kind, bool first_side);

    World& world_;
    PhysicsState& s_;
    // Overlapping pairs, sorted: those of the last step; those carried over from it and those
    // found again in this one; and this step's, the two merged.
    std::vector<Pair> active_, carried_, fresh_, found_, sorted_;
    std::vector<Event> events_;
    std::vector<std::uint64_t> keys_, scratch_keys_;
};

}  // namespace pt::engine
