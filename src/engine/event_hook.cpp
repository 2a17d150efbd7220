#include "platform/event_hook.h"

#include <string>

#include "engine/engine.h"
#include "platform/log.h"
#include "platform/object.h"

namespace pt {

namespace {

// Hooks may call operations that invoke hooks (a button pressing another button). A chain that
// comes back on itself would never end, so it is cut at this depth.
constexpr int max_nesting = 16;

// Counts the engine's hooks running one inside another, for as long as this hook runs.
struct Nested {
    explicit Nested(int& depth) : depth_(depth) { ++depth_; }
    ~Nested() { --depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

  private:
    int& depth_;
};

}  // namespace

void EventHook::invoke() const {
    engine::Engine* engine = engine::engine_for("EventHook::invoke");
    if (!engine) return;
    int& nesting = engine->hook_nesting();
    if (nesting >= max_nesting) {
        log::error("Event hook nested more than " + std::to_string(max_nesting) +
                   " deep (a hook that calls itself?); call skipped");
        return;
    }
    const Nested guard(nesting);
    // The list as it stands now: an operation may rewire this hook, or destroy the component
    // that owns it, while the hook is running.
    const std::vector<BoundCall> calls = calls_;
    engine::World& world = engine->world();
    for (const BoundCall& call : calls) {
        // Calls are wired from scene files, which always name both; one built in code may not.
        if (!call.type || !call.op) {
            log::info("Event hook call without a component type or operation");
            continue;
        }
        GameObject* target = call.target.get();
        if (!target) {
            log::info("Event hook target missing: " + call.type->name + "." + call.op->name);
            continue;
        }
        Component* component = nullptr;
        for (const auto& c : target->components())
            if (&c->type() == call.type || (call.type->is_instance && call.type->is_instance(*c))) {
                component = c.get();
                break;
            }
        if (!component) {
            log::info("Event hook target has no " + call.type->name + ": " + target->path());
            continue;
        }
        const OpInfo* op = call.op;
        world.guarded(dynamic_cast<Behaviour*>(component), "event hook",
                      [&] { op->call(*component, call.arg); });
    }
}

}  // namespace pt
