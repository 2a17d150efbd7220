/*
 * Keeps a queue of scene loads and unloads and carries them out together at the end of a frame, so
 * game code that asks for one goes on running in the scene it knows. Immediate requests enter
 * pending_ ready; an asynchronous load starts reading its file in the background and becomes ready
 * only through poll(). end_of_frame() takes the ready requests out in the order asked and drops
 * those a later single load makes pointless. Loading from the queue and load_file_now() both end
 * in build(), which stages a scene before making it live. The build list turns names and indices
 * into files.
 */
#include "engine/scene_manager.h"

#include <filesystem>
#include <fstream>

#include "engine/background.h"
#include "engine/field_codec.h"
#include "engine/scene_file.h"
#include "engine/time_state.h"
#include "engine/world.h"
#include "platform/log.h"
#include "platform/render.h"

namespace pt::engine {

// The template store takes the member content_root_, since the parameter has been moved from; the
// member must therefore be declared before templates_ in the class.
SceneManager::SceneManager(World& world, std::string content_root, const TimeState& time)
    : world_(world),
      time_(time),
      content_root_(std::move(content_root)),
      templates_(std::make_unique<TemplateStore>(world, content_root_)) {}

// Waits for reads still running in the background, so none outlives the manager; their results are
// dropped.
SceneManager::~SceneManager() {
    for (auto& p : pending_)
        if (p.parsed.valid()) p.parsed.wait();
}

// Refusing separators and dots keeps the name a plain file name inside flows/. The new list is
// filled aside and moved in only when every entry is valid, so a false return leaves the previous
// list in use.
bool SceneManager::use_flow(std::string_view flow) {
    if (flow.empty() || flow.find_first_of("/\\.") != std::string_view::npos) {
        log::error("Unknown flow \"" + std::string(flow) + "\"");
        return false;
    }
    std::string path = content_root_ + "/flows/" + std::string(flow) + ".json";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        log::error(path + ": build list not found");
        return false;
    }
    try {
        // The same rules as every content file: no key twice, no number beyond range.
        const nlohmann::json doc = read_scene_file(path);
        std::vector<BuildEntry> list;
        auto scenes = doc.is_object() ? doc.find("scenes") : doc.end();
        if (!doc.is_object() || scenes == doc.end() || !scenes->is_array())
            throw LoadError(path + ": expected {\"scenes\": [{\"name\": ..., \"file\": ...}]}");
        for (std::size_t i = 0; i < scenes->size(); ++i) {
            const nlohmann::json& entry = (*scenes)[i];
            const std::string where = path + ": scenes[" + std::to_string(i) + "]";
            BuildEntry e;
            // The first letter of the key picks the member filled: 'n' means name, anything else
            // file. A third key here would need a different choice.
            for (const char* key : {"name", "file"}) {
                auto it = entry.is_object() ? entry.find(key) : entry.end();
                if (!entry.is_object() || it == entry.end() || !it->is_string())
                    throw LoadError(where + ": needs \"" + key + "\", a string");
                (key[0] == 'n' ? e.name : e.file) = it->get<std::string>();
            }
            list.push_back(std::move(e));
        }
        build_list_ = std::move(list);
        return true;
    } catch (const LoadError& e) {
        log::error(e.what());
        return false;
    }
}

// The first entry wins when two share a name; -1 when none has it.
int SceneManager::index_of(std::string_view name) const {
    for (std::size_t i = 0; i < build_list_.size(); ++i)
        if (build_list_[i].name == name) return static_cast<int>(i);
    return -1;
}

bool SceneManager::check_index(int build_index) const {
    if (build_index >= 0 && build_index < static_cast<int>(build_list_.size())) return true;
    log::error("Scene " + std::to_string(build_index) + " is not in the build list (" +
               std::to_string(build_list_.size()) + " scenes)");
    return false;
}

// Does no range check, so the index must have been checked before.
std::string SceneManager::path_of(int build_index) const {
    return content_root_ + "/" + build_list_[static_cast<std::size_t>(build_index)].file;
}

// Name and file are copied into the request, so a later use_flow() does not change what is already
// queued. The file itself is read only in take_effect().
void SceneManager::load(int build_index, LoadMode mode) {
    if (!check_index(build_index)) return;
    Pending p;
    p.kind = Pending::Kind::load;
    p.build_index = build_index;
    p.name = build_list_[static_cast<std::size_t>(build_index)].name;
    p.file = build_list_[static_cast<std::size_t>(build_index)].file;
    p.mode = mode;
    p.ready = true;
    pending_.push_back(std::move(p));
}

