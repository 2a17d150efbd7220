// Animation state machines: a controller asset names its states (the first is the default);
// an animator plays one state at a time and keeps the bool, float and trigger parameters the
// game sets.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/object.h"

namespace pt {

// An animation clip, as far as the game needs one: how long it plays (a reload, a death).
class AnimationClip : public Asset {
  public:
    AnimationClip(std::string name, float length) : Asset(std::move(name)), length_(length) {}
    // Seconds, at normal speed.
    float length() const { return length_; }

  private:
    float length_;
};

class AnimatorController : public Asset {
  public:
    AnimatorController(std::string name, std::vector<std::string> states)
        : Asset(std::move(name)), states_(std::move(states)) {}
    const std::vector<std::string>& states() const { return states_; }
    bool has_state(const std::string& s) const;
    std::string default_state() const { return states_.empty() ? std::string() : states_.front(); }

  private:
    std::vector<std::string> states_;
};

class Animator : public Behaviour {
  public:
    const AnimatorController* controller = nullptr;

    void set_bool(const std::string& name, bool value) { bools_[name] = value; }
    // False for a parameter never set.
    bool get_bool(const std::string& name) const;
    void set_float(const std::string& name, float value) { floats_[name] = value; }
    // 0 for a parameter never set.
    float get_float(const std::string& name) const;
    void set_trigger(const std::string& name) { triggers_[name] = true; }
    void reset_trigger(const std::string& name) { triggers_.erase(name); }
    bool trigger_set(const std::string& name) const { return triggers_.count(name) != 0; }
    // Plays a state of the controller by name; an unknown state (or no controller) is logged
    // with the object and the state, and ignored.
    void play(const std::string& state);
    // The state playing; empty without a controller.
    const std::string& current_state() const { return state_; }
    // Replaces the controller; the machine restarts with it when its object is next activated.
    void set_controller(const AnimatorController* c) { controller = c; }

    // Activation restarts the machine: default state, parameters cleared.
    void on_enable() override;
    static void reflect(TypeBuilder<Animator>& t);

  private:
    std::map<std::string, bool> bools_;
    std::map<std::string, float> floats_;
    std::map<std::string, bool> triggers_;
    std::string state_;
};

}  // namespace pt
