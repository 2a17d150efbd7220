// pawtown components: the components a scene file can use, with their fields and operations, as
// Markdown, read from the reflection table that scene files, hooks and scenarios use: the game's
// own and the engine's (colliders, renderers, the interface, timelines), each under a heading of
// its own; --game or --engine prints only that part. docs/level-design.md carries the whole
// output between markers; a test fails when the two differ.
#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands.h"
#include "engine/assets.h"
#include "engine/field_codec.h"
#include "options.h"
#include "platform/reflect.h"

namespace {

std::string demangled(const char* mangled) {
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    return name;
}

// The engine's own components live in its namespace; the game's are the others.
bool is_game_component(const pt::TypeInfo& type) {
    return !demangled(type.cpp_type.name()).starts_with("pt::");
}

// "sprites" -> "sprite", "meshes" -> "mesh": the asset kinds as one of them reads.
std::string singular(std::string kind) {
    if (kind.ends_with("shes")) return kind.substr(0, kind.size() - 2);
    if (kind.ends_with("s")) kind.pop_back();
    return kind;
}

std::string argument_name(const pt::ArgInfo& arg) {
    switch (arg.kind) {
        case pt::ArgKind::none:
            return "none";
        case pt::ArgKind::integer:
            return "int";
        case pt::ArgKind::real:
            return "float";
        case pt::ArgKind::boolean:
            return "bool";
        case pt::ArgKind::text:
            return "text";
        case pt::ArgKind::object:
            return "object";
        case pt::ArgKind::asset: {
            const char* key =
                arg.asset_type ? pt::engine::AssetRegistry::kind_name(*arg.asset_type) : nullptr;
            return key ? singular(key) + " asset" : "asset";
        }
    }
    return "?";
}

// Pipes inside a table cell would end the cell.
std::string cell(std::string text) {
    for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2))
        text.replace(at, 1, "\\|");
    return text;
}

void print_type(const pt::TypeInfo& type) {
    std::printf("#### `%s`\n\n", type.name.c_str());
    if (type.fields.empty()) {
        std::printf("No fields.\n\n");
    } else {
        std::printf("| field | type |\n|---|---|\n");
        for (const pt::FieldInfo& f : type.fields)
            std::printf("| `%s` | %s |\n", f.name.c_str(), cell(f.codec->type_name()).c_str());
        std::printf("\n");
    }
    if (type.ops.empty()) {
        std::printf("No operations.\n\n");
        return;
    }
    std::printf("| operation | arguments |\n|---|---|\n");
    for (const pt::OpInfo& op : type.ops) {
        std::string args;
        for (const pt::ArgInfo& a : op.args) args += (args.empty() ? "" : ", ") + argument_name(a);
        std::printf("| `%s` | %s |\n", op.name.c_str(), args.empty() ? "none" : args.c_str());
    }
    std::printf("\n");
}

void print_part(const char* heading, bool game) {
    std::vector<const pt::TypeInfo*> types;
    for (const pt::TypeInfo* t : pt::all_types())
        if (is_game_component(*t) == game) types.push_back(t);
    std::sort(types.begin(), types.end(),
              [](const pt::TypeInfo* a, const pt::TypeInfo* b) { return a->name < b->name; });
    std::printf("### %s\n\n", heading);
    for (const pt::TypeInfo* t : types) print_type(*t);
}

}  // namespace

int components_command(const Args& args) {
    bool game = false, engine = false;
    pt::cli::Options options("pawtown components", "",
                             "Prints the components a scene file can use, the game's and the "
                             "engine's, with their\nfields (name, type) and operations (name, "
                             "arguments) as Markdown, from the reflection\ntable that scene files "
                             "use.");
    options.flag("--game", "only the game's own components", game);
    options.flag("--engine", "only the engine's components", engine);
    std::vector<std::string> operands;
    if (auto status = options.parse(args, operands)) return *status;
    if (!operands.empty())
        return options.usage_error("unexpected argument \"" + operands[0] + "\"");
    const bool both = game == engine;  // neither or both asked for
    if (both || game) print_part("The game's components", true);
    if (both || engine) print_part("The engine's components", false);
    return 0;
}
