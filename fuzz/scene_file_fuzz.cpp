// Scene files as a fuzzer writes them: whatever the bytes, the loader builds the scene or
// refuses it with a load error, and a scene it builds plays a few frames. A crash, a hang,
// undefined behaviour or any other exception escaping is a finding.
//
// Every input gets a fresh engine on the source tree's content (read, never written) and a
// settings store of its own in a temporary folder, so an input does the same whatever ran
// before it. docs/fuzzing.md says how to run it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/field_codec.h"
#include "engine/scene_file.h"
#include "engine/settings_store.h"
#include "level_flow/components.h"
#include "platform/log.h"
#include "platform/object.h"
#include "quest_flow/components.h"

namespace {

namespace fs = std::filesystem;

// A folder of the fuzzer's own for the settings store, removed when the process ends.
class Sandbox {
  public:
    Sandbox() {
        std::string name = (fs::temp_directory_path() / "pawtown-fuzz-XXXXXX").string();
        if (!mkdtemp(name.data())) std::abort();
        dir_ = name;
        store_.open((dir_ / "settings.db").string());
    }
    ~Sandbox() {
        store_.close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    pt::engine::SettingsStore& store() { return store_; }
    // What one input wrote is gone before the next.
    void forget() {
        for (const auto& entry : store_.list()) store_.delete_key(entry.key);
    }

  private:
    fs::path dir_;
    pt::engine::SettingsStore store_;
};

Sandbox* sandbox = nullptr;

constexpr int frames = 3;

// The names a scene file is made of, from the reflection table: what a structured change puts
// where a string was.
const std::vector<std::string>& words() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out = pt::engine::scene_file_keys();
        for (const pt::TypeInfo* type : pt::all_types()) {
            out.push_back(type->name);
            for (const pt::FieldInfo& field : type->fields) {
                out.push_back(field.name);
                field.codec->words(out);
            }
            for (const pt::OpInfo& op : type->ops) out.push_back(op.name);
        }
        return out;
    }();
    return all;
}

// Numbers at the edges: of ints, of floats, of what a count or an index may be.
const double edge_numbers[] = {0,       -1,   1,     2,          -0.5,        1e-45, 3.4e38,
                               -3.4e38, 1e38, 65536, 2147483647, -2147483648, 1e9,   -1e9};

// One change that keeps the text JSON: a value replaced by an edge number, a name of the
// game, its opposite or an empty container; an item or a key taken out or doubled.
void change(nlohmann::json& doc, std::minstd_rand& rnd) {
    std::vector<nlohmann::json*> nodes;
    std::vector<nlohmann::json*> stack{&doc};
    while (!stack.empty()) {
        nlohmann::json* n = stack.back();
        stack.pop_back();
        nodes.push_back(n);
        if (n->is_structured())
            for (auto& child : *n) stack.push_back(&child);
    }
    nlohmann::json& node = *nodes[rnd() % nodes.size()];
    const auto& names = words();
    switch (rnd() % 6) {
        case 0:
            node = edge_numbers[rnd() % std::size(edge_numbers)];
            break;
        case 1:
            node = names[rnd() % names.size()];
            break;
        case 2:
            if (node.is_boolean())
                node = !node.get<bool>();
            else if (node.is_number_integer())
                node = -node.get<long long>() - 1;
            else
                node = rnd() % 2 ? nlohmann::json::array() : nlohmann::json::object();
            break;
        case 3:
            if (node.is_array() && !node.empty())
                node.erase(rnd() % node.size());
            else if (node.is_object() && !node.empty())
                node.erase(std::next(node.begin(), rnd() % node.size()));
            else
                node = nullptr;
            break;
        case 4:
            if (node.is_array() && !node.empty())
                node.push_back(node[rnd() % node.size()]);
            else if (node.is_object())
                node[names[rnd() % names.size()]] = edge_numbers[rnd() % std::size(edge_numbers)];
            break;
        default:
            if (node.is_array() && !node.empty())
                node = node[rnd() % node.size()];
            else
                node = rnd() % 2 ? nlohmann::json(true)
                                 : nlohmann::json("template:" + names[rnd() % names.size()]);
            break;
    }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

// Half the time libFuzzer's own changes of the bytes (which mostly test the parser), half the
// time a few changes of the document itself, so that many inputs still load and play.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    std::minstd_rand rnd(seed);
    if (rnd() % 2 == 0) return LLVMFuzzerMutate(data, size, max_size);
    nlohmann::json doc;
    try {
        // The loader's own reading, which also refuses nesting too deep to write out again.
        doc = pt::engine::parse_content(std::string(reinterpret_cast<const char*>(data), size), "");
    } catch (const pt::engine::LoadError&) {
        return LLVMFuzzerMutate(data, size, max_size);
    }
    for (unsigned i = 0, n = 1 + rnd() % 3; i < n; ++i) change(doc, rnd);
    const std::string text = doc.dump();
    if (text.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
    std::memcpy(data, text.data(), text.size());
    return text.size();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    register_level_flow_components();
    register_quest_flow_components();
    static Sandbox s;
    sandbox = &s;
    pt::log::set_echo(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string file = "fuzz.json";
    sandbox->forget();
    pt::log::clear();
    pt::engine::EngineOptions options;
    options.store = &sandbox->store();
    pt::engine::Engine engine(options);
    pt::engine::World& world = engine.world();
    nlohmann::json doc;
    try {
        doc = pt::engine::parse_content(text, file);
    } catch (const pt::engine::LoadError&) {
        return 0;
    }
    // As a single load does it: staged, built, then live.
    pt::engine::SceneRecord& scene = world.new_scene("Fuzz", 0, false);
    try {
        pt::engine::build_objects(world, scene, doc, file, engine.scenes().templates());
    } catch (const pt::engine::LoadError&) {
        world.remove_scene(scene);
        return 0;
    }
    scene.single = true;
    world.make_live(scene);
    for (int i = 0; i < frames; ++i) engine.step();
    return 0;
}
