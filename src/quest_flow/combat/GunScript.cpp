/*
 * Fires at most one shot per call of Shoot and decides when the next may come. Shoot first checks
 * for a living dog and the time gate, then counts the shot, moves NextTimeToFire on, and plays
 * sound and flash. The running count, held against the burst length, tells a shot inside a burst
 * from its last one, which opens the reload pause. A missing sound source or animator is
 * tolerated.
 */
#include "quest_flow/combat/GunScript.h"

#include "platform/animal_stats.h"
#include "platform/random.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "quest_flow/quests/Quest.h"
#include "quest_flow/quests/QuestManager.h"

namespace {
// A burst is 4 or 5 shots.
constexpr int ShortestBurst = 4;
constexpr int LongestBurst = 5;
// "Reload" rises this long (real time) into the pause after a burst.
constexpr float ReloadFlagAfter = 0.5f;
constexpr float LowestPitch = 0.75f;
constexpr float HighestPitch = 2.25f;
}  // namespace

void GunScript::reflect(pt::TypeBuilder<GunScript>& t) {
    t.field("MuzzleFlash", &GunScript::MuzzleFlash)
        .field("FireRate", &GunScript::FireRate)
        .field("NextTimeToFire", &GunScript::NextTimeToFire)
        .field("FireSound", &GunScript::FireSound)
        .field("GunPlay", &GunScript::GunPlay)
        .field("reloadAnimationClip", &GunScript::reloadAnimationClip)
        .field("fireCount", &GunScript::fireCount)
        .field("continuousFireCount", &GunScript::continuousFireCount)
        .field("animator", &GunScript::animator)
        .field("AimHeight", &GunScript::AimHeight)
        .op("Shoot", &GunScript::Shoot);
}

void GunScript::start() {
    GunPlay = get_component<pt::AudioSource>();
    if (GunPlay) GunPlay->clip = FireSound;
    fireCount = 0;
    DrawBurst();
    animator = get_component<pt::Animator>();
}

void GunScript::DrawBurst() {
    // The integer range leaves out its upper bound, hence the + 1: range(4, 6) gives 4 or 5.
    continuousFireCount = pt::random::range(ShortestBurst, LongestBurst + 1);
}

void GunScript::SetReload(bool value) {
    if (pt::Animator* a = animator.get()) a->set_bool("Reload", value);
}

void GunScript::Shoot() {
    QuestManager* manager = QuestManager::instance.get();
    pt::GameObject* dog = manager ? manager->player.get() : nullptr;
    if (!dog) return;
    const auto* stats = dog->get_component<pt::AnimalStats>();
    if (!stats || !(stats->value(pt::AnimalStats::health_stat) > 0)) return;
    const double now = pt::time::since_start();
    if (now < NextTimeToFire) return;
    pt::ParticleSystem& flash = *MuzzleFlash;  // a gun without its flash fires nothing
    // A gun asked to fire before its first frame draws its burst now (a burst of 0 shots
    // would never end).
    if (continuousFireCount <= 0) DrawBurst();

    fireCount = fireCount + 1;
    // Lowers the flag that the pause after the previous burst raised.
    SetReload(false);
    // The count runs on across bursts: with a length of 4, shots 4, 8 and 12 start the pause,
    // while the others wait 1 / 15 s, about 0.067 s, at the default rate.
    if (fireCount % continuousFireCount != 0) {
        NextTimeToFire = static_cast<float>(now + 1.0 / FireRate);
    } else {
        const float pause = reloadAnimationClip ? reloadAnimationClip->length() : 0.0f;
        NextTimeToFire = static_cast<float>(now + pause);
        pt::tween::delayed_call(ReloadFlagAfter, [this] { SetReload(true); }).link(*this);
    }

    if (pt::AudioSource* sound = GunPlay.get()) {
        sound->pitch = pt::random::range(LowestPitch, HighestPitch);
        sound->play();
    }
    // Turned before it plays, so the bullets leave toward the dog; with the default AimHeight a
    // dog at height 13 is aimed at 14.5.
    flash.transform().look_at(dog->transform().position() + pt::Vec3(0, AimHeight, 0));
    flash.play();
}
