// pt::prefs (src/platform/store.h): the game's settings, forwarded to the process-wide store.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/settings_store.h"
#include "platform/store.h"

namespace pt::prefs {

// The store is looked up anew on each call, here and in the functions below, so no reference to it
// is kept between calls.
int get_int(std::string_view key, int default_value) {
    return engine::current_store().get_int(key, default_value);
}
float get_float(std::string_view key, float default_value) {
    return engine::current_store().get_float(key, default_value);
}
void set_int(std::string_view key, int value) {
    engine::current_store().set_int(key, value);
}
void set_float(std::string_view key, float value) {
    engine::current_store().set_float(key, value);
}
bool has_key(std::string_view key) {
    return engine::current_store().has_key(key);
}
void delete_key(std::string_view key) {
    engine::current_store().delete_key(key);
}
void flush() {
    engine::current_store().flush();
}

std::string default_path() {
    // The XDG base directory rules: an empty or relative $XDG_DATA_HOME is ignored.
    const char* data_home = std::getenv("XDG_DATA_HOME");
    // Only the leading slash is checked: "/data" gives "/data/pawtown/settings.db", while "data"
    // falls through to the home directory.
    if (data_home && data_home[0] == '/') return std::string(data_home) + "/pawtown/settings.db";
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the password database's entry for the real user id.
    // Without that entry the path becomes relative to the working directory:
    // "./.local/share/pawtown/settings.db".
    if (!home || !*home) {
        const passwd* user = getpwuid(getuid());
        home = user && user->pw_dir ? user->pw_dir : ".";
    }
    return std::string(home) + "/.local/share/pawtown/settings.db";
}

}  // namespace pt::prefs
