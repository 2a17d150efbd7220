#include "platform/device.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

#include "engine/device_backend.h"
#include "engine/engine.h"
#include "platform/log.h"

extern char** environ;

namespace pt::device {
namespace {

constexpr const char* kApplicationIdentifier = "com.pawtown.dogtown";

// The running engine's device state; with none, an error line naming the call, and nullptr.
engine::DeviceState* state_for(const char* call) {
    engine::Engine* e = engine::engine_for(call);
    return e ? &e->device() : nullptr;
}

int machine_memory_mb() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return 0;
    const long long mb =
        static_cast<long long>(pages) * static_cast<long long>(page_size) / (1024LL * 1024LL);
    return mb > INT_MAX ? INT_MAX : static_cast<int>(mb);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Only web addresses reach the browser: another scheme (file:, javascript:, a custom
// handler) could open local files or run programs through the desktop's URL handlers.
// Whitespace and control characters have no place in an address and are how a crafted one
// would smuggle a second argument or a fake log line.
bool is_openable(std::string_view address) {
    std::size_t scheme_length = 0;
    if (starts_with_ignoring_case(address, "https://")) {
        scheme_length = 8;
    } else if (starts_with_ignoring_case(address, "http://")) {
        scheme_length = 7;
    } else {
        return false;
    }
    if (address.size() == scheme_length) return false;  // a scheme with nothing to open
    for (char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

// The address as it can safely stand in one log line: control characters are escaped so a
// refused address cannot forge further lines.
std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buffer[5];
                    std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
                    out += buffer;
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

}  // namespace

int system_memory_mb() {
    const engine::DeviceState* d = state_for("device::system_memory_mb");
    return d && d->memory_override_mb >= 0 ? d->memory_override_mb : machine_memory_mb();
}

void set_system_memory_mb(int megabytes) {
    if (engine::DeviceState* d = state_for("device::set_system_memory_mb"))
        d->memory_override_mb = megabytes < 0 ? 0 : megabytes;
}

bool open_url(std::string_view address) {
    const engine::DeviceState* d = state_for("device::open_url");
    if (!d) return false;
    if (!is_openable(address)) {
        log::error("Refused to open address: " + printable(address));
        return false;
    }
    if (d->url_opener) {
        d->url_opener(address);
        return true;
    }
#ifdef __EMSCRIPTEN__
    // In the browser the address opens in a tab of its own, which cannot reach back to the game.
    const std::string argument(address);
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener,noreferrer'); }, argument.c_str());
    return true;
#else
    std::string command = d->browser_command;
    std::string argument(address);
    // Started directly with the address as its own argument, never through a shell, so no
    // character of the address is interpreted.
    char* argv[] = {command.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, command.c_str(), nullptr, nullptr, argv, environ);
    if (result != 0) {
        log::error("Could not start the browser (" + printable(command) +
                   "): " + std::strerror(result));
        return false;
    }
    // The browser launcher may run for a while; the game does not wait for it, but its exit
    // status is collected so it does not linger as a zombie.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
#endif
}

void quit() {
    if (engine::DeviceState* d = state_for("device::quit")) d->quit_requested = true;
}
bool quit_requested() {
    const engine::DeviceState* d = state_for("device::quit_requested");
    return d && d->quit_requested;
}

std::string application_identifier() {
    return kApplicationIdentifier;
}

}  // namespace pt::device

namespace pt::engine {

void set_browser_command(std::string command) {
    if (DeviceState* d = device::state_for("set_browser_command"))
        d->browser_command = command.empty() ? DeviceState::default_browser : std::move(command);
}

void set_url_opener(std::function<void(std::string_view)> opener) {
    if (DeviceState* d = device::state_for("set_url_opener")) d->url_opener = std::move(opener);
}

std::string browser_command() {
    const DeviceState* d = device::state_for("browser_command");
    return d ? d->browser_command : DeviceState::default_browser;
}

void reset_system_memory_mb() {
    if (DeviceState* d = device::state_for("reset_system_memory_mb")) d->memory_override_mb = -1;
}

void clear_quit_request() {
    if (DeviceState* d = device::state_for("clear_quit_request")) d->quit_requested = false;
}

}  // namespace pt::engine
