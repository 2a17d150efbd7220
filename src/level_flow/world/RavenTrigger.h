// The fight against the ravens, on the actor that fights them. A raven ("Enemy") coming into
// reach shows the attack button; leaving hides it again. The attack button (DestroyRaven)
// bursts the raven last in reach: a blast where it was, the raven hidden, the hit sound; the
// third raven completes the level. A press with no raven in reach does nothing.
//
// On level 4 the fight starts from the parrot's view: a second after the first frame the
// attack button is hidden and the parrot's camera is restarted.
#pragma once

#include "platform/audio.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/physics.h"

class RavenTrigger : public pt::Behaviour {
  public:
    pt::Ref<pt::GameObject> attchButton;
    // Effect spawned where a raven is hit; may be left empty.
    pt::Ref<pt::GameObject> blast;
    pt::Ref<pt::AudioSource> attackSound;

    void start() override;
    void on_trigger_enter(pt::Collider& other) override;
    void on_trigger_exit(pt::Collider& other) override;
    // The attack button.
    void DestroyRaven();
    // The delayed call after the first frame.
    void dd();

    static void reflect(pt::TypeBuilder<RavenTrigger>& t);

  private:
    // The raven in reach; a raven that leaves stays here until another comes.
    pt::Ref<pt::Collider> enemy;
    // Ravens destroyed.
    int count = 0;
};
