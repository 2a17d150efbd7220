#include "autopilot_walker.h"

#include <cmath>

#include "engine/engine.h"
#include "platform/animal_controller.h"
#include "platform/render.h"

namespace pt::autopilot {
namespace {

// Where a character or a goal is looked for on the mesh: a goal may float a little (the middle
// of a trigger volume), a character may stand beside the mesh's edge.
const Vec3 actor_extents(1.0f, 2.0f, 1.0f);
const Vec3 goal_extents(2.0f, 4.0f, 2.0f);

constexpr double replan_every = 0.5;     // seconds of game time
constexpr float replan_moved = 0.5f;     // a goal that moved this far is planned for again
constexpr float corner_reached = 0.35f;  // a corner this close is passed
constexpr float slow_within = 2.5f;      // the last metres are walked
constexpr float walk_push = 0.5f;        // below the run threshold of the controllers
constexpr float progress_step = 0.5f;    // the way must shrink this much to count
constexpr double stall_before_sidestep = 2.5;
constexpr double sidestep_for = 0.8;
constexpr double off_mesh_for = 3.0;
constexpr float vertical_reach = 2.5f;
constexpr double goal_moving_for = 2.0;  // a goal that moved this recently is on the move

Vec3 flat(Vec3 v) {
    return Vec3(v.x, 0, v.z);
}

float flat_distance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

Vec3 toward(Vec3 from, Vec3 to) {
    const Vec3 d = flat(to - from);
    const float n = glm::length(d);
    return n > 1e-4f ? d / n : Vec3(0, 0, 0);
}

}  // namespace

Vec2 Walker::stick_for(const AnimalController& actor, Vec3 direction) {
    // The heading the controller reads the stick by: the camera's when a push begins, held
    // while the stick stays pushed, as a player's thumb finds it on the screen. The walker
    // turns its wish again every frame, so a turn that the held heading reads wrongly for a
    // frame is put right on the next.
    const Vec3 forward = actor.steering_forward();
    // The controller moves by right * x + forward * y; read back, that is a projection.
    const Vec3 right(forward.z, 0, -forward.x);
    return Vec2(glm::dot(direction, right), glm::dot(direction, forward));
}

void Walker::reset() {
    planned_ = false;
    path_.clear();
    way_left_ = best_left_ = infinity;
    progress_at_ = stalled_since_ = sidestep_until_ = off_mesh_since_ = -1;
    goal_moved_at_ = -infinity;
    sidesteps_ = 0;
}

float Walker::distance(Vec3 from, Vec3 to) {
    if (!engine_.navigation().calculate_path(from, actor_extents, to, goal_extents, measure_) ||
        measure_.status() != NavPathStatus::complete)
        return infinity;
    const auto& corners = measure_.corners();
    if (corners.empty()) return infinity;
    float length = 0;
    for (std::size_t i = 1; i < corners.size(); ++i)
        length += glm::distance(corners[i - 1], corners[i]);
    return length + flat_distance(corners.back(), to);
}

void Walker::plan(Vec3 from, const WalkOrder& order, double now) {
    planned_ = true;
    planned_at_ = now;
    planned_goal_ = order.goal;
    const bool found =
        engine_.navigation().calculate_path(from, actor_extents, order.goal, goal_extents, path_);
    status_ = found ? path_.status() : NavPathStatus::invalid;
}

Walk Walker::step(const AnimalController& actor, const WalkOrder& order, Steer& steer) {
    steer = {};
    const Vec3 at = actor.transform().position();
    const double now = engine_.time().time;
    if (progress_at_ < 0) {
        progress_at_ = now;
        progress_from_ = at;
    }
    if (flat_distance(at, order.goal) <= order.reach &&
        std::abs(at.y - order.goal.y) <= vertical_reach) {
        progress_at_ = now;
        progress_from_ = at;
        return Walk::arrived;
    }
    if (!order.on_mesh) {
        wanted_ = toward(at, order.goal);
        way_left_ = flat_distance(at, order.goal);
        steer.direction = wanted_;
        return watch_progress(at, now, steer);
    }
    const bool moved = glm::distance(planned_goal_, order.goal) > replan_moved;
    if (!planned_ || moved || now - planned_at_ >= replan_every) {
        if (moved) {
            best_left_ = infinity;  // a goal that moves sets a new measure of progress
            goal_moved_at_ = now;
        }
        plan(at, order, now);
    }
    return follow(at, order, now, steer);
}

Walk Walker::follow(Vec3 at, const WalkOrder& order, double now, Steer& steer) {
    if (status_ == NavPathStatus::invalid) {
        if (engine_.navigation().mesh_count() == 0) return Walk::no_mesh;
        const bool standing =
            engine_.navigation().calculate_path(at, actor_extents, at, actor_extents, measure_);
        if (standing) {
            goal_on_mesh_ = false;
            return Walk::unreachable;
        }
        // Off the mesh (a jump, a fall, a ledge): head straight for the goal for a while.
        if (off_mesh_since_ < 0) off_mesh_since_ = now;
        if (now - off_mesh_since_ > off_mesh_for) return Walk::off_mesh;
        wanted_ = toward(at, order.goal);
        steer.direction = wanted_;
        return Walk::walking;
    }
    off_mesh_since_ = -1;
    goal_on_mesh_ = true;
    if (status_ == NavPathStatus::partial) return Walk::unreachable;
    const auto& corners = path_.corners();
    if (corners.empty()) return Walk::unreachable;

    // The first corner not yet passed, and the way left from here through the rest.
    std::size_t next = 1;
    while (next < corners.size() && flat_distance(at, corners[next]) < corner_reached) ++next;
    Vec3 aim = order.goal;  // past the way's last corner: the goal itself
    float left = flat_distance(at, order.goal);
    if (next < corners.size()) {
        aim = corners[next];
        left = flat_distance(at, aim);
        for (std::size_t i = next; i + 1 < corners.size(); ++i)
            left += glm::distance(corners[i], corners[i + 1]);
    }
    way_left_ = left;
    wanted_ = toward(at, aim);
    const float push = order.slow_end && left < slow_within ? walk_push : 1.0f;
    steer.direction = wanted_ * push;
    return watch_progress(at, now, steer);
}

Walk Walker::watch_progress(Vec3 at, double now, Steer& steer) {
    // Progress is a way that shrank, or, while the goal moves, a walk of some length the way
    // the goal lies: chasing an animal that runs away shrinks no way. A goal that moved starts
    // a new measure of the way, which is no progress by itself: an actor pressed against a
    // wall after a wandering animal, or sliding along it, is stuck.
    if (best_left_ == infinity) {
        best_left_ = way_left_;
    } else if (way_left_ < best_left_ - progress_step) {
        best_left_ = way_left_;
        progress_at_ = now;
        progress_from_ = at;
    }
    if (now < sidestep_until_) {
        progress_from_ = at;  // a sidestep's own way is no progress
    } else if (now - goal_moved_at_ < goal_moving_for &&
               glm::dot(flat(at - progress_from_), wanted_) > progress_step) {
        progress_at_ = now;
        progress_from_ = at;
    }
    if (now < sidestep_until_) {
        // Across the way, to one side and then the other: off a corner or round a post.
        const Vec3 across(wanted_.z, 0, -wanted_.x);
        steer.direction = across * (sidesteps_ % 2 == 0 ? 1.0f : -1.0f);
        return Walk::walking;
    }
    if (now - progress_at_ > stuck_after) return Walk::stuck;
    if (now - progress_at_ > stall_before_sidestep &&
        now - sidestep_until_ > stall_before_sidestep) {
        ++sidesteps_;
        sidestep_until_ = now + sidestep_for;
        steer.jump = true;
    }
    return Walk::walking;
}

}  // namespace pt::autopilot
