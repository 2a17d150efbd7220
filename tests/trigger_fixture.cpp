/*
 * Builds a playable level shell around the objects of a test and records what its hooks do. The
 * constructor clears the statics and marks, switches the engine to a private settings store and
 * writes the shared assets, which has to happen before a scene is loaded. A test then calls load,
 * moves objects or lets game time pass, and reads the marks back through labels. Marks and
 * component statics outlive a single test, so construction clears both, and the destructor resets
 * the statics again and detaches the store.
 */
#include "trigger_fixture.h"

#include <stdexcept>

#include "level/LevelManager.h"
#include "platform/transform.h"
#include "world/Cage.h"
#include "world/CookiesCounter.h"
#include "world/RingCounter.h"

namespace pt::testing {

PT_COMPONENT(HookProbe)

void HookProbe::Mark(const std::string& label) {
    // A scene without this control counts as still playing, so the label is stored plain.
    GameObject* playing = find_object("Hud/Playing");
    const bool done = playing && !playing->active_self();
    marks().push_back({done ? label + "+done" : label, time::since_start()});
}

namespace {

// Runs both before and after each test, so handles are dropped whichever test comes next.
void reset_statics() {
    // Statics outlive an engine; a handle from an earlier test must not look live.
    GameplayScript_Handler::gsh.reset();
    LevelManager::instance.reset();
    CookiesCounter::instance.reset();
    RingCounter::instance.reset();
    Cage::instance.reset();
}

}  // namespace

TriggerSceneTest::TriggerSceneTest() {
    reset_statics();
    HookProbe::marks().clear();
    // The store has to be open and in use before load creates the level's components.
    store_.open((store_dir_.path() / "settings.db").string());
    engine::use_store(&store_);
    write_content("assets/world.json", R"({
        "clips": [{"name": "Ding", "length": 0.5}],
        "timelines": [{"name": "Cut", "duration": 3}],
        "controllers": [{"name": "KeyText", "states": ["Idle", "wrongAnimation"]}]})");
    // The effect the world's triggers spawn.
    write_content("templates/Spark.json", R"({"objects": [{"name": "Spark"}]})");
    // The level controller adds the city when it is created.
    write_content("scenes/city.json", R"({"objects": [{"name": "City"}]})");
    engine_.scenes().set_build_list({{"Parrot_City", "scenes/city.json"}});
}

// Runs before the members and the engine in the base class are destroyed, so the engine lets go of
// the store while it still exists. The time scale is global and would carry over into the next
// test.
TriggerSceneTest::~TriggerSceneTest() {
    time::set_scale(1);
    reset_statics();
    engine::use_store(nullptr);
}

// Both strings are pasted into JSON: `objects` follows a comma, so it needs at least one entry,
// and `dog_extra` comes after the collider, so it has to begin with a comma when it is not empty.
void TriggerSceneTest::load(const std::string& objects, int level, const std::string& dog_extra) {
    const std::string text = R"({"objects": [
      {"name": "Controller", "components": [{"type": "GameplayScript_Handler", "enabled": false,
        "fields": {"selectedLevel": )" +
                             std::to_string(level) +
                             R"(, "gpButtons": ["Hud/Playing"]}}]},
      {"name": "Hud", "children": [{"name": "Playing"}]},
      {"name": "Probe", "components": [{"type": "HookProbe"}]},
      {"name": "Dog", "tag": "Player", "position": [100, 0, 0], "components": [
        {"type": "SphereCollider", "fields": {"radius": 0.5}})" +
                             dog_extra + R"(]},
      )" + objects + R"(
    ]})";
    write_content("scenes/fixture.json", text);
    // An exception ends the whole test, whereas a fatal assertion in a helper would only return
    // from the helper. The last log line usually tells why the load failed.
    if (!engine_.scenes().load_file_now("scenes/fixture.json", LoadMode::single))
        throw std::runtime_error("the fixture did not load: " +
                                 (log::lines().empty() ? std::string() : log::lines().back().text));
    // The controller hides the gameplay controls when it is created; play has begun.
    obj("Hud/Playing").set_active(true);
    frames(1);
}

GameObject& TriggerSceneTest::obj(const std::string& path) {
    return pt::testing::object_at(path);
}

void TriggerSceneTest::move(const std::string& path, Vec3 to, int frames_after) {
    obj(path).transform().set_position(to);
    frames(frames_after);
}

void TriggerSceneTest::seconds(double s) {
    // The small tolerance keeps rounding in the summed frame times from costing an extra frame.
    // The loop ends only when game time advances.
    const double until = time::since_start() + s;
    while (time::since_start() < until - 1e-9) frames(1);
}

std::vector<std::string> TriggerSceneTest::labels() {
    std::vector<std::string> out;
    for (const auto& m : HookProbe::marks()) out.push_back(m.label);
    return out;
}

std::size_t TriggerSceneTest::errors_mentioning(const std::string& what) {
    std::size_t n = 0;
    // Counts lines, not occurrences: a line that holds the text twice counts once, and lines below
    // error level are passed over.
    for (const auto& l : log::lines())
        if (l.level == log::Level::error && l.text.find(what) != std::string::npos) ++n;
    return n;
}

}  // namespace pt::testing
