// A hostile wild animal of the quest gameplay: it walks its route, chases the dog when it
// comes close, attacks in range (a ranged enemy fires its gun), gives up when the dog gets
// away, and dies after the hit that empties its health.
//
// The decision step runs every physics step, by state:
//   Chase   farther than LoseDistance: back to the route (Run); inside the attack range, or
//           grounded off and no complete way to the dog: Attack; otherwise it keeps chasing.
//   Run     closer than StartChaseDistance: Chase, at ChaseSpeed.
//   Idle    straight to Run.
//   Attack  in range: a ranged enemy shoots; more than a unit beyond the range: Chase again.
//           The unit in between keeps an attacking enemy from flickering.
// Then the route step: a chasing enemy heads for the dog's position, renewed every step; a
// patrolling one takes the next route point when it has (nearly) reached the last, walking
// at 2.5 from there on.
//
// The dog is the player of the live quest manager; with no manager (the tutorial) or no
// player, the enemy stands where it is.
//
// At death it reports the kill to the quest in progress (none between quests: the kill counts
// for nothing), leaves one of the HUD's two large rewards and is removed 5 s later.
#pragma once

#include <memory>

#include "platform/animator.h"
#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/navigation.h"
#include "platform/object.h"

class GunScript;

class Patrol : public pt::Behaviour {
  public:
    enum class State { Idle, walk, Run, Attack, Die, Chase, Retrieve };
    enum class EnemyType { Melee, Range };

    // The route, walked in order and round again.
    pt::EditorArray<pt::Ref<pt::GameObject>> points;
    // Index of the next route point.
    int destPoint = 0;
    // A patrolling enemy closer to the dog than this starts the chase.
    float StartChaseDistance = 0;
    // A chasing enemy farther from the dog than this gives up.
    float LoseDistance = 0;
    // Attack distance; also the agent's stopping distance.
    float AttackRange = 0;
    int health = 100;
    // The agent's speed at start.
    float WalkSpeed = 2.5f;
    // The agent's speed while chasing.
    float ChaseSpeed = 5;
    // Off: a chasing enemy that has no way to the dog attacks from where it stands.
    bool isGrounded = true;
    EnemyType enemytype = EnemyType::Melee;
    State AIState = State::Chase;
    bool isDead = false;
    // The enemy's map marker, hidden at death.
    pt::Ref<pt::GameObject> map;
    // Death effect shown by Death; may stay empty.
    pt::Ref<pt::GameObject> DeathAnimation;
    // The visible body.
    pt::Ref<pt::GameObject> EnemyMesh;
    // Colour the route is drawn in by tools.
    pt::Color RayColor = pt::Color::white();

    void on_enable() override;
    void start() override;
    void fixed_update() override;

    // The route and chase step, run at the end of every decision step.
    void FindState();
    void Chase();
    void Retrieve();
    void RangeAttacks();
    void MeleeAttacks() {}
    // Takes a hit of 100, whatever the arguments say; the hit that empties health kills.
    void OnHit(pt::Vec3 hitPosition, int damage);
    // The death presentation, for a hook: the effect (or the "Death" state), the sound, the
    // body hidden, the enemy's group removed 2 s later. It runs once.
    void Death();

    static void reflect(pt::TypeBuilder<Patrol>& t);

  private:
    void Decide(const pt::GameObject& dog);
    void GotoNextPoint();
    void StartAttack();
    void Die();
    bool CanReach(pt::Vec3 target);
    void SetBool(const char* name, bool value);
    pt::GameObject* Dog() const;

    pt::Ref<pt::NavMeshAgent> agent;
    pt::Ref<pt::Animator> animator;
    pt::Ref<GunScript> gun;
    // Kept for the complete-path test of every chasing step, so the test allocates nothing.
    std::unique_ptr<pt::NavMeshPath> path;
    bool presented = false;
};
PT_ENUM_NAMES(Patrol::State, "Idle", "walk", "Run", "Attack", "Die", "Chase", "Retrieve")
PT_ENUM_NAMES(Patrol::EnemyType, "Melee", "Range")
