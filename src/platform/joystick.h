// The on-screen joystick: a round pad the player drags to steer the dog.
//
// Its value is the drag's offset from the pad's centre in units of the pad's radius, kept
// inside the unit circle; (0, 0) while nobody holds it. The window maps touch and mouse
// drags, WASD and the arrow keys, and a gamepad stick onto it; the scenario runner and the
// autopilot set it the same way, so everything that steers the dog goes through here.
#pragma once

#include "platform/math.h"
#include "platform/object.h"

namespace pt {

class Joystick : public Behaviour {
  public:
    // The knob drawn at the drag position, moved by whoever draws the pad; may stay empty.
    Ref<GameObject> handle;
    // How far the knob travels from the centre, in the pad's own units.
    float handle_range = 50.0f;

    Vec2 value() const { return value_; }
    bool held() const { return held_; }
    // A drag at this offset from the centre (clamped to the unit circle).
    void set_input(Vec2 offset);
    // Let go: the value returns to (0, 0).
    void release();

    static void reflect(TypeBuilder<Joystick>& t) {
        t.field("handle", &Joystick::handle)
            .field("handle_range", &Joystick::handle_range)
            .op("release", &Joystick::release);
    }

  private:
    Vec2 value_{0, 0};
    bool held_ = false;
};

}  // namespace pt
