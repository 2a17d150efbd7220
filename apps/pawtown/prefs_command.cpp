// pawtown prefs: lists and edits the settings store from the command line.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "commands.h"
#include "engine/settings_store.h"
#include "platform/log.h"
#include "platform/store.h"
#include "store_option.h"

namespace {

using pt::engine::SettingsStore;
using pt::engine::ValueType;

int usage() {
    std::fputs(
        "usage: pawtown prefs [--store PATH] list | get KEY | set KEY int|float VALUE | delete "
        "KEY\n",
        stderr);
    return 2;
}

// The whole text must be the number: no sign other than '-', no spaces, no trailing characters.
bool parse_int(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// A finite number that fits a 32-bit float ("inf", "nan" and "1e99" are refused).
bool parse_float(const std::string& text, float& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end && std::isfinite(value);
}

// The shortest text that reads back as the same value.
std::string format(const SettingsStore::Entry& entry) {
    if (entry.type == ValueType::int32) return std::to_string(entry.int_value);
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, entry.float_value);
    return std::string(text, result.ptr);
}

// Reads `set`'s TYPE and VALUE into an entry; false, with a message, when either is not valid.
bool parse_value(const std::string& type, const std::string& text, SettingsStore::Entry& entry) {
    if (type == "int") {
        entry.type = ValueType::int32;
        if (parse_int(text, entry.int_value)) return true;
        std::fprintf(stderr, "pawtown prefs: \"%s\" is not a 32-bit integer\n", text.c_str());
    } else if (type == "float") {
        entry.type = ValueType::float32;
        if (parse_float(text, entry.float_value)) return true;
        std::fprintf(stderr, "pawtown prefs: \"%s\" is not a finite 32-bit float\n", text.c_str());
    } else {
        std::fprintf(stderr, "pawtown prefs: the type is int or float, not \"%s\"\n", type.c_str());
    }
    return false;
}

}  // namespace

int prefs_command(const Args& arguments) {
    Args args = arguments;
    std::string path = take_store_option(args);
    if (args.empty()) return usage();
    for (const std::string& arg : args)
        if (arg.starts_with("--store")) return usage();
    const std::string& verb = args[0];
    const std::size_t count = args.size() - 1;
    const bool known = (verb == "list" && count == 0) || (verb == "get" && count == 1) ||
                       (verb == "set" && count == 3) || (verb == "delete" && count == 1);
    if (!known) return usage();
    SettingsStore::Entry value;
    if (verb == "set" && !parse_value(args[2], args[3], value)) return 2;

    pt::log::set_echo(true);  // the store's error lines go to standard error
    if (path.empty()) path = pt::prefs::default_path();
    SettingsStore store;
    if (!store.open(path)) return 1;  // an in-memory store would keep nothing

    if (verb == "list") {
        for (const SettingsStore::Entry& entry : store.list())
            std::printf("%s %s %s\n", entry.key.c_str(), pt::engine::type_name(entry.type),
                        format(entry).c_str());
        return 0;
    }
    if (verb == "get") {
        const auto entry = store.find(args[1]);
        if (!entry) {
            std::fprintf(stderr, "pawtown prefs: no key \"%s\" in %s\n", args[1].c_str(),
                         path.c_str());
            return 1;
        }
        std::printf("%s\n", format(*entry).c_str());
        return 0;
    }
    if (verb == "set") {
        const bool written = value.type == ValueType::int32
                                 ? store.set_int(args[1], value.int_value)
                                 : store.set_float(args[1], value.float_value);
        return written && store.flush() ? 0 : 1;
    }
    return store.delete_key(args[1]) && store.flush() ? 0 : 1;  // delete: an absent key is fine
}
