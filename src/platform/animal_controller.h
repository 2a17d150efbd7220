// The animal controller: how the dog and the wild animals move, jump, bite and sit.
//
// It moves its object through the character mover (physics::move_character), so it slides
// along solid colliders instead of passing through them, and keeps it on the floor: each frame
// a ray from `step_height` above its feet looks down for a collider on a layer of
// `ground_mask`. Within `step_height + ground_snap` below that point the animal stands on it
// (its feet are put on the floor, so it follows slopes and small steps down); beyond, it falls
// with `gravity`, and lands on what stops it. A kerb or ledge up to `step_height` high that
// stops it on the floor is stepped up onto. Below `fall_limit` an animal dies (its health
// drops to 0), so one that fell out of the world is respawned like one that was killed.
//
// Who steers it is its `drive`:
//  - joystick: the player. The on-screen joystick's value is turned by the heading of
//    `camera` (empty: the main camera; none: the world's axes): pushing up moves away from the
//    camera, right moves to the camera's right. The heading is taken when a push begins and
//    kept while the stick stays pushed the same way, so a camera swinging round behind the
//    dog does not bend its way (a held diagonal is a straight line). A push turned well away
//    (45 degrees) from where it began takes the camera's heading again, and while the player
//    turns the view (input::look) the heading follows the camera.
//  - direction: an AI sets the way to go every frame or step with set_move_direction (world
//    space; its length, up to 1, plays the joystick's magnitude), or stop().
//  - agent: something else moves the object (a navigation agent); the controller only reads
//    how fast it went, for the animator, and neither moves, turns nor drops it (it reads as
//    grounded: the agent keeps it on its mesh).
// A push below `dead_zone` is none; from `run_threshold` on (or while sprinting) it runs at
// `run_speed`, below that it walks at `walk_speed`. It turns to face the way it moves at
// `turn_rate` degrees per second.
//
// jump() leaves the floor with `jump_height`. A jump asked for in the air is kept for
// `jump_buffer` seconds, so one pressed just before landing jumps on landing, and an animal that
// walked off an edge can still jump for `jump_grace` seconds; otherwise it is dropped. attack(i)
// plays attacks[i]: its hitbox (the bite volume, an AttackTrigger) is shown for its duration
// and hidden again; one attack at a time, and an index outside the list is a scene fault. The
// quest flow's attack buttons each call attack with their own index. set_sitting / toggle_sit
// sit the animal down; moving, jumping or attacking stands it up. A dead animal (its stat list's
// health at 0) does none of these and only falls.
//
// Its animator (`animator`, else the Animator on its object) sees these parameters each frame:
//   bools    "Grounded", "Moving", "Running", "Sitting", "Dead"
//   floats   "Speed" (horizontal units per second), "VerticalSpeed", "AttackIndex"
//   triggers "Jump" (on leaving the floor), "Attack" (with "AttackIndex" set), "Hit" (damage)
// They leave the names "Walk", "Run", "Shoot", "Reload" and "Die" to the game's own scripts.
#pragma once

#include "platform/editor_array.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/physics.h"

namespace pt {

class Animator;
class AnimalStats;
class Camera;
class Joystick;

// One attack an animal can make.
struct AttackMove {
    // The object carrying the attack volume, shown while the attack lasts; may stay empty.
    Ref<GameObject> hitbox;
    // Seconds of game time the attack lasts; no other attack starts before it ends.
    float duration = 0.5f;
    static void reflect(RecordBuilder<AttackMove>& r) {
        r.field("hitbox", &AttackMove::hitbox).field("duration", &AttackMove::duration);
    }
};

class AnimalController : public Behaviour {
  public:
    enum class Drive { joystick, direction, agent };

    Drive drive = Drive::joystick;
    Ref<Joystick> joystick;
    Ref<GameObject> camera;
    Ref<Animator> animator;
    float walk_speed = 2.0f;
    float run_speed = 6.0f;
    float run_threshold = 0.75f;
    float dead_zone = 0.1f;
    float turn_rate = 540.0f;
    float jump_height = 1.2f;
    float gravity = 20.0f;
    float jump_buffer = 0.15f;
    float jump_grace = 0.12f;
    float step_height = 0.3f;
    float ground_snap = 0.2f;
    int ground_mask = -1;
    int collision_mask = -1;
    float fall_limit = -100.0f;
    EditorArray<AttackMove> attacks;

