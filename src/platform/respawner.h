// The respawner: what happens after the dog dies.
//
// It watches the stat list of its `player` (the dog, an object of the scene). Each death report
// logs "Called OnCharacter dead"; the first one starts a wait of `respawn_time` seconds of game
// time, and further reports are ignored until the wait is over, so a death resets the scene
// once. Then the reset step runs, in this order:
//   1. the old player is removed (destroyed);
//   2. the active scene is reloaded by its name (the reload takes effect after this frame);
//   3. the reset listeners run: code listeners of `scene_reset` in the order they registered,
//      then the calls of the scene's `on_reset` hook (the quest system adds itself here);
//   4. the waiting flag is cleared.
// A player that is a template rather than an object of a loaded scene is a scene fault.
#pragma once

#include "platform/event.h"
#include "platform/event_hook.h"
#include "platform/object.h"

namespace pt {

class Respawner : public Behaviour {
  public:
    Ref<GameObject> player;
    float respawn_time = 3.0f;
    EventHook on_reset;
    Event<Respawner&> scene_reset;

    // The newest respawner still in the world, or nullptr.
    static Respawner* instance();

    // A death report of the player (its stat list calls it; hooks may too).
    void on_character_dead();
    // The reset step itself, at once; a wait in progress is cancelled by it.
    void reset_scene();
    bool waiting() const { return waiting_; }

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    static void reflect(TypeBuilder<Respawner>& t);

  private:
    Ref<GameObject> watched_;  // whose stat list it listens to
    bool waiting_ = false;
};

}  // namespace pt
