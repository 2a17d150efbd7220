// Engine-side settings of the device API, for apps and tests. The game never sees these.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/event.h"

namespace pt::engine {

// What the device API keeps for one engine: a quit request, a memory size given in place of
// the machine's, the program that opens addresses (or a function that takes them instead), the
// handlers of the low-memory notification, and a calendar day chosen in place of the clock's
// (DailyRewards::set_today).
struct DeviceState {
    static constexpr const char* default_browser = "xdg-open";

    bool quit_requested = false;
    int memory_override_mb = -1;  // -1: report the machine's memory
    std::string browser_command = default_browser;
    std::function<void(std::string_view)> url_opener;  // set: addresses go here, no browser starts
    Event<int> low_memory;  // handlers of destroyed components are dropped when it is raised
    std::optional<long long> today;
};

// These act on the running engine.

// The program open_url starts with the address as its one argument: looked up on PATH
// unless it contains a '/'. "xdg-open" by default; an empty command restores the default.
void set_browser_command(std::string command);
std::string browser_command();

// Where open_url hands the addresses it accepts instead of starting a browser: scenario runs
// record them, so that no browser ever starts. An empty function goes back to the browser.
void set_url_opener(std::function<void(std::string_view)> opener);

// Raises the operating system's low-memory notification (pt::device::on_low_memory) at once.
void notify_low_memory();

// The desktop's signals (process-wide, as signals are). With `low_memory`, SIGUSR1 is the
// low-memory warning: the frame after the signal raises the notification, on the main thread
// (take_signalled_low_memory, frame step 4). With `stop`, SIGTERM and SIGINT ask the game to
// stop: stop_signal() says which came, and the loops that run frames end at the end of that
// frame; a second one ends the process at once. Signals that were ignored when the program
// started stay ignored; the ones taken are unblocked. Safe to call before any initialiser has
// run.
void watch_signals(bool low_memory, bool stop);
// Lets through the signals that pawtown's launcher held back while the game's libraries loaded
// (PAWTOWN_HELD_SIGNALS, which it then forgets), once watch_signals has taken what the command
// takes: one that came meanwhile reaches its handler now, or its default action for a command
// that does not take it. Safe to call before any initialiser has run.
void let_held_signals_through();
// watch_signals(true, false).
void watch_low_memory_signal();
// Whether SIGUSR1 came since the last call (and forgets it): the engine's input step then warns
// the game, with the rest of the frame's input.
bool take_signalled_low_memory();
// SIGTERM or SIGINT once one of them has asked to stop, else 0.
int stop_signal();
// "SIGTERM", "SIGINT", "SIGUSR1".
const char* signal_name(int signal);

// Forgets a value given to set_system_memory_mb: the machine's memory is reported again.
void reset_system_memory_mb();

// Withdraws a quit request, so that the engine can go on running frames.
void clear_quit_request();

}  // namespace pt::engine
