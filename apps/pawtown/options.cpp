/*
 * Turns the words after a command's name into typed values in that command's own variables. A
 * command declares its options in chained calls, and each declaration keeps a function that checks
 * a given text, then either writes the bound variable or returns a sentence saying what is wrong.
 * parse walks the words, looks options up by name and turns such a sentence into a usage error.
 * The usage line and the help are built from the same list, so a declared option appears in both.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/engine.h"
#include "engine/settings_store.h"

namespace pt::cli {
namespace {

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

std::optional<std::uint32_t> parse_seed(const std::string& word) {
    std::uint32_t value = 0;
    const char* end = word.data() + word.size();
    // Reading into an unsigned type makes from_chars refuse a minus sign, and 4294967296 comes
    // back as out of range instead of wrapping to 0. "12x" stops at the x, short of end, and is
    // refused below.
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    if (word.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::optional<double> parse_seconds(const std::string& word) {
    double value = 0;
    const char* end = word.data() + word.size();
    // from_chars also accepts "inf" and "nan", hence the isfinite test; "1e3" is read as 1000.
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    if (word.empty() || error != std::errc() || stop != end || !std::isfinite(value) || value < 0 ||
        value > max_seconds)
        return std::nullopt;
    return value;
}

bool is_flow_name(const std::string& flow) {
    // missing_flow pastes the name into a path, so refusing separators and dots keeps that path
    // directly in the flows folder.
    return !flow.empty() && flow.find_first_of("/\\.") == std::string::npos;
}

std::string missing_flow(const std::string& content_root, const std::string& flow) {
    const std::string root = content_root.empty() ? engine::default_content_root() : content_root;
    const std::string build_list = root + "/flows/" + flow + ".json";
    // With an error code, a path that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(build_list, ec)) return {};
    if (flow == "quest") return "the quest flow does not exist yet (no " + build_list + ")";
    return "there is no flow " + quoted(flow) + " (no " + build_list + ")";
}

int store_status(const engine::SettingsStore& store, bool named, const std::string& command,
                 int status) {
    // Past this line the write failure decides the result: whatever status came in, 1 goes out.
    if (!named || store.write_failure().empty()) return status;
    std::fprintf(stderr, "%s: could not write the settings store %s (%s)\n", command.c_str(),
                 store.path().c_str(), store.write_failure().c_str());
    return 1;
}

Options::Options(std::string command, std::string operands, std::string about)
    : command_(std::move(command)), operands_(std::move(operands)), about_(std::move(about)) {}

Options& Options::add(const char* name, const char* meta, const char* help,
                      std::function<std::string(const std::string&)> take) {
    options_.push_back(Option{name, meta, help, std::move(take)});
    return *this;
}

Options& Options::text(const char* name, const char* meta, const char* help, std::string& value) {
    const std::string option = name;
    // The name is copied because the function outlives this call, while the variable is held by
    // reference: it must stay alive, and in place, until parse is done.
    return add(name, meta, help, [option, &value](const std::string& given) -> std::string {
        if (given.empty()) return option + " needs a value, not an empty one";
        value = given;
        return {};
    });
}

Options& Options::folder(const char* name, const char* meta, const char* help, std::string& value) {
    const std::string option = name;
    return add(name, meta, help, [option, &value](const std::string& given) -> std::string {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (given.empty()) return option + " needs a folder, not an empty path";
        if (!fs::is_directory(given, ec)) return option + ": no folder " + quoted(given);
        // lexically_normal works on the text alone: from /home/a, "b/../c" becomes /home/a/c
        // without looking at links on the disk.
        value = fs::absolute(given, ec).lexically_normal().string();
        return {};
    });
}

Options& Options::file(const char* name, const char* meta, const char* help, std::string& value) {
    const std::string option = name;
    return add(name, meta, help, [option, &value](const std::string& given) -> std::string {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (given.empty()) return option + " needs a file, not an empty path";
        if (!fs::is_regular_file(given, ec)) return option + ": no file " + quoted(given);
        value = fs::absolute(given, ec).lexically_normal().string();
        return {};
    });
}

Options& Options::seed(const char* name, const char* help, std::uint32_t& value) {
    const std::string option = name;
    return add(name, "N", help, [option, &value](const std::string& given) -> std::string {
        const auto seed = parse_seed(given);
        if (!seed)
            return option + " takes a whole number from 0 to 4294967295, not " + quoted(given);
        value = *seed;
        return {};
    });
}

Options& Options::seconds(const char* name, const char* help, double& value) {
    const std::string option = name;
    return add(name, "S", help, [option, &value](const std::string& given) -> std::string {
        const auto seconds = parse_seconds(given);
        if (!seconds)
            return option + " takes a number of seconds from 0 to 1000000, not " + quoted(given);
        value = *seconds;
        return {};
    });
}

Options& Options::whole(const char* name, const char* meta, const char* help, long long least,
                        long long most, long long& value) {
    const std::string option = name;
    return add(name, meta, help, [=, &value](const std::string& given) -> std::string {
        // The number is read into a local first, so a refused one leaves the variable at its
        // default.
        long long number = 0;
        const char* end = given.data() + given.size();
        const auto [stop, error] = std::from_chars(given.data(), end, number);
        if (given.empty() || error != std::errc() || stop != end || number < least || number > most)
            return option + " takes a whole number from " + std::to_string(least) + " to " +
                   std::to_string(most) + ", not " + quoted(given);
        value = number;
        return {};
    });
}

Options& Options::flag(const char* name, const char* help, bool& value) {
    // The text is ignored: parse refuses a value given to a flag and passes an empty string here.
    return add(name, "", help, [&value](const std::string&) -> std::string {
        value = true;
        return {};
    });
}

Options& Options::value(const char* name, const char* meta, const char* help,
                        std::function<std::string(const std::string&)> take) {
    return add(name, meta, help, std::move(take));
}

// The name must match exactly, dashes included; abbreviations are not accepted. The pointer refers
// into options_, so declaring another option may invalidate it.
const Options::Option* Options::find(const std::string& name) const {
    for (const Option& option : options_)
        if (option.name == name) return &option;
    return nullptr;
}

// Values are stored as the words are read, so options before a faulty word have already been
// written when 2 is returned. The order of the tests matters: "--" and "--help" also start with
// "--" and must be caught before the lookup.
std::optional<int> Options::parse(const Args& args, std::vector<std::string>& operands) const {
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (options_done) {
            operands.push_back(word);
        } else if (word == "--") {
            options_done = true;
        } else if (word == "--help" || word == "-h") {
            print_help();
            return 0;
        } else if (word.starts_with("--")) {
            const std::size_t equals = word.find('=');
            // Without an equals sign, npos makes this the whole word. Only the first one splits:
            // "--record=a=b" gives the name "--record" and the value "a=b".
            const std::string name = word.substr(0, equals);
            const Option* option = find(name);
            if (!option) return usage_error("unknown option " + quoted(name));
            std::string value;
            if (option->meta.empty()) {
                if (equals != std::string::npos) return usage_error(name + " takes no value");
            } else if (equals != std::string::npos) {
                value = word.substr(equals + 1);
            } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
                // The increment consumes the value, so it is not read again as an operand. A value
                // with one dash is taken, so "--seed -5" reaches the seed check and is refused
                // there; one that starts with "--" has to be written after an equals sign.
                value = args[++i];
            } else {
                return usage_error(name + " needs a value: " + name + " " + option->meta);
            }
            if (std::string problem = option->take(value); !problem.empty())
                return usage_error(problem);
        } else if (word.size() > 1 && word[0] == '-' &&
                   !(std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.')) {
            return usage_error("unknown option " + quoted(word));
        } else {
            // A lone "-" ends up here too, as do "-42" and "-.5".
            operands.push_back(word);
        }
    }
    // No status means the command should go on with the values it now has.
    return std::nullopt;
}

std::string Options::usage_line() const {
    std::string line = "usage: " + command_;
    for (const Option& option : options_)
        line += " [" + option.name + (option.meta.empty() ? "" : " " + option.meta) + "]";
    if (!operands_.empty()) line += " " + operands_;
    return line;
}

int Options::usage_error(const std::string& problem) const {
    std::fprintf(stderr, "%s: %s\n%s\n(%s --help says more)\n", command_.c_str(), problem.c_str(),
                 usage_line().c_str(), command_.c_str());
    return 2;
}

void Options::print_help() const {
    std::printf("%s\n\n%s\n\noptions:\n", usage_line().c_str(), about_.c_str());
    // The left column starts as wide as the help row and grows to the longest name, space and
    // meta: "--screenshot FILE" makes it 12 + 1 + 4 = 17.
    std::size_t width = std::string("-h, --help").size();
    for (const Option& option : options_)
        width = std::max(width, option.name.size() + 1 + option.meta.size());
    for (const Option& option : options_) {
        const std::string left = option.name + (option.meta.empty() ? "" : " " + option.meta);
        std::printf("  %-*s  %s\n", static_cast<int>(width), left.c_str(), option.help.c_str());
    }
    // This row is written by hand because parse handles the two words itself and they are not in
    // options_.
    std::printf("  %-*s  %s\n", static_cast<int>(width), "-h, --help", "shows this help");
}

}  // namespace pt::cli
