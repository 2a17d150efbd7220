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
#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "engine/field_codec.h"
#include "engine/scene_file.h"
#include "engine/settings_store.h"
#include "platform/log.h"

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
        pt::engine::use_store(&store_);
    }
    ~Sandbox() {
        pt::engine::use_store(nullptr);
        store_.close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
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
    pt::engine::Engine engine;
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