void SceneManager::load(std::string_view name, LoadMode mode) {
    int i = index_of(name);
    if (i < 0) {
        log::error("Scene \"" + std::string(name) + "\" is not in the build list");
        return;
    }
    load(i, mode);
}

// An unknown index gives back an operation that is already done, so code waiting on it is not
// stuck. `quiet` only suppresses the error: check_index() is called here for its log line.
AsyncOperation SceneManager::load_async(int build_index, LoadMode mode, bool quiet) {
    auto state = std::make_shared<detail::AsyncState>();
    bool known = build_index >= 0 && build_index < static_cast<int>(build_list_.size());
    if (!known && (quiet || !check_index(build_index))) {
        state->done = true;
        state->progress = 1;
        return AsyncOperation(state);
    }
    Pending p;
    p.kind = Pending::Kind::load;
    p.build_index = build_index;
    p.name = build_list_[static_cast<std::size_t>(build_index)].name;
    p.file = build_list_[static_cast<std::size_t>(build_index)].file;
    p.mode = mode;
    p.state = state;
    p.asked_in = time_.frame;
    std::string path = path_of(build_index);
    // The path is captured by value because the read runs on another thread and must not touch the
    // manager. A LoadError thrown there surfaces in take_effect(), where the result is taken.
    p.parsed = in_background([path] { return read_scene_file(path); });
    pending_.push_back(std::move(p));
    return AsyncOperation(state);
}

void SceneManager::unload(int build_index) {
    if (!check_index(build_index)) return;
    unload(build_list_[static_cast<std::size_t>(build_index)].name);
}

// The name is not checked here, since an earlier request in the queue may be what loads that
// scene; a wrong one is reported when it takes effect.
void SceneManager::unload(std::string_view name) {
    Pending p;
    p.kind = Pending::Kind::unload;
    p.name = std::string(name);
    p.ready = true;
    pending_.push_back(std::move(p));
}

AsyncOperation SceneManager::unload_async(std::string_view name) {
    auto state = std::make_shared<detail::AsyncState>();
    Pending p;
    p.kind = Pending::Kind::unload;
    p.name = std::string(name);
    p.ready = true;
    p.state = state;
    pending_.push_back(std::move(p));
    return AsyncOperation(state);
}

void SceneManager::poll() {
    for (auto& p : pending_) {
        // The frame that asked for it, at whatever step, is not one of its frames.
        if (p.ready || !p.parsed.valid() || p.asked_in >= time_.frame) continue;
        // p.state needs no null check: only load_async() starts a background read, and it always
        // sets the state.
        ++p.polls;
        // 0.3, 0.6, 0.9 as the decimals they are, not 0.9 x 2/3 in single precision.
        p.state->progress = static_cast<float>(3 * p.polls / 10.0);
        if (p.polls < async_frames) continue;
        // Blocks if the read is slower than the counted frames, so the number of frames a load
        // takes does not depend on the disk.
        p.parsed.wait();
        p.ready = true;  // objects are created at the end of this frame
    }
}

void SceneManager::end_of_frame() {
    if (pending_.empty()) return;
    // Loads and unloads queued while these take effect wait for the next frame.
    std::vector<Pending> now;
    // Requests not ready yet keep their order and go back to pending_ before anything takes
    // effect, because the calls below may queue more.
    std::vector<Pending> later;
    for (auto& p : pending_) (p.ready ? now : later).push_back(std::move(p));
    pending_ = std::move(later);
    // A scene built only to be replaced at once would make its creation calls (and whatever
    // they ask for) without ever seeing a frame: only the last single load is built.
    std::size_t first = 0;
    // With additive A, single B, unload C, single D, additive E, `first` ends at 3: A, B and C are
    // only marked done, D and E take effect. With no single load it stays 0 and everything takes
    // effect.
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i].kind == Pending::Kind::load && now[i].mode == LoadMode::single) first = i;
    for (std::size_t i = 0; i < first; ++i) complete(now[i]);
    for (std::size_t i = first; i < now.size(); ++i) take_effect(now[i]);
}

// Only asynchronous requests have a state. Done means finished with, not succeeded: failed and
// skipped requests end here too.
void SceneManager::complete(Pending& p) {
    if (p.state) {
        p.state->progress = 1;
        p.state->done = true;
    }
}

