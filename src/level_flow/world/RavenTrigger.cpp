/*
 * Keeps the raven that entered last in enemy and lets the attack button act on it. Entering fills
 * enemy and shows the button, DestroyRaven uses up enemy and adds to count, and the third hit ends
 * the level. Separately, start schedules dd, which acts on one level only.
 */
#include "level_flow/world/RavenTrigger.h"

#include "level_flow/play/LevelManager.h"
#include "level_flow/world/LevelCalls.h"

namespace {

constexpr int ParrotViewLevel = 4;
constexpr int Ravens = 3;
constexpr double CameraRestartDelay = 1.0;

}  // namespace

void RavenTrigger::reflect(pt::TypeBuilder<RavenTrigger>& t) {
    t.field("attchButton", &RavenTrigger::attchButton)
        .field("blast", &RavenTrigger::blast)
        .field("attackSound", &RavenTrigger::attackSound)
        .op("DestroyRaven", &RavenTrigger::DestroyRaven)
        .op("dd", &RavenTrigger::dd);
}

void RavenTrigger::start() {
    invoke("dd", CameraRestartDelay);
}

void RavenTrigger::dd() {
    if (SelectedLevel() != ParrotViewLevel) return;
    attchButton->set_active(false);
    LevelManager& manager = pt::require(LevelManager::instance, "LevelManager.instance");
    // Off and on again: the camera starts over with the parrot's view.
    pt::GameObject& camera = pt::require(manager.parrotCam);
    camera.set_active(false);
    camera.set_active(true);
}

void RavenTrigger::on_trigger_enter(pt::Collider& other) {
    if (!other.game_object().compare_tag("Enemy")) return;
    attchButton->set_active(true);
    // A later raven replaces an earlier one, so with two in reach the press hits the second to
    // arrive.
    enemy = other;
}

void RavenTrigger::on_trigger_exit(pt::Collider& other) {
    if (other.game_object().compare_tag("Enemy")) attchButton->set_active(false);
}

void RavenTrigger::DestroyRaven() {
    pt::Collider* raven = enemy.get();
    if (!raven) return;
    ++count;
    pt::GameObject& bird = raven->game_object();
    if (pt::GameObject* effect = blast.get())
        pt::instantiate(*effect, bird.transform().position(), pt::Quat(1, 0, 0, 0));
    bird.set_active(false);
    // Cleared so that another press stops at the null check above and the same raven is not
    // counted twice.
    enemy.reset();
    attchButton->set_active(false);
    attackSound->play();
    // Equality makes this fire once, when count goes from 2 to 3; a fourth hit would not complete
    // the level again.
    if (count == Ravens) CompleteLevel();
}
