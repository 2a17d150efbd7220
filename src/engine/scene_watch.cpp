#include "engine/scene_watch.h"

#include <fstream>

#include "engine/content_hash.h"
#include "engine/engine.h"
#include "engine/fnv_hash.h"
#include "platform/log.h"
#include "platform/object.h"

namespace pt::engine {
namespace {

namespace fs = std::filesystem;

// How far the scene may move the dog in one frame before that counts as putting it somewhere
// (a start point), and how far the dog walks before its place is its own again.
constexpr float kJump = 1.0f;
constexpr float kWalk = 1.0f;

}  // namespace

std::vector<std::string> SceneWatcher::watched() const {
    std::vector<std::string> out;
    World& world = engine_.world();
    for (const auto& scene : world.scenes())
        if (scene->live && !scene->file.empty()) out.push_back(scene->file);
    TemplateStore& templates = engine_.scenes().templates();
    for (const std::string& name : templates.names()) out.push_back(templates.file_of(name));
    return out;
}

bool SceneWatcher::changed(const std::string& path) {
    Seen now;
    std::error_code ec;
    now.time = fs::last_write_time(path, ec);
    if (!ec) now.size = fs::file_size(path, ec);
    now.readable = !ec;
    auto it = seen_.find(path);
    if (it == seen_.end()) {
        // First seen: as it was loaded a moment ago.
        if (now.readable) hash_file(path, now.hash);
        seen_[path] = now;
        return false;
    }
    Seen& before = it->second;
    if (now.readable == before.readable && now.time == before.time && now.size == before.size)
        return false;
    // Written again, or touched: only other bytes are a change.
    if (now.readable && !hash_file(path, now.hash)) now.readable = false;
    const bool differs = now.readable != before.readable || now.hash != before.hash;
    before = now;
    return differs;
}

std::string SceneWatcher::check_files() {
    SceneManager& scenes = engine_.scenes();
    TemplateStore::Loaded before = scenes.templates().forget_all();
    std::vector<std::string> files;
    for (const auto& scene : engine_.world().scenes())
        if (scene->live && !scene->file.empty()) files.push_back(scene->file);
    for (const std::string& file : files) {
        std::string error = scenes.check_file(file);
        if (!error.empty()) {
            // The running scenes keep the templates they were built with.
            scenes.templates().restore(std::move(before));
            return error;
        }
    }
    return {};
}

void SceneWatcher::check() {
    keep_the_dog();
    const double now = engine_.time().real_time;
    if (now < next_look_) return;
    next_look_ = now + interval_;
    bool any = false;
    for (const std::string& path : watched()) any = changed(path) || any;
    if (!any) return;
    const std::string error = check_files();
    if (!error.empty()) {
        if (error != error_) log::error("Not reloaded, the game goes on as it was: " + error);
        error_ = error;
        return;
    }
    error_.clear();
    reload();
}

void SceneWatcher::reload() {
    SceneRecord* active = engine_.world().active_scene();
    if (!active || active->file.empty()) return;
    const std::string file = active->file, name = active->name;
    const int index = active->build_index;
    place_.reset();
    keeping_ = Keeping::nothing;
    if (GameObject* dog = find_with_tag("Player")) {
        place_ = Place{address_of(engine_.world(), *dog), dog->transform().position(),
                       dog->transform().rotation()};
    }
    // A reload is a new entry into the scene: at full speed, with nothing of the old scene's
    // loads still to come.
    engine_.time().scale = 1;
    engine_.scenes().drop_pending();
    if (!engine_.scenes().load_file_now(file, LoadMode::single, name, index)) {
        error_ = file + ": could not be loaded again";
        return;
    }
    ++reloads_;
    log::info("Reloaded " + name + " from " + file);
    if (place_) keeping_ = Keeping::after_first_frame;
    // What was just read is what is on the disk now.
    for (const std::string& path : watched()) changed(path);
}

void SceneWatcher::keep_the_dog() {
    if (keeping_ == Keeping::nothing || !place_) return;
    GameObject* dog = find_address(engine_.world(), place_->dog);
    if (!dog || !dog->active_in_hierarchy()) dog = find_with_tag("Player");
    if (!dog) {
        if (keeping_ == Keeping::against_a_jump) keeping_ = Keeping::nothing;
        return;
    }
    Transform& t = dog->transform();
    if (keeping_ == Keeping::after_first_frame) {
        t.set_position(place_->position);
        t.set_rotation(place_->rotation);
        keeping_ = Keeping::against_a_jump;
        last_seen_ = place_->position;
        walked_ = 0;
        return;
    }
    const float step = glm::length(t.position() - last_seen_);
    if (step > kJump) {
        t.set_position(place_->position);
        t.set_rotation(place_->rotation);
        keeping_ = Keeping::nothing;
        return;
    }
    walked_ += step;
    last_seen_ = t.position();
    if (walked_ > kWalk) keeping_ = Keeping::nothing;
}

}  // namespace pt::engine
