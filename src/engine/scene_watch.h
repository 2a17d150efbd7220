// Live reload, for people who make levels (`pawtown play --watch`): when the file of a loaded
// scene, or of a template the game has read, changes on the disk, the scene the player is in is
// loaded again as if it were entered anew (the scenes it adds come with it), the settings store
// untouched and the dog put back where it stood.
//
// Every loaded scene's file is built first, without going live, with the templates read again:
// a file that does not load leaves the running game exactly as it was, and its error (file,
// object path and field) is kept for the screen, and said once in the log, until the files load
// again. Objects kept across scene changes (the wallet, the sound managers) come from scenes
// that are no longer loaded and are not read again.
//
// The dog: the first active object tagged "Player" when the files changed. It is put back at
// its place after the reloaded scene's first frame, and once more if the scene itself then
// moves it more than a metre in one frame (a level sends the dog to its start when its tasks
// begin) before it has walked a metre of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/object_address.h"
#include "platform/math.h"

namespace pt::engine {

class Engine;

class SceneWatcher {
  public:
    // Files are looked at once per `interval` seconds of the engine's real time.
    explicit SceneWatcher(Engine& engine, double interval = 0.5)
        : engine_(engine), interval_(interval) {}

    // Call between two frames (before each frame's step).
    void check();

    // Why the files last changed could not be loaded; empty once they load again.
    const std::string& error() const { return error_; }
    // How many times the scene was loaded again.
    int reloads() const { return reloads_; }

  private:
    struct Seen {
        std::filesystem::file_time_type time{};
        std::uintmax_t size = 0;
        std::uint64_t hash = 0;
        bool readable = false;
    };
    // Where the dog stood, to be given back after a reload.
    struct Place {
        ObjectAddress dog;
        Vec3 position{0, 0, 0};
        Quat rotation{1, 0, 0, 0};
    };
    enum class Keeping { nothing, after_first_frame, against_a_jump };

    std::vector<std::string> watched() const;
    // Whether a file's bytes differ from what was seen of it (noting what is seen now).
    bool changed(const std::string& path);
    // Builds every loaded scene's file with the templates read again; "" or the first error.
    std::string check_files();
    void reload();
    void keep_the_dog();

    Engine& engine_;
    double interval_;
    double next_look_ = 0;
    std::map<std::string, Seen> seen_;
    std::string error_;
    int reloads_ = 0;
    std::optional<Place> place_;
    Keeping keeping_ = Keeping::nothing;
    Vec3 last_seen_{0, 0, 0};
    float walked_ = 0;
};

}  // namespace pt::engine
