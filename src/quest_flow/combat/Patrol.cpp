#include "quest_flow/combat/Patrol.h"

#include <algorithm>

#include "platform/audio.h"
#include "platform/fault.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "quest_flow/combat/GunScript.h"
#include "quest_flow/hud/GamePlayUIHandler.h"
#include "quest_flow/quests/Quest.h"
#include "quest_flow/quests/QuestManager.h"

namespace {
// A patrolling enemy walks at this pace from the first route point it reaches.
constexpr float RouteWalkSpeed = 2.5f;
// How close to a route point counts as there, beyond where the agent stops short of it.
constexpr float RouteArrival = 0.5f;
// Above the attack range, the band in which an attacking enemy keeps attacking.
constexpr float AttackBand = 1.0f;
// Every hit takes this much, whatever its caller says.
constexpr int HitDamage = 100;
constexpr float RemovedAfter = 5.0f;
constexpr float RewardTurn = 30.0f;
constexpr float GroupRemovedAfter = 2.0f;
constexpr float DeathEffectFor = 2.0f;
}  // namespace

void Patrol::reflect(pt::TypeBuilder<Patrol>& t) {
    t.field("points", &Patrol::points)
        .field("destPoint", &Patrol::destPoint)
        .field("StartChaseDistance", &Patrol::StartChaseDistance)
        .field("LoseDistance", &Patrol::LoseDistance)
        .field("AttackRange", &Patrol::AttackRange)
        .field("health", &Patrol::health)
        .field("WalkSpeed", &Patrol::WalkSpeed)
        .field("ChaseSpeed", &Patrol::ChaseSpeed)
        .field("isGrounded", &Patrol::isGrounded)
        .field("enemytype", &Patrol::enemytype)
        .field("AIState", &Patrol::AIState)
        .field("isDead", &Patrol::isDead)
        .field("map", &Patrol::map)
        .field("DeathAnimation", &Patrol::DeathAnimation)
        .field("EnemyMesh", &Patrol::EnemyMesh)
        .field("RayColor", &Patrol::RayColor)
        .op("FindState", &Patrol::FindState)
        .op("Chase", &Patrol::Chase)
        .op("Retrieve", &Patrol::Retrieve)
        .op("RangeAttacks", &Patrol::RangeAttacks)
        .op("MeleeAttacks", &Patrol::MeleeAttacks)
        .op("Death", &Patrol::Death);
}

void Patrol::on_enable() {
    if (!path) path = std::make_unique<pt::NavMeshPath>();
}

void Patrol::start() {
    agent = get_component<pt::NavMeshAgent>();
    animator = get_component<pt::Animator>();
    gun = get_component<GunScript>();
    if (!agent) pt::scene_fault("an enemy needs a NavMeshAgent on its object");
    agent->auto_braking = false;
    agent->speed = WalkSpeed;
    agent->stopping_distance = AttackRange;
    AIState = State::Chase;
    if (enemytype == EnemyType::Range && !gun)
        pt::scene_fault("a ranged enemy needs a GunScript on its object");
}

pt::GameObject* Patrol::Dog() const {
    QuestManager* manager = QuestManager::instance.get();
    return manager ? manager->player.get() : nullptr;
}

void Patrol::fixed_update() {
    if (isDead || !agent) return;
    if (const pt::GameObject* dog = Dog()) Decide(*dog);
}

void Patrol::Decide(const pt::GameObject& dog) {
    const pt::Vec3 target = dog.transform().position();
    const float d = glm::distance(transform().position(), target);
    const float stopping = agent->stopping_distance;
    switch (AIState) {
        case State::Chase:
            if (d > LoseDistance) {
                GotoNextPoint();
                AIState = State::Run;
            } else if (d < stopping) {
                StartAttack();
            } else if (d > stopping && !CanReach(target) && !isGrounded) {
                StartAttack();
            }
            break;
        case State::Run:
            if (d < StartChaseDistance) {
                AIState = State::Chase;
                agent->speed = ChaseSpeed;
            }
            break;
        case State::Idle:
            AIState = State::Run;
            break;
        case State::Attack:
            if (d < AttackRange) {
                if (enemytype == EnemyType::Range)
                    RangeAttacks();
                else
                    MeleeAttacks();
            } else if (d > AttackRange + AttackBand) {
                AIState = State::Chase;
                SetBool("Reload", false);
                SetBool("Shoot", false);
                SetBool("Run", true);
                Chase();
            }
            break;
        default:
            break;
    }
    FindState();
}

