#include "platform/animal_controller.h"

#include <cmath>

#include "platform/animal_stats.h"
#include "platform/animator.h"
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

bool AnimalController::dead() const {
    const AnimalStats* s = stats();
    return s && s->is_dead();
}

AnimalStats* AnimalController::stats() const {
    return get_component<AnimalStats>();
}

Animator* AnimalController::the_animator() const {
    if (Animator* a = animator.get()) return a;
    return get_component<Animator>();
}

void AnimalController::jump() {
    jump_asked_ = true;
}

void AnimalController::attack(int index) {
    const AttackMove& move = attacks[index];  // an index outside the list is the scene's fault
    if (dead() || attacking()) return;
    sitting_ = false;
    attack_index_ = index;
    attack_left_ = move.duration > 0 ? move.duration : tiny;
    attack_started_ = true;
    show(move.hitbox, true);
}

void AnimalController::end_attack() {
    if (attacks.in_range(attack_index_)) show(attacks[attack_index_].hitbox, false);
    attack_left_ = 0;
}

void AnimalController::set_sitting(bool sitting) {
    sitting_ = sitting && !dead();
}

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
    jump_asked_ = false;
    if (AnimalStats* s = stats()) s->damaged.remove(id(), "AnimalController");
}

Vec3 AnimalController::camera_relative(Vec2 stick) const {
    Vec3 forward(0, 0, 1);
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
        if (glm::length(f) >= tiny) forward = glm::normalize(f);
    }
    const Vec3 right(forward.z, 0, -forward.x);
    return right * stick.x + forward * stick.y;
}

Vec3 AnimalController::wanted_move() const {
    switch (drive) {
        case Drive::joystick: {
            const Joystick* stick = joystick.get();
            if (!stick) return Vec3(0, 0, 0);
            const Vec2 v = stick->value();
            if (glm::length(v) < tiny) return Vec3(0, 0, 0);
            return camera_relative(v);
        }
        case Drive::direction:
            return move_direction_;
        case Drive::agent:
            break;
    }
    return Vec3(0, 0, 0);
}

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
    if (jump_asked_ && grounded_ && !was_dead_) {
        sitting_ = false;
        vertical_speed_ = std::sqrt(2 * std::max(gravity, 0.0f) * std::max(jump_height, 0.0f));
        grounded_ = false;
        jumped_ = true;
    }
    jump_asked_ = false;  // a jump asked for in the air is dropped, not kept for the landing
    move(horizontal, dt);
}

// The floor below the feet: the height of the first collider on the ground layers that is not
// the animal's own, within step_height above and ground_snap below the feet.
bool AnimalController::probe_ground(float& floor_height) const {
    Vec3 origin = transform().position() + up * step_height;
    float reach = step_height + ground_snap;
    const auto mask = static_cast<std::uint32_t>(ground_mask);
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
    const physics::MoveResult moved =
        physics::move_character(game_object(), delta, static_cast<std::uint32_t>(collision_mask));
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
    } else if (vertical_speed_ <= 0 && moved.blocked && moved.normal.y > floor_normal) {
        on_floor = true;  // resting on something narrow that the ray passed by
    }
    if (on_floor) vertical_speed_ = 0;
    grounded_ = on_floor;
}

void AnimalController::update() {
    const float dt = time::delta();
    if (!(dt > 0)) return;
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
