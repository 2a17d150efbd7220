// The command line of every pawtown command, read one way.
//
// Options are "--name VALUE" or "--name=VALUE" and may stand anywhere before "--"; given twice,
// the last one wins. "--help" (or "-h") prints the command's usage on standard output. Every other
// word is an operand of the command; a word that starts with "-" and a letter is an unknown option,
// while "-42" and "-0.5" are operands (negative numbers). Numbers are read whole, and within the
// same limits in every command: a seed is a whole number from 0 to 4294967295, seconds go from 0
// to 1000000, and nothing is cast or rounded.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"

namespace pt::engine {
class SettingsStore;
}

namespace pt::cli {

// The most seconds any command plays: about eleven days of play, so frame counts fit an int.
inline constexpr double max_seconds = 1e6;

// A whole number from 0 to 4294967295, the whole word (no sign, no fraction, no spaces).
std::optional<std::uint32_t> parse_seed(const std::string& word);
// A finite number of seconds from 0 to max_seconds.
std::optional<double> parse_seconds(const std::string& word);

// A flow is named by a plain word: no folders, no dots.
bool is_flow_name(const std::string& flow);
// Why `flow` cannot be played from `content_root` ("" for the engine's default): its build list
// is not there (the quest flow's comes with its scenes). "" when it is there.
std::string missing_flow(const std::string& content_root, const std::string& flow);

// A command that plays on a store named with --store has failed when a write to it failed, since
// what was played is not all kept: says so, with the reason, and gives 1; otherwise `status`. The
// player's own store goes on as the game on a phone would, with an error line for each write.
int store_status(const engine::SettingsStore& store, bool named, const std::string& command,
                 int status);

class Options {
  public:
    // `command` as the user types it ("pawtown run"); `operands` for the usage line ("FILE...");
    // `about` says in a line or two what the command does.
    Options(std::string command, std::string operands, std::string about);

    // Declares an option; `value` is set when the option is given. A text may not be empty.
    Options& text(const char* name, const char* meta, const char* help, std::string& value);
    // An existing folder, made absolute so that it means the same wherever it is used.
    Options& folder(const char* name, const char* meta, const char* help, std::string& value);
    // An existing regular file, taken from the working directory when relative and made
    // absolute, like a folder.
    Options& file(const char* name, const char* meta, const char* help, std::string& value);
    Options& seed(const char* name, const char* help, std::uint32_t& value);
    Options& seconds(const char* name, const char* help, double& value);
    // A whole number from `least` to `most`.
    Options& whole(const char* name, const char* meta, const char* help, long long least,
                   long long most, long long& value);
    // An option without a value: `value` is set to true when it is given.
    Options& flag(const char* name, const char* help, bool& value);
    // Any other kind of value: `take` stores it, or says what is wrong with it.
    Options& value(const char* name, const char* meta, const char* help,
                   std::function<std::string(const std::string&)> take);

    // Reads the arguments into the options and `operands`. Returns the exit status when the
    // command is done: 0 once the usage is printed for --help, 2 after a usage error.
    std::optional<int> parse(const Args& args, std::vector<std::string>& operands) const;
    // A problem the command finds in its operands: says it with the usage line; returns 2.
    int usage_error(const std::string& problem) const;
    // "usage: pawtown run [--flow NAME] ..."
    std::string usage_line() const;

  private:
    struct Option {
        std::string name, meta, help;  // an empty meta: a flag, which takes no value
        // Takes the value; returns what is wrong with it, or "".
        std::function<std::string(const std::string&)> take;
    };
    Options& add(const char* name, const char* meta, const char* help,
                 std::function<std::string(const std::string&)> take);
    const Option* find(const std::string& name) const;
    void print_help() const;

    std::string command_, operands_, about_;
    std::vector<Option> options_;
};

}  // namespace pt::cli
