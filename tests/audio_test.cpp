// Sound sources on the headless sound backend: what plays, when it stops, and what reaches the
// backend, whatever the game's time scale.
#include "platform/audio.h"

#include <gmock/gmock.h>

#include <limits>

#include "engine/audio_backend.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "test_support.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gives the tests two clips of known length, 1 s for "bark" and 2 s for "song", from which the run
// times below are worked out. What reaches the backend is read back as lines of text from audio_.
class AudioTest : public pt::testing::EngineTest {
  protected:
    AudioTest() {
        write_content("assets/sounds.json", R"({"clips": [
            {"name": "bark", "length": 1.0}, {"name": "song", "length": 2.0}]})");
    }
    // A non-void function cannot use ASSERT_NE, so an unknown name is recorded as a failure and
    // null is still returned.
    static const pt::AudioClip* clip(const char* name) {
        const auto* c = pt::find_asset<pt::AudioClip>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // A source that does not start by itself.
    pt::AudioSource& source(const char* name, const char* clip_name, bool loop = false) {
        // The object is made inactive because a source plays on its first activation by default.
        // Activating it before play_on_awake is cleared would put a stray play event into the
        // tests.
        auto* s = object(name, nullptr, false).add_component<pt::AudioSource>();
        s->play_on_awake = false;
        s->clip = clip(clip_name);
        s->loop = loop;
        s->game_object().set_active(true);
        return *s;
    }

    // Refers into the base fixture's engine_, which is built before this member and outlives it.
    pt::engine::HeadlessAudio& audio_ = engine_.audio().headless();
};

// The second play comes 0.5 s in, and 1.8 s more makes 2.3 s since the first. A play that did not
// rewind the 2 s clip would have ended by then. The restart sends a second play event with no stop
// between.
TEST_F(AudioTest, EveryPlayRestartsTheClipFromTheBeginning) {
    pt::AudioSource& s = source("Dog", "song");
    s.play();
    engine_.run_seconds(0.5);
    EXPECT_NEAR(s.position(), 0.5f, 0.02f);
    s.play();
    // No frame has run since play(), so the position is exactly zero.
    EXPECT_EQ(s.position(), 0.0f);
    engine_.run_seconds(1.8);
    EXPECT_TRUE(s.is_playing()) << "the second play runs its full length from its own start";
    EXPECT_THAT(audio_.take_events(), ElementsAre("play song on Dog", "play song on Dog"));
}

// At scale 0 the game's own time stands still, yet the 1 s clip must still be playing at 0.95 s
// and be over at 1.05 s.
TEST_F(AudioTest, ClipThatDoesNotLoopStopsAtItsEndInRealTimeWhateverTheTimeScale) {
    for (float scale : {1.0f, 0.01f, 0.0f}) {
        SCOPED_TRACE(scale);
        pt::time::set_scale(scale);
        pt::AudioSource& s = source("Dog", "bark");
        s.play();
        engine_.run_seconds(0.95);
        EXPECT_TRUE(s.is_playing());
        EXPECT_TRUE(audio_.playing(s.id()));
        engine_.run_seconds(0.1);
        EXPECT_FALSE(s.is_playing());
        EXPECT_FALSE(audio_.playing(s.id()));
        // Taking the events also empties the list, so each pass sees just its own two.
        EXPECT_THAT(audio_.take_events(), ElementsAre("play bark on Dog", "stop bark on Dog"));
        // The old source goes, and a frame runs, before the next pass makes another "Dog".
        pt::destroy(s.game_object());
        frames(1);
    }
}

// 2.5 s of a 1 s clip is two full rounds and 0.5 s of the third. Wrapping is not reported to the
// backend: one play and one stop are all it gets.
TEST_F(AudioTest, LoopingClipWrapsAroundAndPlaysOnUntilStopped) {
    pt::AudioSource& s = source("Radio", "bark", /*loop=*/true);
    s.play();
    engine_.run_seconds(2.5);
    EXPECT_TRUE(s.is_playing());
    EXPECT_NEAR(s.position(), 0.5f, 0.02f);
    s.stop();
    EXPECT_THAT(audio_.take_events(), ElementsAre("play bark on Radio", "stop bark on Radio"));
}

TEST_F(AudioTest, PlayOnAwakeStartsOnTheFirstActivationOnlyAndDeactivationStops) {
    // Starts inactive so that the clip is set before the first activation, the one that plays.
    // play_on_awake is left at its default.
    pt::GameObject& radio = object("Radio", nullptr, false);
    auto* s = radio.add_component<pt::AudioSource>();
    s->clip = clip("song");
    EXPECT_THAT(audio_.events(), IsEmpty()) << "nothing plays on an inactive object";
    radio.set_active(true);
    EXPECT_TRUE(s->is_playing());
    radio.set_active(false);
    EXPECT_FALSE(s->is_playing());
    // The second activation stays silent, which is why the list below holds a single play.
    radio.set_active(true);
    EXPECT_FALSE(s->is_playing());
    EXPECT_THAT(audio_.take_events(), ElementsAre("play song on Radio", "stop song on Radio"));
}

