// The operating system's low-memory notification reaches every live component that listens,
// once per notification, and never a destroyed one.
#include <gtest/gtest.h>

#include "engine/device_backend.h"
#include "platform/device.h"
#include "platform/object.h"
#include "test_support.h"

namespace {

class TestMemoryWatcher : public pt::Behaviour {
  public:
    int notices = 0;
    void awake() override { listen(); }
    void listen() {
        pt::device::on_low_memory(*this, [this] { ++notices; });
    }
};
OWN_COMPONENT(TestMemoryWatcher)

using LowMemoryTest = pt::testing::EngineTest;

TEST_F(LowMemoryTest, EachLiveListenerHearsEachNotificationOnce) {
    auto& first = *object("First").add_component<TestMemoryWatcher>();
    pt::GameObject& doomed = object("Doomed");
    doomed.add_component<TestMemoryWatcher>();
    first.listen();  // registering again replaces the handler; it does not add a second

    pt::engine::notify_low_memory();
    pt::engine::notify_low_memory();
    EXPECT_EQ(first.notices, 2);
    EXPECT_EQ(doomed.get_component<TestMemoryWatcher>()->notices, 2);

    pt::destroy(doomed);
    frames(1);
    pt::engine::notify_low_memory();  // the destroyed one's handler is dropped, not called
    EXPECT_EQ(first.notices, 3);
}

}  // namespace
