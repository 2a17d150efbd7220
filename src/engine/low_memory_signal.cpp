// SIGUSR1 stands for the operating system's low-memory warning on the desktop: the signal only
// marks it, and the next frame raises the notification on the main thread.
#include <csignal>

#include "engine/device_backend.h"

namespace pt::engine {
namespace {

volatile std::sig_atomic_t g_signalled = 0;

extern "C" void on_low_memory_signal(int) {
    g_signalled = 1;
}

}  // namespace

void watch_low_memory_signal() {
    struct sigaction action {};
    action.sa_handler = on_low_memory_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
}

void raise_signalled_low_memory() {
    if (!g_signalled) return;
    g_signalled = 0;
    notify_low_memory();
}

}  // namespace pt::engine
