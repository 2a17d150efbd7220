// The physics world: the registered colliders in a Bullet collision world (no dynamics), the
// trigger and collision pairs and their reports, and the queries behind platform/physics.h.
//
// The broad phase is Bullet's dynamic AABB tree. Its pair cache only holds the pairs that can be
// reported: those with at least one trigger, and those of two solids of which at least one is
// "listening" (its object has a behaviour that takes collision reports). Each collider sits in
// one of three broad-phase groups by that, so a step costs in proportion to the colliders that
// moved and to the reportable pairs whose boxes touch, not to the square of the colliders; walls
// touching floors never enter the cache. Each such pair gets one exact overlap test.
//
// Whether a solid listens is decided when it joins (its object's components then) and again
// when a listening behaviour is added to its object; components only leave with their object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics.h"

namespace pt::engine {

class World;

class PhysicsWorld {
  public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // A collider joins when its object is active and it is enabled, and leaves when either
    // ends. Leaving ends its pairs without exit reports.
    void add(Collider& collider);
    void remove(Collider& collider);
    // A behaviour that takes collision reports was added to the object: its solids that are
    // registered now listen, from the next step on.
    void listeners_changed(GameObject& object);

    // One fixed step: reads the transforms and fields of every collider, then reports the
    // trigger and collision pairs' enter, stay and exit to the behaviours of both objects.
    void step();

    bool raycast(Vec3 origin, Vec3 direction, float max_distance, physics::RaycastHit& hit,
                 std::uint32_t mask, physics::Triggers triggers);
    std::size_t overlap_sphere(Vec3 centre, float radius, std::vector<Collider*>& out,
                               std::uint32_t mask, physics::Triggers triggers);
    physics::MoveResult move_character(GameObject& character, Vec3 delta, std::uint32_t mask);
    std::size_t cast_segments(std::span<const physics::Segment> segments,
                              std::span<physics::SegmentHit> hits, std::uint32_t mask,
                              physics::Triggers triggers);

    // What the last step did, for tests and benchmarks.
    struct StepStats {
        std::size_t colliders = 0;      // registered
        std::size_t broad_pairs = 0;    // pairs in the broad phase's cache
        std::size_t narrow_checks = 0;  // exact overlap tests made
        std::size_t overlapping = 0;    // trigger pairs found overlapping
        std::size_t touching = 0;       // pairs of solids found in contact
    };
    const StepStats& last_step() const { return stats_; }
    std::size_t collider_count() const;

  private:
    struct State;
    struct Entry;
    struct Pair;

    // Brings every collider's volume in line with its object and fields: all of them at a step
    // and before a query that follows any transform change, else only those that changed
    // lately. True from refresh when something changed.
    void sync_all();
    void refresh_all();
    void sync_awake();
    void sync_for_query();
    bool refresh(Entry& entry, bool force);
    void note_change(std::uint32_t slot);
    void find_overlaps();
    void deliver();
    bool still_paired(const Pair& pair) const;
    bool report(const Pair& pair, int kind, bool first_side);

    World& world_;
    std::unique_ptr<State> s_;
    StepStats stats_;
};

}  // namespace pt::engine
