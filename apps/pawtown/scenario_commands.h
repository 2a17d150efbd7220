// The commands of scenario scripts: what each one takes, how its words are checked before the
// script runs, and what it does in the engine. Actions live in scenario_actions.cpp,
// expectations in scenario_expectations.cpp; docs/scenarios.md is the designer's reference.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/math.h"
#include "platform/reflect.h"
#include "scenario_script.h"

namespace pt {
class AnimalController;
class Component;
class GameObject;
struct FieldInfo;
struct TypeInfo;
namespace engine {
class Engine;
class SettingsStore;
struct UiFrame;
}  // namespace engine
}  // namespace pt

namespace pt::scenario {

// Why a step cannot run, or what an expectation found instead: "expected ..., actual ...".
class StepFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
[[noreturn]] void fail(const std::string& message);

// What the commands of one scenario file work on.
struct Context {
    using Clock = std::chrono::steady_clock;

    engine::Engine& engine;
    engine::SettingsStore& store;
    std::filesystem::path folder;       // the scenario file's folder, for `load`
    bool input_queued = false;          // a press or key waits for the next frame
    std::vector<std::string> opened{};  // addresses the game asked the browser to open
    // The real time a file may take, and when it runs out.
    double time_limit = 0;
    Clock::time_point deadline = Clock::time_point::max();
    // The real length of the coming frames set by `frame-time`; 0: the fixed frame, no wait.
    double frame_seconds = 0;
    // What the last tap landed on when it pressed nothing; empty otherwise.
    std::string tap_note{};
    // An animal steered with `steer`: its joystick is pushed toward `steer_toward` (flat, world)
    // before every frame, turned through the camera as a player's thumb would.
    Ref<AnimalController> steered{};
    Vec3 steer_toward{0, 0, 0};
    // Where `screenshot` writes its pictures; empty: it draws nothing.
    std::string screenshots{};
};

using Words = std::vector<std::string>;  // a command's arguments, its name left out

struct Command {
    const char* name;   // "frames", "expect text"
    const char* usage;  // "frames N", shown when the arguments are wrong
    std::size_t min_args, max_args;
    void (*check)(const Words&);  // before the script runs; throws StepFailure; may be null
    void (*run)(Context&, const Words&);
};

std::span<const Command> action_commands();
std::span<const Command> expectation_commands();
// The groups the tables above are made of, each in its own file.
std::span<const Command> time_commands();       // scenario_time.cpp
std::span<const Command> device_commands();     // scenario_device.cpp
std::span<const Command> media_expectations();  // scenario_media.cpp
std::span<const Command> ad_expectations();     // scenario_ads.cpp
std::span<const Command> screen_actions();      // scenario_screens.cpp
std::span<const Command> screen_expectations();  // scenario_screens.cpp

// Lays the interface out as the window draws it now: in the frame of the game's resolution
// (never above the display's), inside the display's safe area. Returns the frame's size.
Vec2 lay_out_screen(const Context& context, engine::UiFrame& ui);

// Runs frames one by one as the script's time commands do: of the length `frame-time` set
// (waiting out each one in real time) or of the engine's fixed length. Stops early once the
// game asks to quit; fails the step once the file's time limit has passed. `done`, when given,
// is asked after every frame whether to stop. Returns the number of frames run.
std::int64_t run_frames(Context& context, std::int64_t frames,
                        const std::function<bool()>& done = {});
// Fails the step when the file has run past its time limit.
void check_time_limit(const Context& context);
// The real length of one frame of the coming ones, in seconds.
double frame_length(const Context& context);

// Checks a step's command, number of arguments and the numbers among them.
void check_step(const Step& step);
// Runs a checked step; throws StepFailure.
void run_step(Context& context, const Step& step);

// Lookups shared by actions and expectations; each fails the step with a clear message.
GameObject& object_at(const std::string& path);
// The same, or an object of a template (`template:NAME` for its root, `template:NAME/PATH`
// inside it): what `set` and the field expectations may read and write before a copy is made.
GameObject& object_or_template_at(Context& context, const std::string& path);
// How many objects of the loaded scenes are at that path (copies may share a name).
std::size_t objects_at(const std::string& path);
// A registered component type; an unknown name fails with the nearest known names.
const TypeInfo& type_named(const std::string& name);
Component& component_of(GameObject& object, const TypeInfo& type);
const FieldInfo& field_of(const TypeInfo& type, const std::string& name);
int int_arg(const std::string& word, const char* what);
float float_arg(const std::string& word, const char* what);
int count_arg(const std::string& word, const char* what);           // 0 or more
float non_negative_arg(const std::string& word, const char* what);  // finite, 0 or more
// The first component of that type on the object at a path, as the C++ type it is.
template <class T>
T& component_at(const std::string& path) {
    return static_cast<T&>(component_of(object_at(path), type_of<T>()));
}

// A field value as written after `set` and `expect field`: for a text field the word itself;
// otherwise the word read as JSON (5, 1.5, true, [1,2,3], null) when it reads, else the word as
// a JSON string (enumeration names, object paths and asset names need no quotes).
nlohmann::json field_value(const FieldInfo& field, const std::string& word);

}  // namespace pt::scenario
