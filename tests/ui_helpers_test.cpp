// The interface helpers on small scenes: the rectangle and transform tweeners (from, to,
// duration, real time under a pause, loops, the completion sound and hook, starting over when
// shown again), the flip-book, the self-hiding not-enough note and the safe-area fitter.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/screen_state.h"
#include "game/ui/ImageAnimator.h"
#include "game/ui/NotEnough.h"
#include "game/ui/RectTweener.h"
#include "game/ui/SafeAera.h"
#include "game/ui/TransformTweener.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/math.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "test_support.h"

using pt::testing::component_at;

namespace {

// Counts the calls an event hook makes to it.
class HookCounter : public pt::Behaviour {
  public:
    int calls = 0;
    void Count() { ++calls; }
    static void reflect(pt::TypeBuilder<HookCounter>& t) { t.op("Count", &HookCounter::Count); }
};
OWN_COMPONENT(HookCounter)

class UiHelpersTest : public pt::testing::EngineTest {
  protected:
    UiHelpersTest() {
        write_content("assets/ui.json", R"({"sprites": ["F0", "F1", "F2"],
            "clips": [{"name": "Pop", "length": 0.2}]})");
    }
    ~UiHelpersTest() override { pt::time::set_scale(1); }

    // Loads a scene whose root objects are `objects` (JSON) and runs its first frame.
    void Open(const std::string& objects) {
        write_content("scenes/ui.json", R"({"objects": [)" + objects + "]}");
        ASSERT_NE(engine_.scenes().load_file_now("scenes/ui.json", pt::LoadMode::single), nullptr);
        frames(1);
    }
    // Real seconds in frames of 1/60 s, whatever the time scale.
    void Real(double seconds) { engine_.run_seconds(seconds - 1e-9); }
    static pt::GameObject& Obj(const std::string& path) { return pt::testing::object_at(path); }
};

