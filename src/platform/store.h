// The settings store: a flat, per-device table of named 32-bit ints and floats.
// Keys are case-sensitive. Every write is committed when it returns; flush makes it durable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pt::prefs {

int get_int(std::string_view key, int default_value = 0);
float get_float(std::string_view key, float default_value = 0.0f);
void set_int(std::string_view key, int value);
void set_float(std::string_view key, float value);
bool has_key(std::string_view key);
void delete_key(std::string_view key);
void flush();

// The default location: $XDG_DATA_HOME/pawtown/settings.db, else
// ~/.local/share/pawtown/settings.db.
std::string default_path();

}  // namespace pt::prefs
