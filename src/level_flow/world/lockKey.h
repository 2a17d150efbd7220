// A lock that wants the right key. A key tagged "Worng" is refused: the failure marker and
// effect show, the key vanishes, the failure sound plays, the "wrong key" message shows for
// 2 s and the failure cut-scene plays; the lock keeps waiting. A key tagged "Correct" opens
// it: the success marker, effect and sound, the success cut-scene (showing endTimeline
// starts it), and 6.5 s later the level is complete; that key stays where it is. Either key
// first toggles the dog's pick-up when the pick button is shown. Anything else is ignored.
#pragma once

#include "platform/audio.h"
#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/pickup.h"
#include "platform/timeline.h"

class lockKey : public pt::Behaviour {
  public:
    // Zone markers: [0] neutral (before a key arrives), [1] success, [2] failure.
    pt::EditorArray<pt::Ref<pt::GameObject>> particlesZone;
    // [0] success effect, [1] failure effect (carries a ParticleSystem).
    pt::EditorArray<pt::Ref<pt::GameObject>> winloseParticle;
    // [0] success sound, [1] failure sound.
    pt::EditorArray<pt::Ref<pt::AudioSource>> winLoseSound;
    // The "wrong key" message; its Animator has the state "wrongAnimation".
    pt::Ref<pt::GameObject> keytext;
    pt::Ref<pt::GameObject> endTimeline;
    pt::Ref<pt::TimelinePlayer> worngKeyDir;
    pt::Ref<pt::GameObject> pick;
    // Not used by the lock; kept so scenes can wire the HUD alike everywhere.
    pt::Ref<pt::GameObject> drop;
    pt::Ref<pt::PickUp> btn;

    void on_trigger_enter(pt::Collider& other) override;
    // Delayed calls: hide the message, complete the level.
    void TextDeLAY();
    void DelayLevelComplete();

    static void reflect(pt::TypeBuilder<lockKey>& t);

  private:
    void WrongKey(pt::GameObject& key);
    void CorrectKey();
    void ToggleIfPickShown();
};