TEST_F(AudioTest, VolumeAndPitchChangesReachTheBackendOnceEach) {
    pt::AudioSource& s = source("Dog", "song");
    s.play();
    s.volume = 0.5f;
    // Two frames, not one: a source that sent its volume every frame would record the event twice.
    frames(2);
    s.volume = 3.0f;  // clamped
    s.pitch = 1.5f;
    frames(2);
    EXPECT_THAT(audio_.take_events(), ElementsAre("play song on Dog", "volume 0.5 on Dog",
                                                  "volume 1 on Dog", "pitch 1.5 on Dog"));
    // Twice the speed: the two-second clip is over after a little more than one real second.
    s.pitch = 2.0f;
    // Playing again rewinds the clip, so the frames run above do not count towards the 1.05 s.
    s.play();
    engine_.run_seconds(1.05);
    EXPECT_FALSE(s.is_playing());
}

TEST_F(AudioTest, ListenerVolumeIsClampedAndReachesTheBackend) {
    struct Case {
        float set;
        float want;
    };
    const Case cases[] = {{0.25f, 0.25f},
                          {-1.0f, 0.0f},
                          {2.0f, 1.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.5f},  // keeps 0.5
                          {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // Each row starts from 0.5. That clears the previous row's result and gives the NaN row a
        // known value to keep.
        pt::audio::set_listener_volume(0.5f);
        pt::audio::set_listener_volume(c.set);
        EXPECT_FLOAT_EQ(pt::audio::listener_volume(), c.want);
    }
    audio_.clear_events();
    // The last row left the volume at 1, and 7 is clamped to 1 again, yet the event is still
    // expected. No frame runs in between, so the call itself has to reach the backend.
    pt::audio::set_listener_volume(7.0f);
    EXPECT_THAT(audio_.take_events(), ElementsAre("listener volume 1"));
}

TEST_F(AudioTest, PlayWithoutAClipOrOnAnInactiveSourceSaysSoAndPlaysNothing) {
    expect_error("AudioSource on \"Empty\": play without a clip");
    expect_error("AudioSource on \"Off\": cannot play bark while inactive or disabled");
    // The helper needs a clip that exists, so the source is built with "bark" and loses it
    // afterwards.
    pt::AudioSource& empty = source("Empty", "bark");
    empty.clip = nullptr;
    empty.play();
    pt::AudioSource& off = source("Off", "bark");
    // Switched off only after the helper has activated it, so play() meets a fully set up source
    // that is merely inactive.
    off.game_object().set_active(false);
    off.play();
    EXPECT_FALSE(empty.is_playing());
    EXPECT_FALSE(off.is_playing());
    EXPECT_THAT(audio_.events(), IsEmpty());
    EXPECT_EQ(pt::log::count("AudioSource on \"Empty\": play without a clip"), 1u);
    EXPECT_EQ(pt::log::count("AudioSource on \"Off\": cannot play bark while inactive or disabled"),
              1u);
}

TEST_F(AudioTest, SceneFileSetsTheSourceAndHooksCallPlayAndStop) {
    write_content("scenes/radio.json", R"({"objects": [
        {"name": "Radio", "components": [{"type": "AudioSource", "fields": {
            "clip": "song", "volume": 0.5, "pitch": 1.0, "loop": true, "play_on_awake": false}}]},
        {"name": "Knob", "components": [{"type": "Button", "fields": {"on_click": [
            {"target": "Radio", "component": "AudioSource", "operation": "play"}]}}]},
        {"name": "Off", "components": [{"type": "Button", "fields": {"on_click": [
            {"target": "Radio", "component": "AudioSource", "operation": "stop"}]}}]}
    ]})");
    ASSERT_NE(engine_.scenes().load_file_now("scenes/radio.json", pt::LoadMode::additive), nullptr);
    auto* s = pt::find_object("Radio")->get_component<pt::AudioSource>();
    // Compares pointers: the name in the scene file must resolve to the same asset object that
    // find_asset returns.
    EXPECT_EQ(s->clip, clip("song"));
    EXPECT_FLOAT_EQ(s->volume, 0.5f);
    EXPECT_TRUE(s->loop);
    // The file sets play_on_awake to false, so the sound that follows can only come from the Knob
    // button's hook.
    EXPECT_FALSE(s->is_playing());
    pt::find_object("Knob")->get_component<pt::Button>()->press();
    EXPECT_TRUE(s->is_playing());
    pt::find_object("Off")->get_component<pt::Button>()->press();
    EXPECT_THAT(audio_.take_events(), ElementsAre("play song on Radio", "stop song on Radio"));
}

}  // namespace
