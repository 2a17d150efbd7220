// The device and the application: memory size, browser, quitting, identity.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pt {
class Component;
}

namespace pt::device {

// Total system memory in megabytes. A setting (set_system_memory_mb); by default the machine's.
int system_memory_mb();
void set_system_memory_mb(int megabytes);

// The operating system's low-memory notification: the handler runs once per notification
// while `owner` lives; registering again for the same owner replaces its handler.
void on_low_memory(const Component& owner, std::function<void()> handler);

// Opens an http or https address in the user's browser, started directly (never through a shell).
// Any other scheme is refused with an error line. Returns whether a browser was started.
bool open_url(std::string_view address);

// Asks the application to end after the current frame.
void quit();
bool quit_requested();

// The application's package identifier.
std::string application_identifier();

}  // namespace pt::device
