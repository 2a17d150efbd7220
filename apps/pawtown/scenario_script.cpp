/*
 * Turns script text into steps of words, and words into numbers or text for messages. read_script
 * passes each line to split_words, which picks read_quoted or read_bare by the word's first
 * character. Both move the shared index past what they consume and return an empty string on
 * success; otherwise their message travels up and becomes a Fault. A script with faults still
 * holds the steps of its well-formed lines, so an empty fault list is the sign of success, not the
 * presence of steps.
 */
#include "scenario_script.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace pt::scenario {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::size_t skip_blanks(std::string_view line, std::size_t i) {
    while (i < line.size() && is_blank(line[i])) ++i;
    return i;
}

// A word in double quotes starting at line[i]; leaves i after the closing quote.
std::string read_quoted(std::string_view line, std::size_t& i, std::string& word) {
    for (++i; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            ++i;
            // "a"b would read as one word or two depending on who reads it; ask for clarity.
            if (i < line.size() && !is_blank(line[i])) return "a closing quote must end the word";
            return {};
        }
        // Handled before the append, so an escaped quote never reaches the closing test: for \"
        // the index moves onto the quote, which is then added like any character.
        if (c == '\\') {
            if (i + 1 == line.size() || (line[i + 1] != '"' && line[i + 1] != '\\'))
                return "unknown escape inside quotes (only \\\" and \\\\ are known)";
            ++i;
        }
        word += line[i];
    }
    return "the quote is not closed";
}

// A word without quotes starting at line[i]; leaves i after it.
std::string read_bare(std::string_view line, std::size_t& i, std::string& word) {
    for (; i < line.size() && !is_blank(line[i]); ++i) {
        if (line[i] == '"') return "a quote inside a word (put the whole word in quotes)";
        word += line[i];
    }
    return {};
}

// Control characters are invisible in an editor and would end up in paths and messages.
bool has_control_character(std::string_view line) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // count as below 0x20.
    for (char c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) return true;
    return false;
}

}  // namespace

std::string split_words(std::string_view line, std::vector<std::string>& words) {
    words.clear();
    if (has_control_character(line)) return "the line holds a control character";
    // '#' is tested only where a word starts, so a#b stays one word while "a #b" yields just a.
    for (std::size_t i = skip_blanks(line, 0); i < line.size() && line[i] != '#';
         i = skip_blanks(line, i)) {
        std::string word;
        const std::string fault =
            line[i] == '"' ? read_quoted(line, i, word) : read_bare(line, i, word);
        if (!fault.empty()) return fault;
        words.push_back(std::move(word));
    }
    return {};
}

std::vector<Fault> read_script(const std::string& file, Script& script) {
    script = Script{file, {}};
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) return {Fault{0, "is a folder, not a script"}};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {Fault{0, "cannot read the file"}};
    std::vector<Fault> faults;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        // Must come before split_words, which refuses '\r' as a control character.
        if (!text.empty() && text.back() == '\r') text.pop_back();  // written on Windows
        Step step{line, {}};
        if (std::string fault = split_words(text, step.words); !fault.empty())
            faults.push_back(Fault{line, fault});
        else if (!step.words.empty())
            script.steps.push_back(std::move(step));
    }
    // The loop ends alike at the end of the file and on a read error; bad() tells them apart.
    if (in.bad()) faults.push_back(Fault{0, "cannot read the file"});
    return faults;
}

std::optional<int> parse_int(std::string_view word) {
    int value = 0;
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    if (word.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::optional<float> parse_float(std::string_view word) {
    float value = 0;
    const char* end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    // from_chars accepts "inf" and "nan", hence the isfinite test; "1e99" already fails as out of
    // range.
    if (word.empty() || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string in_quotes(std::string_view text) {
    // Invalid UTF-8 is shown replaced rather than refused: the message must always come out.
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string shown(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating zero, so result.ptr marks the end.
    return std::string(text, result.ptr);
}

}  // namespace pt::scenario
