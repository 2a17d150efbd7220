// pawtown prefs: lists and edits the settings store from the command line.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "commands.h"
#include "engine/settings_store.h"
#include "options.h"
#include "platform/log.h"
#include "platform/store.h"

namespace {

using pt::engine::OpenMode;
using pt::engine::OpenResult;
using pt::engine::SettingsStore;
using pt::engine::ValueType;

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

// Reads `set`'s TYPE and VALUE into an entry; what is wrong with them, or "".
std::string parse_value(const std::string& type, const std::string& text,
                        SettingsStore::Entry& entry) {
    if (type == "int") {
        entry.type = ValueType::int32;
        if (!parse_int(text, entry.int_value)) return "\"" + text + "\" is not a 32-bit integer";
    } else if (type == "float") {
        entry.type = ValueType::float32;
        if (!parse_float(text, entry.float_value))
            return "\"" + text + "\" is not a finite 32-bit float";
    } else {
        return "the type is int or float, not \"" + type + "\"";
    }
    return {};
}

int list(SettingsStore& store) {
    for (const SettingsStore::Entry& entry : store.list())
        std::printf("%s %s %s\n", entry.key.c_str(), pt::engine::type_name(entry.type),
                    format(entry).c_str());
    return 0;
}

int get(SettingsStore& store, const std::string& key, const std::string& path) {
    const auto entry = store.find(key);
    if (!entry) {
        std::fprintf(stderr, "pawtown prefs: no key \"%s\" in %s\n", key.c_str(), path.c_str());
        return 1;
    }
    std::printf("%s\n", format(*entry).c_str());
    return 0;
}

int set(SettingsStore& store, const std::string& key, const SettingsStore::Entry& value) {
    const bool written = value.type == ValueType::int32 ? store.set_int(key, value.int_value)
                                                        : store.set_float(key, value.float_value);
    return written && store.flush() ? 0 : 1;
}

}  // namespace

int prefs_command(const Args& args) {
    std::string path;
    pt::cli::Options options("pawtown prefs",
                             "list | get KEY | set KEY int|float VALUE | delete KEY",
                             "Lists and edits the settings store. list and get only read: they "
                             "never create or change\na store. Keys are case-sensitive.");
    options.text("--store", "PATH",
                 "the store to use; the player's own by default "
                 "($XDG_DATA_HOME/pawtown/settings.db)",
                 path);
    std::vector<std::string> words;
    if (auto status = options.parse(args, words)) return *status;
    if (words.empty()) return options.usage_error("list, get, set or delete?");
    const std::string& verb = words[0];
    const std::size_t count = words.size() - 1;
    const bool known = (verb == "list" && count == 0) || (verb == "get" && count == 1) ||
                       (verb == "set" && count == 3) || (verb == "delete" && count == 1);
    if (!known) {
        const bool is_verb = verb == "list" || verb == "get" || verb == "set" || verb == "delete";
        return options.usage_error(is_verb ? "wrong number of arguments for " + verb
                                           : "unknown action \"" + verb + "\"");
    }
    SettingsStore::Entry value;
    if (verb == "set")
        if (std::string problem = parse_value(words[2], words[3], value); !problem.empty())
            return options.usage_error(problem);

    pt::log::set_echo(true);  // the store's error lines go to standard error
    if (path.empty()) path = pt::prefs::default_path();
    std::error_code ec;
    if (verb == "delete" && !std::filesystem::exists(path, ec)) {
        // A store that is not there holds no key to delete; making one would be no help.
        std::fprintf(stderr, "pawtown prefs: no settings store at %s: nothing to delete\n",
                     path.c_str());
        return 0;
    }
    SettingsStore store;
    const OpenResult opened =
        store.open(path, verb == "set" || verb == "delete" ? OpenMode::write : OpenMode::read);
    if (opened == OpenResult::missing) {
        std::fprintf(stderr, "pawtown prefs: no settings store at %s\n", path.c_str());
        return 1;
    }
    if (opened != OpenResult::opened) return 1;  // an in-memory store would keep nothing

    if (verb == "list") return list(store);
    if (verb == "get") return get(store, words[1], path);
    if (verb == "set") return set(store, words[1], value);
    return store.delete_key(words[1]) && store.flush() ? 0 : 1;  // an absent key is fine
}
