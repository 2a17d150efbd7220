/*
 * Judges a key brought to the lock by its tag and stages the matching outcome. In winloseParticle
 * and winLoseSound, entry 0 belongs to the correct key and entry 1 to the wrong one; in
 * particlesZone, entry 0 shows until a key is judged, 1 marks the correct key and 2 the wrong one.
 * A wrong key leaves the lock open to another try, while a correct one leads to the end of the
 * level through a delayed call.
 */
#include "level_flow/world/lockKey.h"

#include "level_flow/world/LevelCalls.h"
#include "platform/animator.h"
#include "platform/fault.h"
#include "platform/particles.h"

namespace {

constexpr double TextDelay = 2.0;
constexpr double CompleteDelay = 6.5;

}  // namespace

void lockKey::reflect(pt::TypeBuilder<lockKey>& t) {
    t.field("particlesZone", &lockKey::particlesZone)
        .field("winloseParticle", &lockKey::winloseParticle)
        .field("winLoseSound", &lockKey::winLoseSound)
        .field("keytext", &lockKey::keytext)
        .field("endTimeline", &lockKey::endTimeline)
        .field("worngKeyDir", &lockKey::worngKeyDir)
        .field("pick", &lockKey::pick)
        .field("drop", &lockKey::drop)
        .field("btn", &lockKey::btn)
        .op("TextDeLAY", &lockKey::TextDeLAY)
        .op("DelayLevelComplete", &lockKey::DelayLevelComplete);
}

void lockKey::on_trigger_enter(pt::Collider& other) {
    pt::GameObject& key = other.game_object();
    if (key.compare_tag("Worng"))
        WrongKey(key);
    else if (key.compare_tag("Correct"))
        CorrectKey();
}

// Does nothing when pick is empty or hidden, itself or through a parent; btn is needed only when
// the button is shown.
void lockKey::ToggleIfPickShown() {
    if (pt::GameObject* button = pick.get(); button && button->active_in_hierarchy()) btn->toggle();
}

void lockKey::WrongKey(pt::GameObject& key) {
    ToggleIfPickShown();
    particlesZone[0]->set_active(false);
    // Stays on after the message has gone, until a correct key turns it off.
    particlesZone[2]->set_active(true);
    pt::GameObject& effect = *winloseParticle[1];
    effect.set_active(true);
    auto* particles = effect.get_component<pt::ParticleSystem>();
    if (!particles)
        pt::scene_fault("field winloseParticle[1]: \"" + effect.path() +
                        "\" carries no ParticleSystem");
    particles->play();
    key.set_active(false);
    winLoseSound[1]->play();
    pt::GameObject& message = pt::require(keytext);
    // The message is shown before its animation is started on it.
    message.set_active(true);
    auto* animator = message.get_component<pt::Animator>();
    if (!animator) pt::scene_fault("field keytext: \"" + message.path() + "\" carries no Animator");
    animator->play("wrongAnimation");
    // Hides the message again after 2 seconds, through the op registered in reflect.
    invoke("TextDeLAY", TextDelay);
    worngKeyDir->play();
}

void lockKey::CorrectKey() {
    ToggleIfPickShown();
    particlesZone[0]->set_active(false);
    particlesZone[1]->set_active(true);
    // Clears the mark that an earlier wrong key may have left.
    particlesZone[2]->set_active(false);
    winloseParticle[0]->set_active(true);
    winLoseSound[0]->play();
    endTimeline->set_active(true);
    // The level ends 6.5 seconds after the key is accepted, leaving endTimeline that long to run
    // first.
    invoke("DelayLevelComplete", CompleteDelay);
}

void lockKey::TextDeLAY() {
    keytext->set_active(false);
}

void lockKey::DelayLevelComplete() {
    CompleteLevel();
}
