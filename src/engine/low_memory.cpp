// The low-memory notification (platform/device.h): handlers of live components, raised in
// registration order through the engine's event mechanism.
#include "engine/device_backend.h"
#include "engine/engine.h"
#include "platform/device.h"
#include "platform/event.h"
#include "platform/object.h"

namespace pt {

void device::on_low_memory(const Component& owner, std::function<void()> handler) {
    engine::Engine::current().device().low_memory.add(
        owner.id(), "low_memory", [handler = std::move(handler)](int) { handler(); });
}

void engine::notify_low_memory() {
    if (Engine* e = engine_for("notify_low_memory"))
        e->device().low_memory.raise(device::system_memory_mb());
}

}  // namespace pt
