// What the physics world keeps of its colliders, shared by its parts: the registration and
// the dirty lists (physics_world.cpp), the pair search and its reports (physics_pairs.cpp),
// the queries (physics_queries.cpp) and the character mover (physics_mover.cpp).
#pragma once

#include <btBulletCollisionCommon.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/broad_phase.h"
#include "engine/physics_shapes.h"
#include "platform/physics.h"

namespace pt::engine {

// How much farther than its radius a query must pass by a sphere or a capsule (in metres, and
// per metre of radius) to be sure of missing it without asking Bullet.
inline constexpr float pass_slack = 1e-3f;

// What a search for pairs reads of every collider it meets, kept apart from the rest so that
// searches through thousands of colliders stay within the processor's caches.
struct PhysicsHot {
    shapes::Round round;
    std::uint64_t registration = 0;  // 0: a free slot
    std::uint64_t serial = 0;        // the collider's, the order of reports
    const GameObject* owner = nullptr;
    std::uint32_t hears = 0;  // the reports its object's behaviours take
    bool trigger = false;
    bool listening = false;  // its object takes collision reports
    bool usable = false;     // its numbers are sane: it takes part
    std::uint8_t layer = 0;  // its object's, told by the object when it changes
    // Its pairs are looked for again at the next step (and it was, in this step's search).
    bool retest = false;
    bool searched = false;
};

// One of Bullet's collision worlds, serving queries only: its broad phase finds no pairs.
// Declared in this order so that the collision world goes first.
struct BulletQueries {
    BulletQueries(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config)
        : world(&dispatcher, &broadphase, &config) {
        broadphase.m_deferedcollide = true;
    }
    btNullPairCache no_pairs;
    btDbvtBroadphase broadphase{&no_pairs};
    btCollisionWorld world;
    std::size_t joined_since_rebuild = 0;  // colliders its tree took in since it was rebuilt
    std::size_t updated_since_tidy = 0;    // boxes it moved since it was last tidied
};

struct PhysicsEntry {
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    Collider* collider = nullptr;
    std::uint32_t next_on_transform = none;  // the next collider its transform carries
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btConvexShape> volume;
    // What the volume was last built from, to notice changes.
    Mat4 matrix{0.0f};
    Collider::Shape shape;
    Vec3 center{0, 0, 0};
    Vec3 dims{-1, -1, -1};
    // The world rotation and scale the volume was last turned and sized by, and its reach
    // then: a collider that only moved keeps them.
    Quat rotation{0, 0, 0, 0};
    Vec3 scale{0, 0, 0};
    Vec3 reach{0, 0, 0};
    // Where the volume is, for the exact ray tests: its centre and how it is turned.
    Vec3 origin{0, 0, 0};
    glm::mat3 turn{1.0f};
    Aabb box;
    bool usable = false;  // its numbers are sane: it takes part
    bool reported_unusable = false;
    BulletQueries* bullet = nullptr;  // the Bullet world serving its queries, once it is in one
    // Work waiting for it: its transform or a field written through a setter changed since
    // it was read; Bullet's copy is behind; it joined since the last step.
    bool moved = false;
    bool stale = false;
    bool joined = false;
};

struct PhysicsState {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    // Solids and triggers in worlds of their own: most queries pass triggers by, and need not
    // wade through them.
    BulletQueries solids{dispatcher, config};
    BulletQueries triggers{dispatcher, config};

    // The broad phase in three: triggers, listening solids, and the quiet solids (most of the
    // scenery), which pair only with the other two and so never need to look among
    // themselves. Queries that pass triggers by look in the last two only.
    BroadPhase trigger_grid, listener_grid, quiet_grid;
    // The grid a collider that takes part is in; nullptr for one that does not.
    const BroadPhase* grid_of(std::uint32_t slot) const {
        for (const BroadPhase* g : {&trigger_grid, &listener_grid, &quiet_grid})
            if (g->contains(slot)) return g;
        return nullptr;
    }
    std::vector<PhysicsEntry> entries;
    std::vector<PhysicsHot> hot;  // by slot, like entries
    std::vector<std::uint32_t> free_slots;
    std::uint64_t registrations = 0;
    std::uint64_t steps = 0;
    // Slots with work waiting (see PhysicsEntry); a slot may appear twice after it was reused.
    std::vector<std::uint32_t> moved, stale, retest, joined;
    std::vector<std::uint32_t> scratch;

    std::size_t collider_count() const { return entries.size() - free_slots.size(); }

    // The entry of a collision object in the world; nullptr for a query's own probe.
    const PhysicsEntry* entry_of(const btCollisionObject* object) const {
        int slot = object->getUserIndex();
        if (slot < 0 || static_cast<std::size_t>(slot) >= entries.size()) return nullptr;
        const PhysicsEntry& e = entries[static_cast<std::size_t>(slot)];
        return e.object.get() == object && e.collider ? &e : nullptr;
    }
    // Whether a query sees a registered collider: one on a layer of the mask, and a trigger
    // only when the query asks for triggers.
    bool accepts(std::uint32_t slot, std::uint32_t mask, physics::Triggers seen) const {
        const PhysicsHot& h = hot[slot];
        if (!h.registration || !h.usable) return false;
        if (h.trigger && seen == physics::Triggers::ignore) return false;
        return ((mask >> h.layer) & 1u) != 0;
    }
    bool accepts(const btBroadphaseProxy* proxy, std::uint32_t mask, physics::Triggers seen) const {
        const PhysicsEntry* e =
            entry_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return e && accepts(static_cast<std::uint32_t>(e->object->getUserIndex()), mask, seen);
    }
    // Whether what lies within `widen` of the segment from a to b can touch an accepted
    // proxy's volume: false only for a sphere or a capsule it clearly passes by, which spares
    // Bullet's exact but costly test (the land's hills are spheres far larger than the animals
    // on them, and their boxes reach far beyond their curves).
    bool may_touch(const btBroadphaseProxy* proxy, Vec3 a, Vec3 b, float widen) const {
        const int slot =
            static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex();
        const shapes::Round& r = hot[static_cast<std::size_t>(slot)].round;
        if (!r.valid) return true;
        const float reach = r.radius + widen + pass_slack * (1 + r.radius + widen);
        return shapes::segment_distance2(a, b, r.a, r.b) <= reach * reach;
    }
};

}  // namespace pt::engine
