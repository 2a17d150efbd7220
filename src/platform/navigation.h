// Navigation: walkable surfaces baked into navigation meshes, agents that walk over them, and
// the test "can this agent reach that point?".
//
// A NavMeshSurface turns the walkable geometry of its scene into a navigation mesh when the
// scene loads (at the surface's first frame, or at the first navigation query before that):
// the solid colliders and mesh renderers of active objects on its `layers`, minus what sits on
// its `obstacle_layers`, which is carved out of the mesh with the agent's radius around it.
// Slopes steeper than `agent_slope` and ledges higher than `agent_climb` are not walkable, nor
// is anything closer than `agent_radius` to a wall. The objects of agents are never part of
// the ground. A bake is kept under a hash of everything that went into it, so loading the same
// scene again (a restart) finds its mesh ready instead of baking it again. Bad settings or a
// scene with nothing to walk on give an error line naming the scene, the object and the field,
// and the scene plays on without a mesh.
//
// A NavMeshAgent moves its object over the mesh every frame, toward its destination, along a
// corridor of mesh polygons, sliding along the mesh's edges. Setting the destination every
// step is normal use: a destination that moved a little stretches the corridor instead of
// searching afresh. An agent whose object is deactivated or destroyed keeps nothing behind.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace pt {

namespace engine {
class NavMesh;
class NavigationWorld;
struct AgentState;
}  // namespace engine

// How far a path gets: to the target, to the point nearest the target that can be reached
// (the target lies on another island of the mesh), or nowhere (the start or the target is
// not on any mesh).
enum class NavPathStatus { complete, partial, invalid };

// A path kept by its caller and filled again and again by NavMeshAgent::calculate_path. It
// allocates once, the first time its corners are asked for, and never after.
class NavMeshPath {
  public:
    // The most corners a path reports; a longer way is cut after this many.
    static constexpr int max_corners = 256;

    NavMeshPath();
    ~NavMeshPath();
    NavMeshPath(const NavMeshPath&) = delete;
    NavMeshPath& operator=(const NavMeshPath&) = delete;

    NavPathStatus status() const { return status_; }
    // The points where the way turns, from the start to the end (the point nearest the
    // target when partial); empty when invalid. The way is searched when first asked for.
    const std::vector<Vec3>& corners();
    void clear();

  private:
    friend class NavMeshAgent;
    friend class engine::NavigationWorld;
    NavPathStatus status_ = NavPathStatus::invalid;
    std::shared_ptr<engine::NavMesh> mesh_;
    std::uint32_t start_ref_ = 0;
    std::uint32_t end_ref_ = 0;
    Vec3 start_{0, 0, 0};
    Vec3 end_{0, 0, 0};
    bool searched_ = false;
    std::vector<Vec3> corners_;  // its capacity is kept once it has grown
};

// Bakes its scene's walkable geometry into a navigation mesh (above). Sizes in world units.
class NavMeshSurface final : public Behaviour {
  public:
    float agent_radius = 0.5f;  // how far the mesh keeps from walls and obstacles
    float agent_height = 2.0f;  // the headroom a walkable place needs
    float agent_climb = 0.4f;   // the highest step walked up or down
    float agent_slope = 45.0f;  // the steepest walkable slope, in degrees (under 90)
    float cell_size = 0.25f;    // the grid the geometry is sampled on, across
    float cell_height = 0.2f;   // and upward
    float tile_size = 32.0f;    // the mesh is baked in square tiles of this size
    int layers = -1;            // bit mask of the layers whose geometry is ground; -1: all
    int obstacle_layers = 0;    // bit mask of the layers whose geometry is carved out

    ~NavMeshSurface() override;

    // Bakes again from the scene as it stands now (a gate opened, a bridge came down).
    void bake();
    // Whether the surface has a navigation mesh now.
    bool has_mesh() const { return mesh_ != nullptr; }

    void on_enable() override;
    void start() override;
    void on_disable() override;
    void on_destroy() override;
    static void reflect(TypeBuilder<NavMeshSurface>& t);

  private:
    friend class engine::NavigationWorld;
    engine::NavigationWorld* navigation_ = nullptr;  // where it is registered, while it is
    std::shared_ptr<engine::NavMesh> mesh_;
    bool baked_ = false;
};

class NavMeshAgent final : public Behaviour {
  public:
    float speed = 3.5f;            // top speed, units per second
    float angular_speed = 120.0f;  // how fast the object turns to where it goes, degrees/s
    float acceleration = 8.0f;     // units per second squared, speeding up and slowing down
    float stopping_distance = 0;   // the agent stops this far short of its destination
    bool auto_braking = true;      // slows down so as to stop there; off, it runs full speed
    float radius = 0.5f;           // horizontally, points within twice this are on the mesh
    float height = 2.0f;           // vertically, points within this are on the mesh
    bool update_position = true;   // off: the agent steers, something else moves the object
    bool update_rotation = true;   // off: the agent leaves the object's rotation alone

    NavMeshAgent();
    ~NavMeshAgent() override;

    // Where to go. The way there is found at the agent's next frame; until then the path is
    // pending. False when the point is on no mesh within the agent's reach: the agent stops.
    bool set_destination(Vec3 target);
    Vec3 destination() const { return destination_; }
    // Sets the destination to where an object is now (for event hooks and scenarios).
    void go_to(GameObject* target);
    // Drops the path: the agent slows to a stop where it is.
    void reset_path();

    // Whether a destination was set and its way is not found yet.
    bool path_pending() const;
    // Whether the agent has a way to walk (also once it stands at its end).
    bool has_path() const;
    // How far the agent still has to walk along its path; infinity while the path is pending,
    // 0 without a path.
    float remaining_distance() const;
    // How the agent moved in its last frame, and how it wants to move (units per second).
    Vec3 velocity() const;
    Vec3 desired_velocity() const;
    // Whether the agent stands on a navigation mesh.
    bool is_on_navmesh() const;

    // Tests the way from where the agent stands to the target and keeps the answer in `path`
    // (which the caller keeps and reuses). Complete and partial are told apart by the mesh's
    // islands, without a search; the corners are searched only when the path is asked for
    // them. False when the path is invalid.
    bool calculate_path(Vec3 target, NavMeshPath& path);

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;
    void update() override;
    static void reflect(TypeBuilder<NavMeshAgent>& t);

  private:
    friend class engine::NavigationWorld;
    void leave();
    bool place();
    void plan();
    void steer(float dt);
    // The longest stretch of time one steering step covers; longer frames take several.
    static constexpr float max_step = 1.0f / 30.0f;
    static constexpr int max_steps = 10;  // a third of a second, the longest frame, in max_step
    bool corners_still_serve(float reach) const;
    void find_corners();
    void turn_towards_velocity(float dt);

    engine::NavigationWorld* navigation_ = nullptr;  // where it is registered, while it is
    std::size_t slot_ = 0;                           // its place in the registry
    std::unique_ptr<engine::AgentState> state_;
    Vec3 destination_{0, 0, 0};
};

}  // namespace pt
