// Writes the scene-file fuzzer's dictionary: every registered component type, field and
// operation name, the words of the fields' values (choices, record fields, a hook's keys) and
// the keys of the file's own structure, each once, in libFuzzer's format. Made from the
// reflection table at build time, so it never falls behind the game.
//
//   pawtown_fuzz_dictionary OUT.dict
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/field_codec.h"
#include "engine/scene_file.h"
#include "level_flow/components.h"
#include "platform/object.h"
#include "quest_flow/components.h"

namespace {

// A dictionary entry: the word in double quotes, quotes, backslashes and other bytes that are
// not plain printable text written as \xNN.
std::string entry(const std::string& word) {
    std::string out = "\"";
    for (unsigned char c : word) {
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pawtown_fuzz_dictionary OUT.dict\n");
        return 2;
    }
    register_level_flow_components();
    register_quest_flow_components();
    std::set<std::string> words;
    for (const std::string& key : pt::engine::scene_file_keys()) words.insert(key);
    words.insert("template:");
    for (const pt::TypeInfo* type : pt::all_types()) {
        words.insert(type->name);
        for (const pt::FieldInfo& field : type->fields) {
            words.insert(field.name);
            std::vector<std::string> values;
            field.codec->words(values);
            words.insert(values.begin(), values.end());
        }
        for (const pt::OpInfo& op : type->ops) words.insert(op.name);
    }
    words.erase("");
    std::ofstream out(argv[1], std::ios::trunc);
    out << "# Made by pawtown_fuzz_dictionary from the reflection table; do not edit.\n";
    for (const std::string& w : words) out << entry(w) << "\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "pawtown_fuzz_dictionary: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
