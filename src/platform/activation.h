// Lets a scene switch an object on and off from an event hook: a button that closes a panel
// calls "hide" on the panel's Activation. Works on an inactive object too.
#pragma once

#include "platform/object.h"

namespace pt {

class Activation : public Behaviour {
  public:
    void show() { game_object().set_active(true); }
    void hide() { game_object().set_active(false); }
    void toggle() { game_object().set_active(!game_object().active_self()); }
    void set_active(bool active) { game_object().set_active(active); }
    static void reflect(TypeBuilder<Activation>& t) {
        t.op("show", &Activation::show)
            .op("hide", &Activation::hide)
            .op("toggle", &Activation::toggle)
            .op("set_active", &Activation::set_active);
    }
};

}  // namespace pt
