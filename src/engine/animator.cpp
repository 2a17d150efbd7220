/*
 * Tracks which state of its controller an animated object is in, along with named bool, float and
 * trigger parameters. play changes the state by name after checking it against the controller's
 * list, and each enabling starts over from the default state with no parameters set. A bool or
 * float that was never set reads as false or 0.
 */
#include "platform/animator.h"

#include <algorithm>

#include "platform/log.h"

namespace pt {

bool AnimatorController::has_state(const std::string& s) const {
    return std::find(states_.begin(), states_.end(), s) != states_.end();
}

bool Animator::get_bool(const std::string& name) const {
    // Uses find because operator[] would insert the missing name and cannot be called in a const
    // method.
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

float Animator::get_float(const std::string& name) const {
    auto it = floats_.find(name);
    return it != floats_.end() ? it->second : 0.0f;
}

void Animator::play(const std::string& state) {
    if (!controller) {
        log::error("Animator on \"" + game_object().path() + "\": no controller to play state \"" +
                   state + "\"");
        return;
    }
    // An unknown name is logged and leaves the current state in place.
    if (!controller->has_state(state)) {
        log::error("Animator on \"" + game_object().path() + "\": no state \"" + state +
                   "\" in controller " + controller->name());
        return;
    }
    state_ = state;
}

void Animator::on_enable() {
    // Whatever controller is set now, not the one the object last ran with: a controller
    // swapped while the object was inactive takes over here.
    bools_.clear();
    floats_.clear();
    triggers_.clear();
    state_ = controller ? controller->default_state() : std::string();
}

void Animator::reflect(TypeBuilder<Animator>& t) {
    t.field("controller", &Animator::controller)
        .op("play", &Animator::play)
        .op("set_trigger", &Animator::set_trigger);
}

}  // namespace pt
