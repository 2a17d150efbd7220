// Build lists and scene loading: single or additive, immediate (at the end of the frame) or
// asynchronous (read and parsed on a worker thread, objects created on the main thread).
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/template_store.h"
#include "platform/scene.h"

namespace pt::engine {

class World;
struct SceneRecord;
struct TimeState;

struct BuildEntry {
    std::string name;
    std::string file;  // relative to the content root
};

// A load or unload waiting to take effect, as it was asked.
struct SceneRequest {
    bool unload = false;
    bool async = false;
    int build_index = -1;  // loads
    std::string name;
    LoadMode mode = LoadMode::single;
};

}  // namespace pt::engine

namespace pt::detail {
// Shared between an AsyncOperation handle and the scene manager.
struct AsyncState {
    float progress = 0;
    bool done = false;
};
}  // namespace pt::detail

namespace pt::engine {

class SceneManager {
  public:
    // Reads the frame count from `time`: an asynchronous load counts the frames after the one
    // it was asked in.
    SceneManager(World& world, std::string content_root, const TimeState& time);
    ~SceneManager();

    const std::string& content_root() const { return content_root_; }
    // Reads a flow's build list ("level" reads content/flows/level.json). Logs and returns false
    // when the file is missing or malformed.
    bool use_flow(std::string_view flow);
    void set_build_list(std::vector<BuildEntry> list) { build_list_ = std::move(list); }
    const std::vector<BuildEntry>& build_list() const { return build_list_; }
    int index_of(std::string_view name) const;

    // Immediate loads and unloads take effect at the end of the current frame.
    void load(int build_index, LoadMode mode);
    void load(std::string_view name, LoadMode mode);
    // A handle that is done at once when the index is outside the list (logged unless quiet).
    AsyncOperation load_async(int build_index, LoadMode mode, bool quiet = false);
    void unload(int build_index);
    void unload(std::string_view name);
    AsyncOperation unload_async(std::string_view name);

    // Loads a scene file at once, outside any frame (boot, tests, the scenario runner). Without
    // a name, a file of the build list takes its entry's name and index, any other its stem.
    // On an invalid file logs the error, loads nothing and returns nullptr.
    SceneRecord* load_file_now(const std::string& file, LoadMode mode, std::string name = {},
                               int build_index = -1);

    // Called each frame before finished asynchronous operations resume: advances their progress.
    void poll();
    // End of frame: pending loads and unloads take effect. A single load replaces everything,
    // so of those due together only the last single load and what was asked after it are
    // carried out; the earlier ones are done without being built.
    void end_of_frame();

    SceneRecord* active() const;
    TemplateStore& templates() { return *templates_; }

    // Builds a scene file as its load would, into a scene that never goes live, and throws that
    // away: "" when the file loads, else the load's error (file, object path and field). No
    // creation call is made and nothing loaded changes; templates it reads stay read.
    std::string check_file(const std::string& path);
    // Forgets every load and unload waiting (they report done, and nothing of them is built):
    // the scenes that asked for them are being replaced.
    void drop_pending();

    // The loads and unloads waiting, and those asked after the first `count` of them: what was
    // asked between two frames came from outside the game (a tool that drives it).
    std::size_t pending_count() const { return pending_.size(); }
    std::vector<SceneRequest> pending_since(std::size_t count) const;

  private:
    struct Pending {
        enum class Kind { load, unload } kind = Kind::load;
        int build_index = -1;
        std::string name;
        std::string file;  // as the build list named it when asked: a later flow changes nothing
        LoadMode mode = LoadMode::single;
        std::shared_ptr<detail::AsyncState> state;  // for asynchronous ones
        std::future<nlohmann::json> parsed;         // read and parsed on a worker thread
        bool ready = false;                         // may take effect at the end of this frame
        int polls = 0;                              // frames seen while reading
        std::int64_t asked_in = 0;                  // the frame it was asked in
    };

    // An asynchronous load takes effect at the end of the third frame after the one it was
    // asked in, however fast the worker reads (it is waited for then if need be), so that
    // headless runs are the same every time. Those frames see its progress at 0.3, 0.6 and
    // 0.9, whichever step of its frame asked for it.
    static constexpr int async_frames = 3;

    void take_effect(Pending& p);
    static void complete(Pending& p);
    SceneRecord* build(const nlohmann::json& doc, const std::string& file, const std::string& name,
                       int build_index, LoadMode mode);
    std::string path_of(int build_index) const;
    bool check_index(int build_index) const;

    World& world_;
    const TimeState& time_;
    std::string content_root_;
    std::vector<BuildEntry> build_list_;
    std::vector<Pending> pending_;
    std::unique_ptr<TemplateStore> templates_;
};

}  // namespace pt::engine
