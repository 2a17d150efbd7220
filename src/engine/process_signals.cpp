// The desktop's signals. SIGUSR1 stands for the operating system's low-memory warning: the signal
// only marks it, and the next frame raises the notification on the main thread. SIGTERM and
// SIGINT ask the game to stop: the signal only marks that too, and the loops that run frames end
// at the end of the frame in which they see it.
//
// The handlers only set a flag, which is all a signal handler may safely do. They can be
// installed before any initialiser of the program has run (apps/pawtown/main.cpp does so as the
// program is loaded): nothing here needs one.
#include <csignal>
#include <cstdlib>

#include "engine/device_backend.h"

namespace pt::engine {
namespace {

volatile std::sig_atomic_t g_low_memory = 0;
volatile std::sig_atomic_t g_stop = 0;  // the signal that asked to stop, or 0

extern "C" void on_low_memory_signal(int) {
    g_low_memory = 1;
}

extern "C" void on_stop_signal(int signal) {
    g_stop = signal;
}

// Installs `handler` for `signal` and adds it to `taken`. A signal that whoever started the game
// set to be ignored (a background job of a script ignores SIGINT) stays ignored, as it would for
// any other program.
void take(int signal, void (*handler)(int), int flags, sigset_t& taken) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    if (sigaction(signal, &action, nullptr) == 0) sigaddset(&taken, signal);
}

}  // namespace

void watch_signals(bool low_memory, bool stop) {
    sigset_t taken;
    sigemptyset(&taken);
    if (low_memory) take(SIGUSR1, on_low_memory_signal, SA_RESTART, taken);
    // After the first stop signal the default action is back, so that a second one ends a game
    // that does not come to the end of its frame.
    if (stop) {
        take(SIGTERM, on_stop_signal, SA_RESTART | SA_RESETHAND, taken);
        take(SIGINT, on_stop_signal, SA_RESTART | SA_RESETHAND, taken);
    }
    // Whoever starts the game may hold these signals back until the handlers are there (the
    // blocked set survives the start of a program, and a signal held back waits): they are let
    // through now, and one that waits comes to its handler at once.
    sigprocmask(SIG_UNBLOCK, &taken, nullptr);
}

void let_held_signals_through() {
    const char* held = std::getenv("PAWTOWN_HELD_SIGNALS");
    if (!held) return;
    sigset_t set;
    sigemptyset(&set);
    // A list of signal numbers, "10,15,2"; anything else in it is passed over.
    for (const char* at = held; *at;) {
        char* end = nullptr;
        const long number = std::strtol(at, &end, 10);
        if (end == at) {
            ++at;
            continue;
        }
        if (number == SIGUSR1 || number == SIGTERM || number == SIGINT)
            sigaddset(&set, static_cast<int>(number));
        at = end;
    }
    unsetenv("PAWTOWN_HELD_SIGNALS");  // the game's own children start as anyone else's
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void watch_low_memory_signal() {
    watch_signals(true, false);
}

bool take_signalled_low_memory() {
    if (!g_low_memory) return false;
    g_low_memory = 0;
    return true;
}

int stop_signal() {
    return g_stop;
}

const char* signal_name(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGUSR1:
            return "SIGUSR1";
        default:
            return "a signal";
    }
}

}  // namespace pt::engine
