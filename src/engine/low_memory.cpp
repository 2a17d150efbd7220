// The low-memory notification (platform/device.h): handlers of live components, raised in
// registration order through the engine's event mechanism.
#include "engine/device_backend.h"
#include "platform/device.h"
#include "platform/event.h"
#include "platform/object.h"

namespace pt {
namespace {

Event<int>& low_memory() {
    static Event<int> event;  // handlers of destroyed components are dropped when it is raised
    return event;
}

}  // namespace

void device::on_low_memory(const Component& owner, std::function<void()> handler) {
    low_memory().add(owner.id(), "low_memory", [handler = std::move(handler)](int) { handler(); });
}

void engine::notify_low_memory() {
    low_memory().raise(device::system_memory_mb());
}

}  // namespace pt
