// pawtown scenario: runs scenario scripts (docs/scenarios.md) and says how many passed.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <string>

#include "commands.h"
#include "engine/settings_store.h"
#include "platform/log.h"
#include "scenario_runner.h"
#include "store_option.h"

namespace {

int usage(const std::string& problem) {
    std::cerr << "pawtown scenario: " << problem << "\n"
              << "usage: pawtown scenario [--store PATH] [--seed N] [--content DIR] FILE...\n";
    return 2;
}

bool parse_seed(const std::string& text, std::uint32_t& seed) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seed);
    return !text.empty() && error == std::errc() && stop == end;
}

// An option's value, given as "--name VALUE" or "--name=VALUE"; advances i past it.
bool option_value(const Args& args, std::size_t& i, const std::string& name, std::string& value) {
    if (args[i] == name && i + 1 < args.size()) {
        value = args[++i];
        return true;
    }
    if (args[i].starts_with(name + "=")) {
        value = args[i].substr(name.size() + 1);
        return true;
    }
    return false;
}

// Reads the options and files; returns an empty string or what is wrong.
std::string parse_args(const Args& args, pt::scenario::RunOptions& options,
                       std::vector<std::string>& files) {
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string value;
        if (options_done || !args[i].starts_with("-")) {
            files.push_back(args[i]);
        } else if (args[i] == "--") {
            options_done = true;
        } else if (option_value(args, i, "--seed", value)) {
            if (!parse_seed(value, options.seed))
                return "the seed is a whole number from 0 to 4294967295, not \"" + value + "\"";
        } else if (option_value(args, i, "--content", value)) {
            options.content_root = value;
        } else {
            return "unexpected argument \"" + args[i] + "\"";
        }
    }
    return files.empty() ? "no scenario file given" : "";
}

}  // namespace

int scenario_command(const Args& given) {
    Args args = given;
    const std::string store_path = take_store_option(args);
    pt::scenario::RunOptions options;
    std::vector<std::string> files;
    if (std::string problem = parse_args(args, options, files); !problem.empty())
        return usage(problem);

    pt::engine::SettingsStore shared;
    if (!store_path.empty()) {
        pt::log::set_echo(true);  // why the store cannot be used goes to standard error
        const bool opened = shared.open(store_path);
        pt::log::set_echo(false);
        // An in-memory stand-in would not keep keys between files, which is what --store is for.
        if (!opened) return 1;
        options.shared_store = &shared;
    }
    pt::log::set_echo(false);  // the log is read back, not shown; failures show its end
    const int failed = pt::scenario::run_scenario_files(files, options, std::cout, std::cerr);
    return failed == 0 ? 0 : 1;
}
