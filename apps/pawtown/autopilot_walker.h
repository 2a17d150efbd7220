// Walks a character to a place as a player would: a way planned on the navigation mesh from
// where the character stands to the goal, followed by pushing the on-screen joystick towards
// the next corner, turned by the heading the character's controller reads the stick by (the
// camera's as the push began: pushing up moves away from that camera).
//
// It watches its own progress: when the way left has not shrunk for a while it tries to get
// free (a sidestep, a jump), and after `stuck_after` seconds of game time without progress it
// gives up and says so.
#pragma once

#include <limits>

#include "platform/math.h"
#include "platform/navigation.h"

namespace pt {
class AnimalController;
namespace engine {
class Engine;
}
}  // namespace pt

namespace pt::autopilot {

enum class Walk {
    walking,      // on the way
    arrived,      // within reach of the goal
    no_mesh,      // the scene has no navigation mesh at all
    off_mesh,     // the character has stood off every mesh for a while
    unreachable,  // the goal is on no mesh, or on a part the character cannot get to
    stuck,        // no progress for stuck_after seconds
};

struct WalkOrder {
    Vec3 goal{0, 0, 0};
    float reach = 0.5f;    // arrived within this horizontal distance (and 2.5 up or down)
    bool on_mesh = true;   // false: straight at the goal (an actor that flies)
    bool slow_end = true;  // walk, rather than run, over the last few metres
};

// What to do with the controls this frame.
struct Steer {
    Vec3 direction{0, 0, 0};  // horizontal world direction and push (length up to 1); 0: let go
    bool jump = false;        // press the jump button, to get over or out of something
};

class Walker {
  public:
    explicit Walker(engine::Engine& engine) : engine_(engine) {}

    // Seconds of game time without progress before the walk is given up.
    float stuck_after = 15.0f;

    // One frame of walking `actor` (the character's position and controller) to the order's
    // goal; a changed goal is picked up by itself.
    Walk step(const AnimalController& actor, const WalkOrder& order, Steer& steer);
    // Forgets the way and the progress, for a new goal.
    void reset();
    // The length of the way planned last (infinity before the first).
    float way_left() const { return way_left_; }
    // After Walk::unreachable: whether the goal lies on the mesh at all (on a part the
    // character cannot get to), or on none.
    bool goal_on_mesh() const { return goal_on_mesh_; }

    // The length of the way between two points over the mesh: infinity when there is none.
    float distance(Vec3 from, Vec3 to);

    // The joystick value that moves `actor` along a horizontal world direction.
    static Vec2 stick_for(const AnimalController& actor, Vec3 direction);

  private:
    void plan(Vec3 from, const WalkOrder& order, double now);
    Walk follow(Vec3 at, const WalkOrder& order, double now, Steer& steer);
    Walk watch_progress(Vec3 at, double now, Steer& steer);

    static constexpr float infinity = std::numeric_limits<float>::infinity();

    engine::Engine& engine_;
    NavMeshPath path_;     // reused: its corners allocate once
    NavMeshPath measure_;  // for distance()
    Vec3 planned_goal_{0, 0, 0};
    bool planned_ = false;
    bool goal_on_mesh_ = true;
    NavPathStatus status_ = NavPathStatus::invalid;
    double planned_at_ = 0;
    float way_left_ = infinity;
    // Progress: the best way left so far and when it last shrank; a sidestep under way.
    float best_left_ = infinity;
    double progress_at_ = -1;
    Vec3 progress_from_{0, 0, 0};    // where the actor stood when it last made progress
    double goal_moved_at_ = -1e300;  // when the goal last moved away from the way planned
    double stalled_since_ = -1;
    double sidestep_until_ = -1;
    double off_mesh_since_ = -1;
    int sidesteps_ = 0;
    Vec3 wanted_{0, 0, 0};
};

}  // namespace pt::autopilot