// The complete-path test: a way that ends short of the dog (another island of the mesh) or
// none at all is no way.
bool Patrol::CanReach(pt::Vec3 target) {
    return agent->calculate_path(target, *path) && path->status() == pt::NavPathStatus::complete;
}

void Patrol::StartAttack() {
    AIState = State::Attack;
    SetBool("Shoot", true);
    SetBool("Run", false);
}

void Patrol::FindState() {
    if (!agent) return;
    switch (AIState) {
        case State::Retrieve:
            GotoNextPoint();
            break;
        case State::Chase:
            if (const pt::GameObject* dog = Dog())
                agent->set_destination(dog->transform().position());
            Chase();
            break;
        case State::Run:
            // The agent stops its stopping distance short of a point, so a point counts as
            // reached that much farther out; else an enemy with an attack range of half a unit
            // or more would stand at its first point for good.
            if (!agent->path_pending() &&
                agent->remaining_distance() <
                    RouteArrival + std::max(0.0f, agent->stopping_distance)) {
                agent->speed = RouteWalkSpeed;
                SetBool("Walk", true);
                SetBool("Run", false);
                GotoNextPoint();
            }
            break;
        default:
            break;
    }
}

void Patrol::GotoNextPoint() {
    if (points.empty()) {
        // No route: it stays where it gave up rather than walking on to where the dog was.
        agent->reset_path();
        return;
    }
    if (!points.in_range(destPoint)) destPoint = 0;  // a route shortened while it walked
    agent->set_destination(points[destPoint]->transform().position());
    destPoint = (destPoint + 1) % points.size();
}

void Patrol::Chase() {
    SetBool("Walk", false);
    SetBool("Run", true);
}

void Patrol::Retrieve() {
    if (agent) GotoNextPoint();
}

void Patrol::RangeAttacks() {
    const pt::GameObject* dog = Dog();
    if (!dog) return;
    // It turns about the vertical only: an animal does not tip over to aim.
    pt::Vec3 at = dog->transform().position();
    at.y = transform().position().y;
    if (glm::distance(at, transform().position()) > 1e-4f) transform().look_at(at);
    if (GunScript* g = gun.get()) g->Shoot();
}

void Patrol::SetBool(const char* name, bool value) {
    if (pt::Animator* a = animator.get()) a->set_bool(name, value);
}

void Patrol::OnHit(pt::Vec3, int) {
    if (health <= 0) return;
    health -= HitDamage;
    if (health <= 0) Die();
}

void Patrol::Die() {
    map->set_active(false);
    isDead = true;
    if (auto* box = get_component<pt::BoxCollider>()) box->set_enabled(false);
    SetBool("Reload", false);
    SetBool("Shoot", false);
    SetBool("Run", false);
    SetBool("Walk", false);
    if (pt::Animator* a = animator.get()) a->set_trigger("Die");
    // A dead animal stops where it fell instead of running on after the dog.
    if (agent) agent->reset_path();

    if (QuestManager* manager = QuestManager::instance.get(); manager && manager->currentQuest)
        manager->AnimalKilled(&game_object());

    GamePlayUIHandler& hud = QuestHud();
    const pt::GameObject& reward = *hud.RewardOnDeath[pt::random::range(0, 2)];
    const pt::Vec3 angles = transform().euler_angles() + pt::Vec3(0, RewardTurn, 0);
    pt::instantiate(reward, transform().position(), pt::euler(angles));
    hud.Shooter_Health->set_active(false);
    pt::destroy(game_object(), RemovedAfter);
}

void Patrol::Death() {
    if (presented) return;
    presented = true;
    if (DeathAnimation) {
        EnemyMesh->set_active(false);
        pt::GameObject& effect =
            pt::instantiate(*DeathAnimation, transform().position(), transform().rotation());
        pt::destroy(effect, DeathEffectFor);
    } else if (pt::Animator* a = animator.get()) {
        a->play("Death");
    }
    if (auto* sound = get_component<pt::AudioSource>()) sound->play();
    EnemyMesh->set_active(false);
    // Each enemy stands in a group of its own with its route; the group goes with it.
    if (pt::Transform* group = transform().parent())
        pt::destroy(group->game_object(), GroupRemovedAfter);
    set_enabled(false);
}
