// Engine-side settings of the device API, for apps and tests. The game never sees these.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pt::engine {

// The program open_url starts with the address as its one argument: looked up on PATH
// unless it contains a '/'. "xdg-open" by default; an empty command restores the default.
void set_browser_command(std::string command);
std::string browser_command();

// Where open_url hands the addresses it accepts instead of starting a browser: scenario runs
// record them, so that no browser ever starts. An empty function goes back to the browser.
void set_url_opener(std::function<void(std::string_view)> opener);

// Raises the operating system's low-memory notification (pt::device::on_low_memory) at once.
void notify_low_memory();

// Forgets a value given to set_system_memory_mb: the machine's memory is reported again.
void reset_system_memory_mb();

// Withdraws a quit request, so one process can run several sessions (scenarios, tests).
void clear_quit_request();

}  // namespace pt::engine
