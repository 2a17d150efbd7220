// The physics world: the registered colliders, their trigger and collision pairs and the
// reports of those, and the queries behind platform/physics.h.
//
// Pairs come from our own broad phase (engine/broad_phase.h), tested in every step only for
// the colliders that changed since the last one (moved, resized, flipped their trigger flag,
// joined, or gained a listener): a pair of two colliders at rest keeps what it was. A pair is
// considered when at least one side is a trigger, or when both are solids and at least one is
// "listening" (its object has a behaviour that takes collision reports), so walls touching
// floors cost nothing: quiet solids sit in a grid of their own, which a changed quiet solid
// never searches. A step therefore costs in proportion to the colliders that changed and to
// what is near them, not to the number of colliders.
//
// Queries (ray casts, overlaps, the sweeps of moving characters) see every collider where it
// is now: before each query the physics world reads again only what changed since the last
// one. Transforms tell it of every move at once (the collider's object and every parent
// count), colliders of every field written through their setters and objects of a new layer,
// so a query after one move costs one collider's update however many others moved before the
// last query. Short rays and a ball's short moves look for what they meet in the grids and
// test it exactly; the rest run on Bullet's collision worlds, one for solids and one for
// triggers (looked at only by queries that ask for triggers), which are brought up to date
// with the same changes.
//
// Whether a solid listens is decided when it joins (its object's components then) and again
// when a listening behaviour is added to its object; components only leave with their object.
//
// This file keeps the registration and what waits to be read again; the pairs and their
// reports are in physics_pairs.h, the queries in physics_queries.h, the character mover in
// physics_mover.h, and the volumes' numbers and exact tests in physics_shapes.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics.h"

namespace pt::engine {

class World;
struct PhysicsState;
struct PhysicsEntry;
struct BulletQueries;
class PairReports;
class PhysicsQueries;
class CharacterMover;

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
    // Called by a transform that carries registered colliders when it (or a parent) changes,
    // and by a collider's setters: what changed is read again before the next query.
    void transform_moved(const Transform& transform);
    void fields_changed(const Collider& collider);
    // Called by an object whose layer changed, through its transform's list of colliders.
    void layer_changed(const Transform& transform);

    // One fixed step: reads the fields of every collider and the transforms that changed, then
    // reports the trigger and collision pairs' enter, stay and exit to the behaviours of both
    // objects.
    void step();

    bool raycast(Vec3 origin, Vec3 direction, float max_distance, physics::RaycastHit& hit,
                 std::uint32_t mask, physics::Triggers triggers);
    std::size_t overlap_sphere(Vec3 centre, float radius, std::vector<Collider*>& out,
                               std::uint32_t mask, physics::Triggers triggers);
    bool sphere_cast(Vec3 origin, float radius, Vec3 direction, float max_distance,
                     physics::RaycastHit& hit, std::uint32_t mask, const GameObject* ignored);
    physics::MoveResult move_character(GameObject& character, Vec3 delta, std::uint32_t mask);
    std::size_t cast_segments(std::span<const physics::Segment> segments,
                              std::span<physics::SegmentHit> hits, std::uint32_t mask,
                              physics::Triggers triggers);

    // What the last step did, for tests and benchmarks.
    struct StepStats {
        std::size_t colliders = 0;      // registered
        std::size_t retested = 0;       // colliders whose pairs were looked for again
        std::size_t broad_pairs = 0;    // pairs of those whose bounding boxes touch
        std::size_t narrow_checks = 0;  // exact overlap tests made
        std::size_t overlapping = 0;    // trigger pairs found overlapping
        std::size_t touching = 0;       // pairs of solids found in contact
    };
    const StepStats& last_step() const { return stats_; }
    // What queries cost since the world began, for tests and benchmarks.
    struct QueryStats {
        std::uint64_t syncs = 0;  // times queries brought the world up to date
        std::uint64_t reads = 0;  // colliders read again for them
    };
    const QueryStats& query_stats() const { return query_stats_; }
    std::size_t collider_count() const;

  private:
    bool refresh(std::uint32_t slot, bool force);
    void sync_fields();
    void sync_for_query();
    void flush_queries();
    void place_in_grid(std::uint32_t slot);
    void leave_grids(std::uint32_t slot);
    void mark(std::uint32_t slot, bool PhysicsEntry::*flag, std::vector<std::uint32_t>& list);
    void retest(std::uint32_t slot);
    void watch(std::uint32_t slot);
    void unwatch(std::uint32_t slot);

    std::unique_ptr<PhysicsState> s_;
    std::unique_ptr<PairReports> pairs_;
    std::unique_ptr<PhysicsQueries> queries_;
    std::unique_ptr<CharacterMover> mover_;
    StepStats stats_;
    QueryStats query_stats_;
};

}  // namespace pt::engine
