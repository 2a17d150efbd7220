// The navigation agent: every frame it finds the way to a new destination (stretching its
// corridor when the destination only moved a little), steers toward the next corner with its
// speed and acceleration, and moves its object along the corridor, on the mesh.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/engine.h"
#include "engine/navigation_agent_state.h"
#include "engine/navigation_mesh.h"
#include "engine/navigation_world.h"
#include "platform/navigation.h"
#include "platform/time.h"

namespace pt {
namespace {

// A destination that moved less than this since the corridor was made stretches the corridor
// instead of searching afresh.
constexpr float kRetargetReach = 1.0f;
// An object that moved by less than this, horizontally, since the agent last moved it is
// followed along the corridor; farther, the agent is placed anew (it was carried or put
// somewhere).
constexpr float kFollowReach = 0.5f;

float flat_distance(const float* a, const float* b) {
    return std::hypot(a[0] - b[0], a[2] - b[2]);
}

float distance(const float* a, const float* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vec3 vec(const float* v) {
    return {v[0], v[1], v[2]};
}

}  // namespace

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<engine::AgentState>()) {}

NavMeshAgent::~NavMeshAgent() {
    if (navigation_) navigation_->remove_agent(*this);
}

void NavMeshAgent::reflect(TypeBuilder<NavMeshAgent>& t) {
    t.field("speed", &NavMeshAgent::speed)
        .field("angular_speed", &NavMeshAgent::angular_speed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("stopping_distance", &NavMeshAgent::stopping_distance)
        .field("auto_braking", &NavMeshAgent::auto_braking)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("update_position", &NavMeshAgent::update_position)
        .field("update_rotation", &NavMeshAgent::update_rotation)
        .op("go_to", &NavMeshAgent::go_to)
        .op("reset_path", &NavMeshAgent::reset_path);
}

void NavMeshAgent::on_enable() {
    engine::Engine::current().navigation().add_agent(*this);
}

void NavMeshAgent::on_disable() {
    leave();
}

void NavMeshAgent::on_destroy() {
    leave();
}

// Lets go of the mesh and the way: a deactivated or destroyed agent keeps nothing behind. The
// destination is kept, so an agent shown again sets off for it.
void NavMeshAgent::leave() {
    if (navigation_) navigation_->remove_agent(*this);
    engine::AgentState& s = *state_;
    s.mesh.reset();
    s.placed = s.pending = s.has_path = s.partial = false;
    s.target_ref = 0;
    s.velocity = s.desired = Vec3(0);
    s.remaining = 0;
    s.corner_count = 0;
    s.corners_fresh = false;
    s.missed_version = 0;
}

namespace {

Vec3 half_extents(const NavMeshAgent& a) {
    const float across = std::max(2 * a.radius, 0.05f);
    return {across, std::max(a.height, 0.05f), across};
}

}  // namespace

// Makes sure the corridor starts where the object stands, on a mesh. False when the object
// stands on no mesh.
bool NavMeshAgent::place() {
    engine::AgentState& s = *state_;
    if (!navigation_) return false;
    if (s.mesh && !s.mesh->live) {  // its surface went away
        s.mesh.reset();
        s.placed = s.has_path = false;
    }
    const Vec3 at = transform().position();
    if (s.placed) {
        const float* pos = s.corridor.getPos();
        const Vec3 moved = at - s.last_position;
        if (moved == Vec3(0)) return true;
        if (finite(at) && std::hypot(moved.x, moved.z) <= kFollowReach &&
            s.corridor.movePosition(&at.x, &s.mesh->query(), &s.mesh->filter()) &&
            flat_distance(pos, &at.x) <= kFollowReach) {
            s.last_position = at;
            return true;
        }
    }
    // An agent that stands off every mesh, where it stood at the last look and with the same
    // meshes, is off them still: the look (the costliest thing an idle agent would do every
    // frame) is not made again. Compared bit for bit, so the answer is the look's own.
    const Vec3 extents = half_extents(*this);
    const bool missed_here = s.missed_version != 0 &&
                             s.missed_version == navigation_->meshes_version() &&
                             std::memcmp(&s.missed_at, &at, sizeof at) == 0 &&
                             std::memcmp(&s.missed_extents, &extents, sizeof extents) == 0;
    std::uint32_t ref = 0;
    Vec3 on_mesh;
    s.mesh = missed_here ? nullptr : navigation_->find_mesh(at, extents, ref, on_mesh);
    s.placed = s.mesh != nullptr;
    s.has_path = s.pending = false;
    s.corner_count = 0;
    s.corners_fresh = false;
    if (!s.placed) {
        s.missed_at = at;
        s.missed_extents = extents;
        s.missed_version = navigation_->meshes_version();
        return false;
    }
    s.corridor.reset(ref, &on_mesh.x);
    if (update_position) transform().set_position(on_mesh);
    s.last_position = transform().position();
    if (s.has_destination) {  // the way is found again from here, on this mesh
        std::uint32_t target_ref = 0;
        Vec3 target;
        if (s.mesh->project(destination_, half_extents(*this), target_ref, target)) {
            s.target_ref = target_ref;
            s.target = target;
            s.pending = true;
        }
    }
    return true;
}

bool NavMeshAgent::set_destination(Vec3 target) {
    engine::AgentState& s = *state_;
    destination_ = target;
    s.has_destination = true;
    if (!place()) return false;
    std::uint32_t ref = 0;
    Vec3 on_mesh;
    if (!s.mesh->project(target, half_extents(*this), ref, on_mesh)) {
        reset_path();
        s.has_destination = false;
        return false;
    }
    s.target_ref = ref;
    s.target = on_mesh;
    s.pending = true;
    return true;
}

void NavMeshAgent::go_to(GameObject* target) {
    if (target) set_destination(target->transform().position());
}

void NavMeshAgent::reset_path() {
    engine::AgentState& s = *state_;
    s.has_destination = s.pending = s.has_path = s.partial = false;
    s.target_ref = 0;
    s.remaining = 0;
    s.corner_count = 0;
    s.corners_fresh = false;
    if (s.placed) s.corridor.reset(s.corridor.getFirstPoly(), s.corridor.getPos());
}

bool NavMeshAgent::path_pending() const {
    return state_->pending;
}

bool NavMeshAgent::has_path() const {
    return state_->has_path;
}

float NavMeshAgent::remaining_distance() const {
    if (state_->pending) return std::numeric_limits<float>::infinity();
    return state_->has_path ? state_->remaining : 0.0f;
}

Vec3 NavMeshAgent::velocity() const {
    return state_->velocity;
}

Vec3 NavMeshAgent::desired_velocity() const {
    return state_->desired;
}

bool NavMeshAgent::is_on_navmesh() const {
    return state_->placed && state_->mesh && state_->mesh->live;
}

bool NavMeshAgent::calculate_path(Vec3 target, NavMeshPath& path) {
    engine::AgentState& s = *state_;
    path.status_ = NavPathStatus::invalid;
    path.searched_ = false;
    path.corners_.clear();
    std::uint32_t ref = 0;
    Vec3 on_mesh;
    if (!place() || !s.mesh->project(target, half_extents(*this), ref, on_mesh)) return false;
    // The mesh never changes, so two polygons of one island always have a way between them.
    const std::uint32_t start = s.corridor.getFirstPoly();
    path.status_ = s.mesh->island(start) == s.mesh->island(ref) ? NavPathStatus::complete
                                                                : NavPathStatus::partial;
    if (path.mesh_ != s.mesh) path.mesh_ = s.mesh;
    path.start_ref_ = start;
    path.start_ = vec(s.corridor.getPos());
    path.end_ref_ = ref;
    path.end_ = on_mesh;
    return true;
}

void NavMeshAgent::update() {
    engine::AgentState& s = *state_;
    if (!place()) {
        s.velocity = s.desired = Vec3(0);
        return;
    }
    // A long frame (a slow phone, a stalled browser tab) is walked in short steps: in one step
    // an agent that does not brake would run on at full speed for the whole frame, past where
    // it reaches its stopping distance and starts slowing, and a chasing animal would end up
    // standing inside what it chased instead of in front of it.
    // A sped-up clock takes no more steps than the longest real frame does, so its cost stays
    // bounded; its steps are longer instead.
    const float dt = time::delta();
    const int steps =
        dt > max_step ? std::min(max_steps, static_cast<int>(std::ceil(dt / max_step))) : 1;
    for (int i = 0; i < steps; ++i) {
        if (s.pending) plan();
        steer(dt / static_cast<float>(steps));
    }
}

// Finds the way to the destination: stretches the corridor when the destination moved a
// little, else searches.
void NavMeshAgent::plan() {
    engine::AgentState& s = *state_;
    engine::NavMesh& mesh = *s.mesh;
    s.pending = false;
    if (!s.target_ref) {
        s.has_path = false;
        return;
    }
    const bool near = glm::distance(destination_, s.last_requested) <= kRetargetReach;
    if (s.has_path && near &&
        s.corridor.getPathCount() < engine::AgentState::corridor_polygons - 16) {
        if (s.partial) {
            // Still on another island: the corridor already ends as near as one can get.
            if (mesh.island(s.target_ref) != mesh.island(s.corridor.getFirstPoly())) {
                ++navigation_->stats().retargets;
                return;
            }
        } else if (s.corridor.moveTargetPosition(&s.target.x, &mesh.query(), &mesh.filter()) &&
                   flat_distance(s.corridor.getTarget(), &s.target.x) < 0.01f) {
            s.last_requested = destination_;
            ++navigation_->stats().retargets;
            return;
        }
    }
    ++navigation_->stats().searches;
    s.last_requested = destination_;
    dtPolyRef* path = mesh.search_path();
    int count = 0;
    const dtStatus status =
        mesh.query().findPath(s.corridor.getFirstPoly(), s.target_ref, s.corridor.getPos(),
                              &s.target.x, &mesh.filter(), path, &count, mesh.search_capacity());
    if (dtStatusFailed(status) || count == 0) {
        s.has_path = false;
        return;
    }
    // A way longer than the corridor is walked as far as the corridor reaches, then searched
    // again from there.
    count = std::min(count, engine::AgentState::corridor_polygons - 1);
    s.partial = path[count - 1] != s.target_ref;
    Vec3 end = s.target;
    if (s.partial) mesh.query().closestPointOnPoly(path[count - 1], &s.target.x, &end.x, nullptr);
    s.corridor.setCorridor(&end.x, path, count);
    s.has_path = true;
    s.corners_fresh = false;
}

// Whether the corners found last still serve: the corridor is the one they were found for,
// and the agent is farther from the first corner than it goes in a frame.
bool NavMeshAgent::corners_still_serve(float reach) const {
    const engine::AgentState& s = *state_;
    if (!s.corners_fresh || s.corner_count == 0) return false;
    if (s.corridor.getFirstPoly() != s.corners_first ||
        s.corridor.getPathCount() != s.corners_length ||
        vec(s.corridor.getTarget()) != s.corners_target)
        return false;
    if (s.corner_flags[0] & DT_STRAIGHTPATH_END) return true;
    return flat_distance(s.corridor.getPos(), s.corners) > reach + 0.01f;
}

// The corners ahead along the corridor; where the way bends, whether the corner after the
// next is in sight already.
void NavMeshAgent::find_corners() {
    engine::AgentState& s = *state_;
    engine::NavMesh& mesh = *s.mesh;
    s.corner_count =
        s.corridor.findCorners(s.corners, s.corner_flags, s.corner_polys,
                               engine::AgentState::max_corners, &mesh.query(), &mesh.filter());
    if (s.corner_count > 1) {
        s.corridor.optimizePathVisibility(&s.corners[3], std::max(30 * radius, 5.0f), &mesh.query(),
                                          &mesh.filter());
        s.corner_count =
            s.corridor.findCorners(s.corners, s.corner_flags, s.corner_polys,
                                   engine::AgentState::max_corners, &mesh.query(), &mesh.filter());
    }
    s.corners_fresh = true;
    s.corners_first = s.corridor.getFirstPoly();
    s.corners_length = s.corridor.getPathCount();
    s.corners_target = vec(s.corridor.getTarget());
}

// Turns the object toward where it moves, by at most its angular speed: by vectors, the
// heading's angle is never needed.
void NavMeshAgent::turn_towards_velocity(float dt) {
    engine::AgentState& s = *state_;
    const float flat = std::hypot(s.velocity.x, s.velocity.z);
    if (!(flat > 0.05f)) return;
    const Vec3 want(s.velocity.x / flat, 0, s.velocity.z / flat);
    Vec3 facing = transform().rotation() * Vec3(0, 0, 1);
    facing.y = 0;
    const float facing_length = glm::length(facing);
    facing = facing_length > 1e-6f ? facing / facing_length : Vec3(0, 0, 1);
    const float most = glm::radians(std::max(angular_speed, 0.0f) * dt);
    if (most != s.turn_most) {
        s.turn_most = most;
        s.turn_cos = std::cos(most);
        s.turn_sin = std::sin(most);
    }
    // The cosine and sine of the turn from where it faces to where it goes, about +y.
    const float c = glm::dot(facing, want);
    const float sn = facing.z * want.x - facing.x * want.z;
    Vec3 now = want;
    if (c < s.turn_cos && most < glm::pi<float>()) {
        const float side = sn < 0 ? -s.turn_sin : s.turn_sin;  // the shorter way round
        now = Vec3(facing.x * s.turn_cos + facing.z * side, 0,
                   facing.z * s.turn_cos - facing.x * side);
    }
    // The turn about +y that looks along `now`, from its half angle's cosine and sine.
    const float half_cos = std::sqrt(std::max(0.0f, 0.5f * (1 + now.z)));
    float half_sin = std::sqrt(std::max(0.0f, 0.5f * (1 - now.z)));
    if (now.x < 0) half_sin = -half_sin;
    transform().set_rotation(Quat(half_cos, 0, half_sin, 0));
}

// Steers toward the next corner and moves the object along the corridor by one frame.
void NavMeshAgent::steer(float dt) {
    engine::AgentState& s = *state_;
    engine::NavMesh& mesh = *s.mesh;
    s.desired = Vec3(0);
    const Vec3 from = vec(s.corridor.getPos());
    const float top = std::max(speed, 0.0f);
    if (!s.has_path)
        s.corner_count = 0;
    else if (!corners_still_serve(top * dt))
        find_corners();
    const bool end_in_sight =
        s.corner_count > 0 && (s.corner_flags[s.corner_count - 1] & DT_STRAIGHTPATH_END);
    // The way still to go: through the corners, then straight to the end of the corridor.
    auto way_from = [&](const float* p) {
        if (s.corner_count == 0) return distance(p, s.corridor.getTarget());
        float d = distance(p, s.corners);
        for (int i = 1; i < s.corner_count; ++i)
            d += distance(&s.corners[(i - 1) * 3], &s.corners[i * 3]);
        if (!end_in_sight)
            d += distance(&s.corners[(s.corner_count - 1) * 3], s.corridor.getTarget());
        return d;
    };
    s.remaining = s.has_path ? way_from(&from.x) : 0;

    const float accel = std::max(acceleration, 0.0f);
    if (s.has_path && s.corner_count > 0 && s.remaining > stopping_distance) {
        Vec3 to_corner = vec(s.corners) - from;
        to_corner.y = 0;
        const float length = glm::length(to_corner);
        float want = top;
        if (auto_braking && end_in_sight)
            want = std::min(want, std::sqrt(2 * accel * (s.remaining - stopping_distance)));
        if (length > 1e-5f) s.desired = to_corner / length * want;
    }
    const Vec3 change = s.desired - s.velocity;
    const float most = accel * dt;
    Vec3 velocity =
        glm::length(change) <= most ? s.desired : s.velocity + change / glm::length(change) * most;
    Vec3 step = velocity * dt;
    // Never past the end of the way, nor, braking, into the stopping distance.
    if (end_in_sight) {
        const float room =
            std::max(0.0f, s.remaining - (auto_braking ? std::max(stopping_distance, 0.0f) : 0));
        const float length = glm::length(step);
        if (length > room) step *= room / length;
    }
    // Moving the object itself, the agent goes along the corridor; otherwise it only steers,
    // and follows the object wherever it is moved (place).
    if (update_position && dt > 0 && finite(step) && step != Vec3(0)) {
        const Vec3 wanted = from + step;
        s.corridor.movePosition(&wanted.x, &mesh.query(), &mesh.filter());
    }
    const Vec3 to = vec(s.corridor.getPos());
    if (update_position)
        s.velocity = dt > 0 && finite(velocity) ? (to - from) / dt : Vec3(0);
    else
        s.velocity = finite(velocity) ? velocity : Vec3(0);
    if (s.has_path) s.remaining = way_from(&to.x);
    // Near the end of a corridor cut short by its length, with the destination on the same
    // island: search on from here.
    if (s.has_path && s.partial && end_in_sight && s.remaining < 1.0f &&
        mesh.island(s.target_ref) == mesh.island(s.corridor.getFirstPoly()))
        s.pending = true;
    if (update_position) transform().set_position(to);
    if (update_rotation) turn_towards_velocity(dt);
    // Held up on its way to the first corner (it went less than half as far as it meant to):
    // the corners are found again from where it is.
    if (s.corners_fresh && glm::length(step) > 1e-4f &&
        glm::length(to - from) < 0.5f * glm::length(step))
        s.corners_fresh = false;
    s.last_position = transform().position();
}

}  // namespace pt
