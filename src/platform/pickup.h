// The animal controller's pick-up: the dog carries one object at a time in its mouth.
//
// An object can be picked up when it carries a Pickable marker and one of its colliders (on
// it or on a child) lies within `reach` of the reach centre. toggle() is what the dog's pick
// and drop buttons do: with nothing held it picks up the nearest pickable object in reach;
// while holding it drops what it holds. A held object is parented to the hold point, so it
// travels with the dog and its colliders still enter trigger volumes (a key carried into a
// lock). Dropping puts it back under the parent it came from, `drop_distance` in front of
// the dog.
//
// The buttons follow the component every frame and after every toggle: pick is shown while
// something pickable is in reach and nothing is held, drop while something is held. A held
// object that is hidden (deactivated) or destroyed by the game is let go at the next frame,
// where it is, so the dog is never stuck holding an object that is no longer there.
#pragma once

#include <vector>

#include "platform/event_hook.h"
#include "platform/math.h"
#include "platform/object.h"

namespace pt {

class Collider;

// Marks an object that a PickUp can carry. It has no fields: its presence is the mark.
class Pickable : public Component {
  public:
    static void reflect(TypeBuilder<Pickable>& t);
};

class PickUp : public Behaviour {
  public:
    // Where a held object sits; empty: the dog's own origin.
    Ref<GameObject> hold_point;
    // Radius of the reach sphere, and its centre in the dog's own space.
    float reach = 1.5f;
    Vec3 reach_center{0, 0, 0};
    // How far in front of the dog a dropped object is put down.
    float drop_distance = 1.0f;
    // The dog's on-screen buttons; either may be left empty.
    Ref<GameObject> pick_button;
    Ref<GameObject> drop_button;
    // Called after an object has been picked up or dropped (a pick-up sound, say).
    EventHook on_pick_up;
    EventHook on_drop;

    // Drops what is held, or picks up the nearest pickable object in reach; with neither,
    // nothing happens.
    void toggle();
    // Picks up the nearest pickable object in reach, when nothing is held.
    void pick_up();
    // Drops what is held, if anything.
    void drop();

    // The held object, or nullptr.
    GameObject* held() const { return held_.get(); }
    bool holding() const { return held_.get() != nullptr; }
    // The nearest pickable object in reach that is not held, or nullptr. Ties go to the
    // object whose collider was created first.
    GameObject* nearest_in_reach();

    void update() override;
    // A switched-off dog shows neither button; what it holds stays with it.
    void on_disable() override;
    static void reflect(TypeBuilder<PickUp>& t);

  private:
    // Lets go of the held object where it is, back under its old parent.
    void release();
    void show_buttons();
    Transform& holder();

    Ref<GameObject> held_;
    Ref<GameObject> held_parent_;   // where the held object came from (empty: a scene root)
    std::vector<Collider*> found_;  // reused by every reach query
};

}  // namespace pt
