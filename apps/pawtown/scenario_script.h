// Scenario scripts as text: one command per line, read into words. This part knows nothing of
// what the commands mean (scenario_commands.h does), so a typo in a quote is reported the same
// way whatever the command.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pt::scenario {

// One command line: its line number in the file and its words, quotes removed.
struct Step {
    int line = 0;
    std::vector<std::string> words;
};

struct Script {
    std::string file;
    std::vector<Step> steps;  // blank and comment lines are left out
};

// Something wrong at a line of a script (line 0: the file as a whole).
struct Fault {
    int line = 0;
    std::string message;
};

// Splits one line into words. Words are separated by spaces or tabs; a word in double quotes
// may hold spaces, with \" and \\ for a quote and a backslash. A '#' that starts a word begins
// a comment. Returns what is wrong with the line, or an empty string.
std::string split_words(std::string_view line, std::vector<std::string>& words);

// Reads a script file. Every malformed line is a fault, so all of them can be fixed in one go.
std::vector<Fault> read_script(const std::string& file, Script& script);

// Numbers as a designer writes them: the whole word is the number ("5x", " 5" and "" are not).
std::optional<int> parse_int(std::string_view word);
// A finite float: "inf", "nan" and "1e99" are refused.
std::optional<float> parse_float(std::string_view word);
// The same in double precision, for lengths of time: "0.6" seconds are 36 frames of 1/60 s,
// where the float nearest 0.6 is a little more.
std::optional<double> parse_double(std::string_view word);

// A value for a message: the text in double quotes, with quotes and control characters escaped.
std::string in_quotes(std::string_view text);
// The shortest text that reads back as the same float.
std::string shown(float value);

}  // namespace pt::scenario
