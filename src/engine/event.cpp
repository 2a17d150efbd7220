/*
 * Runs an event handler under the world's guard, passing null when the owner isn't a live
 * Behaviour.
 */
#include "platform/event.h"

#include "engine/engine.h"

namespace pt::detail {

void call_handler(Id owner, const std::function<void()>& call) {
    engine::World& world = engine::current_world();
    world.guarded(dynamic_cast<Behaviour*>(world.find_component(owner)), "event handler", call);
}

}  // namespace pt::detail