// A panel with a RectTweener of the given fields (JSON members) and a sound of its own.
std::string Panel(const std::string& fields, bool active = true) {
    return std::string(R"({"name": "Panel", "active": )") + (active ? "true" : "false") +
           R"(, "components": [
        {"type": "RectTransform", "fields": {"anchored_position": [7, 7]}},
        {"type": "AudioSource", "fields": {"clip": "Pop", "play_on_awake": false}},
        {"type": "RectTweener", "fields": {)" +
           fields + "}}]}";
}

// Error lines that contain `part`.
int ErrorsWith(const std::string& part) {
    int n = 0;
    for (const auto& line : pt::log::lines())
        if (line.level == pt::log::Level::error && line.text.find(part) != std::string::npos) ++n;
    return n;
}

float Angle(const pt::GameObject& o) {
    return pt::euler_angles(o.transform().local_rotation()).z;
}

TEST_F(UiHelpersTest, RectTweenerPlaysInRealTimeAfterItsDelayEvenWhilePaused) {
    struct Case {
        const char* name;
        const char* type;
        // The animated value read back: z of the scale, of the position (the anchored
        // position's third axis is the local z) or of the rotation.
        float (*read)(const pt::GameObject&);
        bool sounds;  // isSound plays the source at completion
    };
    const Case cases[] = {
        {"scale", "Scale", [](const pt::GameObject& o) { return o.transform().local_scale().z; },
         false},
        {"position", "Position",
         [](const pt::GameObject& o) { return o.transform().local_position().z; }, true},
        {"rotation", "Rotation", &Angle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pt::time::set_scale(1);
        Open(Panel(std::string(R"("tweenType": ")") + c.type + R"(", "delay": 2, "duration": 1,
            "isSound": true, "startVector": [0, 0, 10], "endVector": [0, 0, 30])",
                   false));
        pt::time::set_scale(0.01f);  // the panel opens over a paused game
        Obj("Panel").set_active(true);
        pt::GameObject& panel = Obj("Panel");
        auto& sound = component_at<pt::AudioSource>("Panel");

        Real(1.9);
        EXPECT_NE(c.read(panel), 10.0f) << "nothing moves during the delay";
        Real(0.2);
        EXPECT_NEAR(c.read(panel), 10 + 20 * 0.1f, 0.6f) << "started at startVector, linear";
        Real(0.4);
        EXPECT_NEAR(c.read(panel), 10 + 20 * 0.5f, 0.6f) << "full speed under the pause";
        EXPECT_FALSE(sound.is_playing());
        Real(0.5);
        EXPECT_NEAR(c.read(panel), 30.0f, 1e-3f);
        EXPECT_EQ(sound.is_playing(), c.sounds);
    }
}

TEST_F(UiHelpersTest, RectTweenerShownAgainStartsOverAndLoopsNeverSound) {
    Open(Panel(R"("tweenType": "Position", "delay": 1, "duration": 2, "isSound": true,
        "startVector": [0, 0, 0], "endVector": [100, 0, 0])"));
    auto& rect = component_at<pt::RectTransform>("Panel");
    Real(0.5);
    Obj("Panel").set_active(false);
    Obj("Panel").set_active(true);
    Real(0.7);
    EXPECT_EQ(rect.anchored_position.x, 7.0f) << "the first start was dropped for the second";
    Real(1.3);  // one second into the tween
    EXPECT_NEAR(rect.anchored_position.x, 50.0f, 1.0f);

    // Shown again mid-tween: back to the start at once when the new delay is over.
    Obj("Panel").set_active(false);
    Obj("Panel").set_active(true);
    Real(1.05);
    EXPECT_LT(rect.anchored_position.x, 5.0f);
    Real(2.0);
    EXPECT_NEAR(rect.anchored_position.x, 100.0f, 1e-3f);
    EXPECT_TRUE(component_at<pt::AudioSource>("Panel").is_playing());

    // Looping back and forth: it returns towards the start and never completes.
    Open(Panel(R"("tweenType": "Position", "duration": 1, "isSound": true, "isLoop": true,
        "loopType": "yoyo", "startVector": [0, 0, 0], "endVector": [100, 0, 0])"));
    auto& looping = component_at<pt::RectTransform>("Panel");
    Real(1.5);
    EXPECT_NEAR(looping.anchored_position.x, 50.0f, 2.0f);
    Real(5.0);
    EXPECT_FALSE(component_at<pt::AudioSource>("Panel").is_playing());
    EXPECT_EQ(pt::tween::active_count(), 1);
}

TEST_F(UiHelpersTest, RectTweenerWithoutARectangleIsAFaultNamingTheObject) {
    expect_error(
        "object \"Loose\", component RectTweener, during activation: needs a "
        "RectTransform on its own object");
    Open(R"({"name": "Loose", "components": [{"type": "RectTweener"}]})");
    EXPECT_EQ(ErrorsWith("needs a RectTransform"), 1);
    EXPECT_EQ(pt::tween::active_count(), 0);
}

// A prop with a TransformTweener and a counter its OnCompleted hook calls.
std::string Prop(const std::string& fields, bool enabled = true) {
    return std::string(R"({"name": "Counter", "components": [{"type": "HookCounter"}]},
        {"name": "Prop", "position": [5, 5, 5], "components": [{"type": "TransformTweener",)") +
           (enabled ? "" : R"("enabled": false,)") + R"("fields": {)" + fields + R"(,
          "OnCompleted": [{"target": "Counter", "component": "HookCounter", "operation": "Count"}]
        }}]})";
}

TEST_F(UiHelpersTest, TransformTweenerPlaysEachKindAndCallsItsHookOnce) {
    struct Case {
        const char* name;
        const char* type;
        const char* ease;
        float (*read)(const pt::GameObject&);
        float half;  // the value half-way: 10 + 20 x the eased fraction of 0.5
    };
    const Case cases[] = {
        // Scale ignores `ease`: the tween package's default ease, out_quad (0.75 at half).
        {"scale", "Scale", "linear",
         [](const pt::GameObject& o) { return o.transform().local_scale().z; }, 25.0f},
        {"position", "Position", "linear",
         [](const pt::GameObject& o) { return o.transform().local_position().z; }, 20.0f},
        {"rotation", "Rotation", "in_quad", &Angle, 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pt::time::set_scale(0.001f);
        Open(Prop(std::string(R"("tweenType": ")") + c.type + R"(", "ease": ")" + c.ease +
                  R"(", "delay": 0.5, "duration": 2, "startVector": [0, 0, 10],
                  "endVector": [0, 0, 30])"));
        pt::GameObject& prop = Obj("Prop");
        EXPECT_NEAR(c.read(prop), 10.0f, 1e-3f) << "at startVector from the start";
        Real(1.5);
        EXPECT_NEAR(c.read(prop), c.half, 0.5f);
        Real(1.1);
        EXPECT_NEAR(c.read(prop), 30.0f, 1e-3f);
        EXPECT_EQ(component_at<HookCounter>("Counter").calls, 1);
        Real(3);
        EXPECT_EQ(component_at<HookCounter>("Counter").calls, 1);
    }
}

TEST_F(UiHelpersTest, TransformTweenerOfNoDurationJumpsAfterItsDelayAndLoopsNeverComplete) {
    Open(Prop(R"("tweenType": "Position", "delay": 1, "endVector": [0, 4, 0])", false));
    auto& tweener = component_at<TransformTweener>("Prop");
    EXPECT_EQ(Obj("Prop").transform().local_position().y, 5.0f) << "disabled: nothing yet";
    tweener.set_enabled(true);  // how the level selection highlights an entry
    frames(1);
    EXPECT_EQ(Obj("Prop").transform().local_position().y, 0.0f) << "startVector at once";
    Real(0.95);
    EXPECT_EQ(component_at<HookCounter>("Counter").calls, 0);
    Real(0.1);
    EXPECT_EQ(Obj("Prop").transform().local_position().y, 4.0f);
    EXPECT_EQ(component_at<HookCounter>("Counter").calls, 1);

    Open(Prop(R"("tweenType": "Scale", "isLoop": true, "duration": 1,
        "startVector": [1, 1, 1], "endVector": [2, 2, 2])"));
    Real(0.9);
    EXPECT_GT(Obj("Prop").transform().local_scale().x, 1.9f);
    Real(0.15);
    EXPECT_LT(Obj("Prop").transform().local_scale().x, 1.3f) << "restarts from the start";
    Real(5);
    EXPECT_EQ(component_at<HookCounter>("Counter").calls, 0);

    // Shown again: the running loop is killed, not stacked.
    Obj("Prop").set_active(false);
    Obj("Prop").set_active(true);
    EXPECT_EQ(pt::tween::active_count(), 1);
}

TEST_F(UiHelpersTest, FlipBookShowsEachFrameForItsDelayInGameTime) {
    Open(R"({"name": "Bird", "components": [{"type": "Image"},
        {"type": "ImageAnimator", "fields": {"delay": 0.5, "images": ["F0", "F1", "F2"]}}]})");
    auto& image = component_at<pt::Image>("Bird");
    auto shown = [&] { return image.sprite ? image.sprite->name() : std::string("none"); };
    std::string seen;
    for (int step = 0; step < 5; ++step) {
        seen += shown() + " ";
        Real(0.5);
    }
    EXPECT_EQ(seen, "none F0 F1 F2 F0 ");

    // A pause (time scale 0.01) slows it a hundredfold.
    pt::time::set_scale(0.01f);
    Real(10);
    EXPECT_EQ(shown(), "F1");
}

TEST_F(UiHelpersTest, FlipBookWithoutFramesStopsWithOneError) {
    Open(R"({"name": "Bird", "components": [{"type": "Image"},
        {"type": "ImageAnimator", "fields": {"delay": 0.1}}]})");
    expect_error("component ImageAnimator, field images[0], during Repeater");
    Real(2);
    EXPECT_EQ(ErrorsWith("images"), 1);
}

TEST_F(UiHelpersTest, NotEnoughNoteHidesFourSecondsAfterEachShowing) {
    Open(R"({"name": "Note", "components": [{"type": "NotEnough"}]})");
    pt::GameObject& note = Obj("Note");
    Real(3.9);
    EXPECT_TRUE(note.active_self());
    Real(0.2);
    EXPECT_FALSE(note.active_self());

    // Hidden early and shown again: a fresh four seconds.
    note.set_active(true);
    Real(3);
    note.set_active(false);
    note.set_active(true);
    Real(3);
    EXPECT_TRUE(note.active_self());
    Real(1.1);
    EXPECT_FALSE(note.active_self());

    // Game time: a paused game keeps the note up.
    pt::time::set_scale(0.01f);
    note.set_active(true);
    Real(10);
    EXPECT_TRUE(note.active_self());
}

TEST_F(UiHelpersTest, SafeAreaAnchorsFollowTheScreensCutOutsEveryFrame) {
    Open(R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Safe", "components": [{"type": "RectTransform", "fields": {
          "anchor_min": [0.3, 0.3], "anchor_max": [0.4, 0.4], "size_delta": [0, 0]}},
          {"type": "SafeAera"}]}]})");
    auto& rect = component_at<pt::RectTransform>("Canvas/Safe");
    auto anchors = [&] {
        return std::to_string(rect.anchor_min.x) + " " + std::to_string(rect.anchor_min.y) + " " +
               std::to_string(rect.anchor_max.x) + " " + std::to_string(rect.anchor_max.y);
    };
    EXPECT_EQ(anchors(), "0.000000 0.000000 1.000000 1.000000") << "no cut-outs: the whole screen";

    struct Case {
        const char* name;
        int displayW, displayH;
        pt::screen::PixelRect safe;
        const char* anchors;
    };
    const Case cases[] = {
        {"a notch on the left of a landscape phone",
         2000,
         1000,
         {80, 0, 1840, 1000},
         "0.040000 0.000000 0.960000 1.000000"},
        {"turned upright, notch at the top, bar at the bottom",
         1000,
         2000,
         {0, 60, 1000, 1840},
         "0.000000 0.030000 1.000000 0.950000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pt::engine::set_display(c.displayW, c.displayH);
        pt::engine::set_safe_area(c.safe);
        frames(1);
        EXPECT_EQ(anchors(), c.anchors);
        // A lower rendering resolution keeps the same fractions.
        pt::screen::set_resolution(c.displayW / 2, c.displayH / 2, false);
        frames(1);
        EXPECT_EQ(anchors(), c.anchors);
    }
}

TEST_F(UiHelpersTest, SafeAreaWithoutARectangleSaysSoOnce) {
    expect_error("component SafeAera, during frame: needs a RectTransform");
    Open(R"({"name": "Loose", "components": [{"type": "SafeAera"}]})");
    frames(10);
    EXPECT_EQ(ErrorsWith("needs a RectTransform"), 1);
}

}  // namespace