    // Commands: buttons and hooks (jump, attack, sit, sprint) and AI code (the rest).
    void jump();
    void attack(int index);
    void set_sitting(bool sitting);
    void toggle_sit() { set_sitting(!sitting_); }
    void set_sprint(bool on) { sprint_ = on; }
    void toggle_sprint() { sprint_ = !sprint_; }
    void set_move_direction(Vec3 world_direction);
    void stop() { move_direction_ = Vec3(0, 0, 0); }

    bool grounded() const { return grounded_; }
    bool moving() const { return moving_; }
    bool running() const { return running_; }
    bool sitting() const { return sitting_; }
    bool sprinting() const { return sprint_; }
    bool attacking() const { return attack_left_ > 0; }
    // The attack playing, or -1.
    int current_attack() const { return attacking() ? attack_index_ : -1; }
    bool dead() const;
    // How it moved in the last frame, in units per second.
    Vec3 velocity() const { return velocity_; }
    // The joystick drive's heading (flat, of length 1): what pushing the stick up moves toward
    // in the world. The heading held since the push began, or the camera's when none is held.
    Vec3 steering_forward() const;
    // The push on the joystick (up to length 1) that moves it along the flat world `direction`
    // this frame, read by the heading the controller will take for that push: the held one, or
    // the camera's when the push turns well away from the held one. What a player's thumb does:
    // nothing (0) for the frame in which it must let go and push again.
    Vec2 stick_toward(Vec3 direction) const;

    void on_enable() override;
    void on_disable() override;
    void update() override;
    static void reflect(TypeBuilder<AnimalController>& t);

  private:
    Vec3 wanted_move();
    Vec3 camera_forward() const;
    void steer(Vec3 wanted, float dt);
    void move(Vec3 horizontal, float dt);
    physics::MoveResult step_up(Vec3 start, Vec3 delta, const physics::MoveResult& plain);
    bool top_ahead(Vec3 feet, Vec3 way, float rise) const;
    float body_reach() const;
    bool probe_ground(float& floor_height) const;
    void turn_towards(Vec3 direction, float dt);
    void end_attack();
    void animate();
    AnimalStats* stats() const;
    Animator* the_animator() const;

    mutable Ref<Camera> main_camera_;  // the main camera as last looked up
    Vec3 move_direction_{0, 0, 0};
    Vec3 velocity_{0, 0, 0};
    Vec3 last_position_{0, 0, 0};
    Vec3 steering_{0, 0, 1};      // the heading held while the stick stays pushed
    Vec2 steering_push_{0, 1};    // the way the stick pointed when it was taken
    bool steering_held_ = false;  // whether a push holds it
    float looked_left_ = 0;       // the stick's heading follows the camera a while longer
    float vertical_speed_ = 0;
    float jump_left_ = 0;   // how long a jump asked for is still kept
    float grace_left_ = 0;  // how long since it left the floor without jumping, counted down
    float step_left_ = 0;   // how long it may still walk on over a step's edge
    float attack_left_ = 0;
    int attack_index_ = 0;
    bool grounded_ = false;
    bool moving_ = false;
    bool running_ = false;
    bool sitting_ = false;
    bool sprint_ = false;
    bool jumped_ = false;
    bool attack_started_ = false;
    bool was_dead_ = false;
};
PT_ENUM_NAMES(AnimalController::Drive, "joystick", "direction", "agent")

// A hunted animal's own wandering: it walks a while in a random direction, rests a while, and
// heads back towards where it started whenever it is farther than `radius` from there. It
// steers the AnimalController on its object (set to the direction drive) and stops for good
// when the animal dies. All its choices come from the game's random source.
class AnimalWander : public Behaviour {
  public:
    float radius = 10.0f;
    // How hard it pushes while walking, as a joystick would (below the run threshold: a walk).
    float pace = 0.5f;
    float walk_time_min = 2.0f, walk_time_max = 5.0f;
    float rest_time_min = 1.0f, rest_time_max = 3.0f;

    Vec3 home() const { return home_; }
    bool resting() const { return resting_; }

    void start() override;
    void update() override;
    static void reflect(TypeBuilder<AnimalWander>& t);

  private:
    void next_leg();

    Vec3 home_{0, 0, 0};
    Vec3 heading_{0, 0, 1};
    float left_ = 0;
    bool resting_ = true;
};

}  // namespace pt