void SceneManager::take_effect(Pending& p) {
    if (p.kind == Pending::Kind::unload) {
        bool found = false;
        for (const auto& s : world_.scenes()) {
            // Removes just the first live scene of that name, and leaves the loop at once because
            // the list being walked may have changed.
            if (s->live && s.get() != &world_.persistent() && s->name == p.name) {
                world_.remove_scene(*s);
                found = true;
                break;
            }
        }
        if (!found) log::error("Cannot unload scene \"" + p.name + "\": it is not loaded");
    } else {
        const std::string path = content_root_ + "/" + p.file;
        try {
            // A request without a background read loads its file here, on the calling thread.
            nlohmann::json doc = p.parsed.valid() ? p.parsed.get() : read_scene_file(path);
            // A new screen comes in from black rather than in a hard cut; the load itself
            // takes effect now, as it would without.
            if (build(doc, path, p.name, p.build_index, p.mode) && p.mode == LoadMode::single)
                screen::dip_to_black(0, 0, screen::new_screen_fade);
        } catch (const LoadError& e) {
            log::error(e.what());
        }
    }
    complete(p);
}

// The scene is staged as not live, and the old scenes are replaced only after every object has
// been built. A file that fails therefore costs nothing but the staged scene, and the result is
// null.
SceneRecord* SceneManager::build(const nlohmann::json& doc, const std::string& file,
                                 const std::string& name, int build_index, LoadMode mode) {
    SceneRecord& staged = world_.new_scene(name, build_index, false);
    staged.file = file;
    try {
        build_objects(world_, staged, doc, file, *templates_);
    } catch (const LoadError& e) {
        log::error(e.what());
        world_.remove_scene(staged);
        return nullptr;
    }
    // Replace every loaded scene but the persistent set (and holding areas, never live); what
    // their destruction calls make lands in the scene that replaces them.
    if (mode == LoadMode::single) world_.replace_scenes(staged);
    staged.single = mode == LoadMode::single;
    world_.make_live(staged);
    return &staged;
}

// Bypasses the queue: the scene is live on return, and requests already pending stay pending. A
// given name skips the build list search and keeps the given index.
SceneRecord* SceneManager::load_file_now(const std::string& file, LoadMode mode, std::string name,
                                         int build_index) {
    std::string path =
        std::filesystem::path(file).is_absolute() ? file : content_root_ + "/" + file;
    // A file of the build list loads under its entry's name and index, so that reloading the
    // active scene by name works as it does in the game.
    std::error_code ec;
    for (std::size_t i = 0; name.empty() && i < build_list_.size(); ++i) {
        // Compares the files themselves, so a differently spelled path still matches; with `ec`,
        // an entry whose file is missing counts as no match instead of throwing.
        if (std::filesystem::equivalent(path, content_root_ + "/" + build_list_[i].file, ec)) {
            name = build_list_[i].name;
            build_index = static_cast<int>(i);
        }
    }
    // Outside the build list the file name serves: "levels/intro.json" becomes "intro".
    if (name.empty()) name = std::filesystem::path(file).stem().string();
    try {
        return build(read_scene_file(path), path, name, build_index, mode);
    } catch (const LoadError& e) {
        log::error(e.what());
        return nullptr;
    }
}

// `count` is the queue's length noted earlier, so this lists what was added since. It holds only
// while end_of_frame() or drop_pending() has not shortened the queue in between.
std::vector<SceneRequest> SceneManager::pending_since(std::size_t count) const {
    std::vector<SceneRequest> out;
    for (std::size_t i = count; i < pending_.size(); ++i) {
        const Pending& p = pending_[i];
        SceneRequest r;
        r.unload = p.kind == Pending::Kind::unload;
        r.async = p.state != nullptr;
        r.build_index = p.build_index;
        r.name = p.name;
        r.mode = p.mode;
        out.push_back(std::move(r));
    }
    return out;
}

// Builds the file into a scene that never goes live and removes it whether or not that worked.
// Returns the load error, or "" when the file builds.
std::string SceneManager::check_file(const std::string& path) {
    SceneRecord& staged = world_.new_scene("(checked)", -1, false);
    std::string error;
    try {
        build_objects(world_, staged, read_scene_file(path), path, *templates_);
    } catch (const LoadError& e) {
        error = e.what();
    }
    world_.remove_scene(staged);
    return error;
}

// Finishes the requests without carrying them out, so code holding an operation sees it done
// although no scene changed.
void SceneManager::drop_pending() {
    for (Pending& p : pending_) {
        if (p.parsed.valid()) p.parsed.wait();
        complete(p);
    }
    pending_.clear();
}

SceneRecord* SceneManager::active() const {
    return world_.active_scene();
}

}  // namespace pt::engine
