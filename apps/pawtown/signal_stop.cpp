#include "signal_stop.h"

#include "engine/device_backend.h"
#include "engine/settings_store.h"
#include "platform/log.h"

namespace pt::cli {

std::optional<int> stopped_status(const std::string& command, engine::SettingsStore* store) {
    const int signal = engine::stop_signal();
    if (signal == 0) return std::nullopt;
    if (store) store->flush();
    log::set_echo(true);  // the last line is for whoever sent the signal, in every command
    log::info(command + ": stopped by " + engine::signal_name(signal));
    return 128 + signal;
}

}  // namespace pt::cli
