// Small scenes for the trigger relays, counters and world triggers: a level controller that
// only registers itself (it is disabled, so its first frame never runs and the level stays
// the one the scene names), a "Playing" control that the controller hides the moment the
// level is completed, an effect template "Spark", the dog ("Player", a solid sphere far from
// everything), a probe that hooks can call, and the objects of the test.
//
// Objects are moved by setting their positions; triggers report in the next fixed step.
#pragma once

#include <string>
#include <vector>

#include "engine/settings_store.h"
#include "level/GameplayScript_Handler.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/time.h"
#include "test_support.h"

namespace pt::testing {

// Hooks call HookProbe.Mark with a label; the probe records "label" while the level plays
// and "label+done" once it has been completed, with the game time of the call.
class HookProbe : public Behaviour {
  public:
    struct Mark_ {
        std::string label;
        double time;
    };
    static std::vector<Mark_>& marks() {
        static std::vector<Mark_> m;
        return m;
    }
    void Mark(const std::string& label);
    static void reflect(TypeBuilder<HookProbe>& t) { t.op("Mark", &HookProbe::Mark); }
};

// A hook call of the probe, as a scene file writes it.
inline std::string probe_call(const std::string& label) {
    return R"({"target": "Probe", "component": "HookProbe", "operation": "Mark", "arg": ")" +
           label + R"("})";
}

class TriggerSceneTest : public EngineTest {
  protected:
    TriggerSceneTest();
    ~TriggerSceneTest() override;

    // Loads a scene of the shell around `objects` (JSON object entries, comma separated),
    // with the level controller on level `level`, and runs the first frame.
    void load(const std::string& objects, int level = 0, const std::string& dog_extra = "");

    static GameObject& obj(const std::string& path);
    template <class T>
    static T& comp(const std::string& path) {
        return pt::testing::component_at<T>(path);
    }
    static bool active(const std::string& path) { return obj(path).active_in_hierarchy(); }
    // Puts an object somewhere and runs the frames that carry the next fixed step.
    void move(const std::string& path, Vec3 to, int frames_after = 2);
    // Runs frames until at least this much more game time has passed.
    void seconds(double s);
    // The level controller was asked to complete the level (at least once).
    static bool completed() { return !obj("Hud/Playing").active_self(); }
    // Completion requests after the first, which the controller turns away.
    static std::size_t repeated_completions() {
        return log::count("Level result already shown; ignoring another result");
    }
    static std::vector<std::string> labels();
    // Error lines that mention the text.
    static std::size_t errors_mentioning(const std::string& what);

    // A store of the test's own, so nothing can reach the player's settings.
    TempDir store_dir_;
    engine::SettingsStore store_;
};

}  // namespace pt::testing
