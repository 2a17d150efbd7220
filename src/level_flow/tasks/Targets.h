// A one-shot arrival volume: when an object of the target kind enters, it can play the
// level's fade at once, completes the level after `delay` when asked to, and invokes its two
// hooks after `delay` and `delay2`. It then switches its own collider off, so it fires once;
// the calls already scheduled run even if the object has left again, and end only if the
// relay is destroyed first. Any other object passes through and leaves it armed.
//
// With equal delays the completion is scheduled before the first hook, and the first hook
// before the second, so they run in that order.
#pragma once

#include "level_flow/tasks/Tags.h"
#include "platform/event_hook.h"
#include "platform/object.h"
#include "platform/physics.h"

class Targets : public pt::Behaviour {
  public:
    Tags targetTag = Tags::Player;
    // Play the level manager's fade at once on arrival.
    bool fadeScreen = false;
    // Complete the level `delay` seconds after arrival.
    bool levelComplete = false;
    // Seconds of game time before the first hook (and the completion) and the second hook.
    float delay = 0;
    float delay2 = 0;
    pt::EventHook OntriggerEnter;
    pt::EventHook OntriggerEnter2;

    // A relay without a collider of its own can never fire: say so when the level starts.
    void start() override;
    void on_trigger_enter(pt::Collider& other) override;

    // The delayed calls.
    void DelayOnTrigger();
    void DelayOnTrigger2();
    void LevelCompleteDelay();

    static void reflect(pt::TypeBuilder<Targets>& t);
};
