#include "platform/animal_controller.h"

#include <cmath>

#include "platform/animal_stats.h"
#include "platform/animator.h"
#include "platform/input.h"
#include "platform/joystick.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/time.h"

namespace pt {
namespace {

constexpr Vec3 up(0, 1, 0);
// A surface at least this upright is a floor to stand on when the mover rests on it.
constexpr float floor_normal = 0.7f;
// Headings shorter than this are no heading.
constexpr float tiny = 1e-4f;
// A push turned this far from the one that took the camera's heading (the cosine of 45
// degrees) is a new push.
constexpr float new_push = 0.7071f;
// How long a body lifted by a step may walk on over the step's edge before it must stand on
// the top (else it comes down where it is).
constexpr float step_hover = 0.35f;
// How far beyond the body's front a step's top is looked for.
constexpr float step_lookahead = 0.1f;
// How long the stick's heading keeps following the camera after the player last turned the
// view: the camera's own smoothing lets it turn on a little.
constexpr float look_settle = 0.6f;

// True for the ancestor itself too, so a collider on the animal's root counts as its own.
bool is_inside(const Transform& t, const Transform& ancestor) {
    for (const Transform* p = &t; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

void show(const Ref<GameObject>& object, bool shown) {
    if (GameObject* o = object.get(); o && o->active_self() != shown) o->set_active(shown);
}

Vec3 flat(Vec3 v) {
    return Vec3(v.x, 0, v.z);
}

}  // namespace

// False without an AnimalStats, so an object that has none can still be steered.
bool AnimalController::dead() const {
    const AnimalStats* s = stats();
    return s && s->is_dead();
}

AnimalStats* AnimalController::stats() const {
    return get_component<AnimalStats>();
}

// The assigned animator wins over one on the same object. The result may be null, and callers
// check for that.
Animator* AnimalController::the_animator() const {
    if (Animator* a = animator.get()) return a;
    return get_component<Animator>();
}

void AnimalController::jump() {
    // Kept a moment: pressed just before landing, it jumps on landing.
    jump_left_ = std::max(jump_buffer, 1e-6f);
}

void AnimalController::attack(int index) {
    const AttackMove& move = attacks[index];  // an index outside the list is the scene's fault
    if (dead() || attacking()) return;
    sitting_ = false;
    attack_index_ = index;
    // A duration of zero or less becomes a tiny one, so the timer starts above zero and a normal
    // frame runs it out.
    attack_left_ = move.duration > 0 ? move.duration : tiny;
    attack_started_ = true;
    show(move.hitbox, true);
}

// Time running out, death and disabling all end an attack through here, so the hitbox is hidden in
// each case.
void AnimalController::end_attack() {
    if (attacks.in_range(attack_index_)) show(attacks[attack_index_].hitbox, false);
    attack_left_ = 0;
}

void AnimalController::set_sitting(bool sitting) {
    sitting_ = sitting && !dead();
}

// Drops the height, then keeps lengths up to 1 as the strength of the push: (3, 0, 4) has length 5
// and becomes (0.6, 0, 0.8), while (0.3, 0, 0) stays. A tiny or non-finite vector means standing
// still.
void AnimalController::set_move_direction(Vec3 world_direction) {
    Vec3 d = flat(world_direction);
    const float length = glm::length(d);
    if (!std::isfinite(length) || length < tiny)
        d = Vec3(0, 0, 0);
    else if (length > 1)
        d /= length;
    move_direction_ = d;
}

void AnimalController::on_enable() {
    last_position_ = transform().position();
    velocity_ = Vec3(0, 0, 0);
    vertical_speed_ = 0;
    grounded_ = false;
    grace_left_ = 0;
    steering_held_ = false;
    was_dead_ = dead();
    if (AnimalStats* s = stats()) {
        // A hit makes the animal flinch; the handler ends with this controller.
        s->damaged.add(id(), "AnimalController", [this](const AnimalHit&) {
            if (Animator* a = the_animator()) a->set_trigger("Hit");
        });
    }
}

void AnimalController::on_disable() {
    if (attacking()) end_attack();
    jump_left_ = 0;
    steering_held_ = false;
    if (AnimalStats* s = stats()) s->damaged.remove(id(), "AnimalController");
}

// The heading of the camera the stick is read by, flat: where pushing up would go now.
Vec3 AnimalController::camera_forward() const {
    const GameObject* cam = camera.get();
    if (!cam) {
        // The main camera is looked up only while the stick is pushed, and only once it changed.
        Camera* main = main_camera_.get();
        if (!main || !main->is_active_and_enabled()) {
            main = Camera::main();
            main_camera_ = main;
        }
        if (main) cam = &main->game_object();
    }
    if (cam) {
        Vec3 f = flat(cam->transform().forward());
        // Looking straight down, the top of the screen is where the camera's up points.
        if (glm::length(f) < tiny) f = flat(cam->transform().up());
        if (glm::length(f) >= tiny) return glm::normalize(f);
    }
    return Vec3(0, 0, 1);
}

Vec3 AnimalController::steering_forward() const {
    return steering_held_ ? steering_ : camera_forward();
}

Vec2 AnimalController::stick_toward(Vec3 direction) const {
    const auto read_by = [&](Vec3 forward) {
        // The controller moves by right * x + forward * y; read back, that is a projection.
        const Vec3 right(forward.z, 0, -forward.x);
        return Vec2(glm::dot(direction, right), glm::dot(direction, forward));
    };
    const auto held_by = [&](Vec2 push) {
        return !(glm::length(push) >= tiny) ||
               glm::dot(glm::normalize(push), steering_push_) >= new_push;
    };
    const Vec2 by_camera = read_by(camera_forward());
    if (!steering_held_ || looked_left_ > 0) return by_camera;
    if (const Vec2 push = read_by(steering_); held_by(push)) return push;
    // The camera has swung round since the push began, so the push that means this way now
    // would be read by the old heading: the thumb lets go for a frame and pushes again.
    if (held_by(by_camera)) return Vec2(0);
    return by_camera;
}

Vec3 AnimalController::wanted_move() {
    switch (drive) {
        case Drive::joystick: {
            const Joystick* stick = joystick.get();
            const Vec2 v = stick ? stick->value() : Vec2(0);
            if (!(glm::length(v) >= std::max(dead_zone, tiny))) {
                steering_held_ = false;  // let go: the next push takes the camera's heading
                return Vec3(0, 0, 0);
            }
            // Held from the push on. The player turning the view turns it too, until the camera
            // has settled; so does a push in a new direction, which means the screen's.
            const Vec2 push = glm::normalize(v);
            if (!steering_held_ || looked_left_ > 0 || glm::dot(push, steering_push_) < new_push) {
                steering_ = camera_forward();
                steering_push_ = push;
                steering_held_ = true;
            }
            const Vec3 right(steering_.z, 0, -steering_.x);
            return right * v.x + steering_ * v.y;
        }
        case Drive::direction:
            return move_direction_;
        case Drive::agent:
            break;
    }
    return Vec3(0, 0, 0);
}

// Turns by at most turn_rate * dt degrees: at 360 per second and 0.05 s that is 18, so a turn of
// 90 advances 18 and one of 10 lands on the target. Heading 0 faces +z and 90 faces +x. Only the
// heading is kept, so any tilt is removed.
void AnimalController::turn_towards(Vec3 direction, float dt) {
    const float current = transform().euler_angles().y;
    const float target = glm::degrees(std::atan2(direction.x, direction.z));
    const float turn = delta_angle(current, target);
    const float most = turn_rate * dt;
    const float step = std::abs(turn) <= most ? turn : std::copysign(most, turn);
    transform().set_rotation(euler(Vec3(0, current + step, 0)));
}

// Walking, running, facing and jumping from what is wanted, then the move itself.
void AnimalController::steer(Vec3 wanted, float dt) {
    float push = glm::length(wanted);
    if (!std::isfinite(push) || push < dead_zone) push = 0;
    moving_ = push > 0;
    if (moving_) sitting_ = false;
    running_ = moving_ && (push >= run_threshold || sprint_);
    Vec3 horizontal(0, 0, 0);
    if (moving_) {
        const Vec3 direction = wanted / glm::length(wanted);
        horizontal = direction * (running_ ? run_speed : walk_speed);
        turn_towards(direction, dt);
    }
    // On the floor, or just off an edge it walked over (not one it jumped from).
    const bool can_jump = grounded_ || (grace_left_ > 0 && vertical_speed_ <= 0);
    if (jump_left_ > 0 && can_jump && !was_dead_) {
        sitting_ = false;
        vertical_speed_ = std::sqrt(2 * std::max(gravity, 0.0f) * std::max(jump_height, 0.0f));
        grounded_ = false;
        jumped_ = true;
        jump_left_ = 0;
        grace_left_ = 0;
    }
    jump_left_ = std::max(0.0f, jump_left_ - dt);  // kept no longer than the buffer
    move(horizontal, dt);
    if (grounded_)
        grace_left_ = jump_grace;
    else
        grace_left_ = std::max(0.0f, grace_left_ - dt);
}

// Stopped on the floor by something steep: a kerb or a ledge no higher than step_height is
// climbed when that gets farther than the plain move did. The body is lifted by the step and
// moved across; it walks on over the edge for a moment (step_hover) until the floor probe finds
// the top under it and puts its feet there. A wall is not climbed: the plain move stands.
physics::MoveResult AnimalController::step_up(Vec3 start, Vec3 delta,
                                              const physics::MoveResult& plain) {
    const Vec3 across = flat(delta);
    const float wanted = glm::length(across);
    if (!(step_height > 0) || wanted < tiny) return plain;
    const Vec3 way = across / wanted;
    const float plain_gain = glm::dot(flat(plain.moved), way);
    if (plain_gain >= wanted * 0.99f) return plain;
    GameObject& self = game_object();
    const auto mask = static_cast<std::uint32_t>(collision_mask);
    const Vec3 plain_end = transform().position();
    transform().set_position(start);
    const physics::MoveResult rise = physics::move_character(self, up * step_height, mask);
    const physics::MoveResult over = physics::move_character(self, across, mask);
    const Vec3 climbed = transform().position() - start;
    // Lifted clear of it (no ceiling in the way) and farther along, with a top to stand on
    // just beyond its face, no higher than the step: a step it was.
    if (rise.moved.y > step_height * 0.5f && over.moved.y < 1e-3f &&
        glm::dot(flat(climbed), way) > plain_gain + wanted * 0.5f &&
        top_ahead(start, way, rise.moved.y)) {
        step_left_ = step_hover;
        physics::MoveResult result = over;
        result.moved = climbed;
        return result;
    }
    transform().set_position(plain_end);
    return plain;
}

// Whether there is a top to stand on just beyond the body's front, higher than the feet at
// `feet` and no higher than `rise` above them: a ray straight down from there.
bool AnimalController::top_ahead(Vec3 feet, Vec3 way, float rise) const {
    const Vec3 ahead = flat(transform().position()) + way * (body_reach() + step_lookahead);
    const Vec3 origin(ahead.x, feet.y + rise + 1e-3f, ahead.z);
    physics::RaycastHit hit;
    if (!physics::raycast(origin, -up, rise + 1e-3f, hit, static_cast<std::uint32_t>(ground_mask)))
        return false;
    if (is_inside(hit.collider->transform(), transform())) return false;
    const float height = hit.point.y - feet.y;
    return height > 1e-3f && hit.normal.y > floor_normal;
}

// How far the body reaches across from its object's origin: its first solid collider's.
float AnimalController::body_reach() const {
    const Vec3 scale = glm::abs(transform().lossy_scale());
    for (const auto& component : game_object().components()) {
        const auto* c = dynamic_cast<const Collider*>(component.get());
        if (!c || c->is_trigger || !c->is_active_and_enabled()) continue;
        const Collider::Shape shape = c->shape();
        const float off = glm::length(Vec2(c->center.x * scale.x, c->center.z * scale.z));
        const float wide = std::max(scale.x, scale.z);
        switch (shape.kind) {
            case Collider::Shape::Kind::box:
                return off +
                       0.5f * glm::length(Vec2(shape.size.x * scale.x, shape.size.z * scale.z));
            case Collider::Shape::Kind::sphere:
                return off + shape.radius * std::max(wide, scale.y);
            case Collider::Shape::Kind::capsule:
                if (shape.axis == 1) return off + shape.radius * wide;
                return off + 0.5f * shape.height * (shape.axis == 0 ? scale.x : scale.z);
        }
    }
    return 0;
}

// The floor below the feet: the height of the first collider on the ground layers that is not
// the animal's own, within step_height above and ground_snap below the feet.
bool AnimalController::probe_ground(float& floor_height) const {
    // Starting above the feet lets a low step count as floor. With step_height 0.3 and ground_snap
    // 0.2 the ray is 0.5 long and ends 0.2 below the feet.
    Vec3 origin = transform().position() + up * step_height;
    float reach = step_height + ground_snap;
    const auto mask = static_cast<std::uint32_t>(ground_mask);
    // Three casts look past at most two hits on the animal's own colliders; a third such hit means
    // no floor.
    for (int tries = 0; tries < 3 && reach > 0; ++tries) {
        physics::RaycastHit hit;
        if (!physics::raycast(origin, -up, reach, hit, mask)) return false;
        if (!is_inside(hit.collider->transform(), transform())) {
            floor_height = hit.point.y;
            return true;
        }
        // Its own volume (something it carries): look on from just beyond it.
        const float skip = hit.distance + 1e-3f;
        origin -= up * skip;
        reach -= skip;
    }
    return false;
}

void AnimalController::move(Vec3 horizontal, float dt) {
    if (grounded_ && vertical_speed_ <= 0)
        vertical_speed_ = 0;
    else
        vertical_speed_ -= gravity * dt;
    const Vec3 delta = horizontal * dt + up * (vertical_speed_ * dt);
    const Vec3 start = transform().position();
    physics::MoveResult moved =
        physics::move_character(game_object(), delta, static_cast<std::uint32_t>(collision_mask));
    if (grounded_ && moved.blocked && moved.normal.y < floor_normal)
        moved = step_up(start, delta, moved);
    if (moved.blocked && moved.normal.y < -floor_normal && vertical_speed_ > 0)
        vertical_speed_ = 0;  // the head met a ceiling

    bool on_floor = false;
    float floor = 0;
    if (vertical_speed_ <= 0 && probe_ground(floor)) {
        Vec3 p = transform().position();
        if (p.y != floor) {
            p.y = floor;
            transform().set_position(p);
        }
        on_floor = true;
        step_left_ = 0;
    } else if (vertical_speed_ <= 0 && moved.blocked && moved.normal.y > floor_normal) {
        on_floor = true;  // resting on something narrow that the ray passed by
    } else if (step_left_ > 0) {
        on_floor = true;  // lifted over a kerb's edge, walking on until it is over the top
    }
    if (on_floor) vertical_speed_ = 0;
    grounded_ = on_floor;
}

void AnimalController::update() {
    const float dt = time::delta();
    if (!(dt > 0)) return;
    looked_left_ = input::looking() ? look_settle : std::max(0.0f, looked_left_ - dt);
    step_left_ = std::max(0.0f, step_left_ - dt);
    const Vec3 start = transform().position();
    const bool is_dead = dead();
    if (is_dead && !was_dead_) {
        sitting_ = false;
        if (attacking()) end_attack();
    }
    was_dead_ = is_dead;

    if (drive != Drive::agent) {
        steer(is_dead ? Vec3(0, 0, 0) : wanted_move(), dt);
    } else {
        // Moved by its agent: only measured, below.
        grounded_ = true;
    }
    if (attacking()) {
        attack_left_ -= dt;
        if (attack_left_ <= 0) end_attack();
    }

    const Vec3 now = transform().position();
    velocity_ = (now - (drive == Drive::agent ? last_position_ : start)) / dt;
    last_position_ = now;
    if (drive == Drive::agent) {
        const float speed = glm::length(flat(velocity_));
        moving_ = speed > tiny;
        running_ = moving_ && speed > 0.5f * (walk_speed + run_speed);
    }
    if (now.y < fall_limit && !is_dead) {
        if (AnimalStats* s = stats(); s && s->stats.in_range(AnimalStats::health_stat))
            s->set_health(0);
    }
    animate();
}

void AnimalController::animate() {
    Animator* a = the_animator();
    if (!a) {
        // Cleared even without an animator, so one assigned later does not receive old triggers.
        jumped_ = attack_started_ = false;
        return;
    }
    a->set_bool("Grounded", grounded_);
    a->set_bool("Moving", moving_);
    a->set_bool("Running", running_);
    a->set_bool("Sitting", sitting_);
    a->set_bool("Dead", dead());
    a->set_float("Speed", glm::length(flat(velocity_)));
    a->set_float("VerticalSpeed", velocity_.y);
    if (jumped_) a->set_trigger("Jump");
    if (attack_started_) {
        // Set before the trigger, so the index is in place when the attack is raised.
        a->set_float("AttackIndex", static_cast<float>(attack_index_));
        a->set_trigger("Attack");
    }
    jumped_ = attack_started_ = false;
}

void AnimalController::reflect(TypeBuilder<AnimalController>& t) {
    t.field("drive", &AnimalController::drive)
        .field("joystick", &AnimalController::joystick)
        .field("camera", &AnimalController::camera)
        .field("animator", &AnimalController::animator)
        .field("walk_speed", &AnimalController::walk_speed)
        .field("run_speed", &AnimalController::run_speed)
        .field("run_threshold", &AnimalController::run_threshold)
        .field("dead_zone", &AnimalController::dead_zone)
        .field("turn_rate", &AnimalController::turn_rate)
        .field("jump_height", &AnimalController::jump_height)
        .field("gravity", &AnimalController::gravity)
        .field("jump_buffer", &AnimalController::jump_buffer)
        .field("jump_grace", &AnimalController::jump_grace)
        .field("step_height", &AnimalController::step_height)
        .field("ground_snap", &AnimalController::ground_snap)
        .field("ground_mask", &AnimalController::ground_mask)
        .field("collision_mask", &AnimalController::collision_mask)
        .field("fall_limit", &AnimalController::fall_limit)
        .field("attacks", &AnimalController::attacks)
        .op("jump", &AnimalController::jump)
        .op("attack", &AnimalController::attack)
        .op("set_sitting", &AnimalController::set_sitting)
        .op("toggle_sit", &AnimalController::toggle_sit)
        .op("set_sprint", &AnimalController::set_sprint)
        .op("toggle_sprint", &AnimalController::toggle_sprint)
        .op("stop", &AnimalController::stop);
}

}  // namespace pt
