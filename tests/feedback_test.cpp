// Feedback a player expects: a burst with its sound through the flow's sound manager, and a
// coin counter that counts up to the new balance as coins fly to it, at every screen shape.
#include <gmock/gmock.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "engine/audio_backend.h"
#include "engine/window/ui_layout.h"
#include "game/state/PrefsKeys.h"
#include "game/ui/CanvasPoint.h"
#include "game/ui/CoinCounter.h"
#include "game/world/FeedbackBurst.h"
#include "platform/audio.h"
#include "platform/particles.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "test_support.h"

namespace {

using pt::testing::component_at;
using pt::testing::object_at;

// The scenes below name clips by these names. The lengths matter where a test asks whether a clip
// is still playing or how far it has got.
constexpr const char* kClips = R"({"clips": [
    {"name": "open", "length": 0.9}, {"name": "pick", "length": 0.3},
    {"name": "fanfare", "length": 2.5}, {"name": "tick", "length": 0.1}]})";

// The level flow's manager with its four channels.
constexpr const char* kLevelSound = R"(
  {"name": "Sound", "components": [{"type": "SoundManager", "fields": {
    "musicSource": "Sound/Music", "sfxSource": "Sound/Sfx",
    "levelFail_CompleteSource": "Sound/Jingle", "effectSource": "Sound/Effects"}}],
   "children": [
    {"name": "Music", "components": [{"type": "AudioSource"}]},
    {"name": "Sfx", "components": [{"type": "AudioSource"}]},
    {"name": "Jingle", "components": [{"type": "AudioSource"}]},
    {"name": "Effects", "components": [{"type": "AudioSource"}]}]},)";

// The quest flow's manager: its channels are its children by index.
constexpr const char* kQuestSound = R"(
  {"name": "Sound", "components": [{"type": "SoundManager_Script"}],
   "children": [
    {"name": "Music", "components": [{"type": "AudioSource", "fields": {"play_on_awake": false}}]},
    {"name": "Effects", "components": [{"type": "AudioSource", "fields": {"play_on_awake": false, "volume": 0.7}}]},
    {"name": "Click", "components": [{"type": "AudioSource", "fields": {"play_on_awake": false}}]},
    {"name": "Jingle", "components": [{"type": "AudioSource", "fields": {"play_on_awake": false}}]}]},)";

class FeedbackTest : public pt::testing::EngineTest {
  protected:
    // The clip list is written before any test loads a scene, so the clip names in the scenes can
    // be found.
    FeedbackTest() { write_content("assets/clips.json", kClips); }
    // Wraps a list of objects into a whole scene file. The sound scenes end in a comma so that
    // they can be put in front of other objects, and an empty string in their place still gives
    // valid JSON. A failed ASSERT here leaves this helper only; the calling test carries on.
    void load(const std::string& objects) {
        write_content("scenes/feedback.json", R"({"objects": [)" + objects + "]}");
        ASSERT_NE(engine_.scenes().load_file_now("scenes/feedback.json", pt::LoadMode::single),
                  nullptr);
    }
    // How many times a clip was started on a source, by the recording sound backend.
    int plays(const std::string& clip, const std::string& source) {
        // The whole line is matched, as in "play open on Sound/Effects", so the same clip started
        // on another channel is not counted.
        const std::string line = "play " + clip + " on " + source;
        return static_cast<int>(std::count(audio_.events().begin(), audio_.events().end(), line));
    }

    pt::testing::StoreScope store_scope_{engine_};
    // A reference to the engine's own recorder, so events() shows what has been played up to the
    // moment it is read, or since the last clear_events.
    pt::engine::HeadlessAudio& audio_ = engine_.audio().headless();
};

// ---- bursts -------------------------------------------------------------------------------

struct Flow {
    // One way a scene can be set up for sound. Each burst test runs once per flow, with the same
    // bursts and different channels behind them.
    const char* name;
    const char* sound_scene;  // "": no sound manager, as in a scene tried on its own
    float effects_volume;     // the level flow's is the stored "SFXVol"; the quest's its own
};

void PrintTo(const Flow& flow, std::ostream* out) {
    *out << flow.name;
}

class BurstTest : public FeedbackTest, public ::testing::WithParamInterface<Flow> {};

TEST_P(BurstTest, ABurstGoesOffOnceWithItsSoundOnTheFlowsOwnChannels) {
    const Flow flow = GetParam();
    // Stored before the scene is loaded, so that the level flow's manager finds it when it is
    // created. The quest flow is expected to keep the 0.7 of its own source instead.
    pt::prefs::set_float(Keys::SFXVol, 0.4f);
    // Three kinds of burst: "Blast" goes off when shown, "Sparkle" waits to be called, and
    // "Fountain" has no particle system at all and plays its clip as a jingle.
    load(std::string(flow.sound_scene) + R"(
      {"name": "Blast", "active": false, "components": [
        {"type": "ParticleSystem", "fields": {"burst": 10, "duration": 1}},
        {"type": "FeedbackBurst", "fields": {"clip": "open"}}]},
      {"name": "Sparkle", "components": [
        {"type": "ParticleSystem", "fields": {"play_on_awake": false, "burst": 6, "duration": 1}},
        {"type": "FeedbackBurst", "fields": {"clip": "pick", "playOnEnable": false}}]},
      {"name": "Fountain", "active": false, "components": [
        {"type": "FeedbackBurst", "fields": {"clip": "fanfare", "jingle": true}}]})");
    frames(1);
    // True when the string is not empty, that is, when the scene has a sound manager.
    const bool heard = *flow.sound_scene != 0;
    auto& sparkle = component_at<pt::ParticleSystem>("Sparkle");
    EXPECT_FALSE(sparkle.is_playing()) << "a burst for a hook waits for its call";

    // Shown, a burst that plays by itself on showing is not played a second time.
    object_at("Blast").set_active(true);
    // The particle system starts on showing and so does the burst component. Ten particles and not
    // twenty show that the two did not both fire.
    EXPECT_EQ(component_at<pt::ParticleSystem>("Blast").particle_count(), 10);
    // No frame has run since the object was shown, so the sound is started within set_active
    // itself.
    EXPECT_EQ(plays("open", "Sound/Effects"), heard ? 1 : 0);
    if (heard) {
        auto& effects = component_at<pt::AudioSource>("Sound/Effects");
        EXPECT_TRUE(effects.is_playing());
        EXPECT_FLOAT_EQ(effects.volume, flow.effects_volume);
    }

    // From a hook, each call is a burst and a sound from the start.
    auto& burst = component_at<FeedbackBurst>("Sparkle");
    burst.Play();
    frames(5);
    burst.Play();
    // The second call comes five frames after the first and adds to it: 6 + 6 = 12. A restart that
    // cleared the earlier particles would leave 6.
    EXPECT_EQ(sparkle.particle_count(), 12);
    EXPECT_EQ(plays("pick", "Sound/Effects"), heard ? 2 : 0);
    if (heard) {
        // Position zero means that the second call began the clip again and did not let the first
        // playing run on.
        EXPECT_EQ(component_at<pt::AudioSource>("Sound/Effects").position(), 0.0f);
    }

    // A celebration's sound is the result jingle, leaving the feedback channel alone.
    object_at("Fountain").set_active(true);
    EXPECT_EQ(plays("fanfare", "Sound/Jingle"), heard ? 1 : 0);
    EXPECT_EQ(plays("fanfare", "Sound/Effects"), 0);
    if (heard) {
        // The effects channel still holds the clip of the last feedback sound, so the jingle did
        // not take its place there.
        EXPECT_EQ(component_at<pt::AudioSource>("Sound/Effects").clip->name(), "pick");
    } else {
        EXPECT_EQ(audio_.playing_count(), 0u) << "silent, and without an error line";
    }
}

INSTANTIATE_TEST_SUITE_P(Flows, BurstTest,
                         ::testing::Values(Flow{"LevelFlow", kLevelSound, 0.4f},
                                           Flow{"QuestFlow", kQuestSound, 0.7f},
                                           Flow{"NoSoundManager", "", 0}),
                         [](const ::testing::TestParamInfo<Flow>& flow) {
                             return std::string(flow.param.name);
                         });

TEST_F(FeedbackTest, ABurstSpreadsOverItsConeFallsAndStaysWithinItsColours) {
    load(R"(
      {"name": "Bullet", "components": [{"type": "ParticleSystem",
        "fields": {"play_on_awake": false, "speed": 20}}]},
      {"name": "Cone", "rotation": [-90, 0, 0], "components": [{"type": "ParticleSystem",
        "fields": {"play_on_awake": false, "burst": 40, "spread": 30, "speed": 4, "gravity": 10,
                   "color": "#FF0000", "color_alt": "#0000FF", "max_particles": 40}}]},
      {"name": "Ball", "components": [{"type": "ParticleSystem",
        "fields": {"play_on_awake": false, "burst": 64, "spread": 180, "speed": 4,
                   "max_particles": 64}}]})");
    auto& bullet = component_at<pt::ParticleSystem>("Bullet");
    // The scene sets no burst count here, and one particle is expected.
    bullet.play();
    ASSERT_EQ(bullet.particle_count(), 1);
    // A lone particle leaves exactly along the object's +Z at the set speed of 20, without the
    // spread in direction or the variation in speed that the cone shows below.
    EXPECT_EQ(bullet.particles()[0].velocity, pt::Vec3(0, 0, 20)) << "one particle flies true";

    // A cone pointing up: every particle within 30 degrees of up, at 0.75 to 1.25 of the speed.
    auto& cone = component_at<pt::ParticleSystem>("Cone");
    // The rotation of -90 degrees about X turns the +Z direction of flight to +Y, so the angle
    // from the cone's axis can be read from the vertical part of the velocity.
    cone.play();
    ASSERT_EQ(cone.particle_count(), 40);
    float spread_seen = 0;
    for (const auto& p : cone.particles()) {
        const float speed = glm::length(p.velocity);
        // With a speed of 4 the limits are 4 * 0.75 = 3 and 4 * 1.25 = 5, widened a little for
        // rounding.
        EXPECT_GE(speed, 3.0f - 1e-3f);
        EXPECT_LE(speed, 5.0f + 1e-3f);
        // Rounding can make the quotient slightly larger than 1, and acos would then return NaN;
        // the clamp prevents that.
        const float angle = glm::degrees(std::acos(std::clamp(p.velocity.y / speed, -1.0f, 1.0f)));
        EXPECT_LE(angle, 30.01f);
        // Keeps the widest angle seen. Without the check on it after the loop, a thin jet straight
        // up would also pass the 30 degree limit.
        spread_seen = std::max(spread_seen, angle);
        const pt::Color c = cone.color_of(p);
        // A mix of pure red and pure blue has parts that add up to 1, such as 0.3 and 0.7, and no
        // green.
        EXPECT_NEAR(c.r + c.b, 1.0f, 1e-5f) << "between red and blue";
        EXPECT_EQ(c.g, 0.0f);
    }
    EXPECT_GT(spread_seen, 25.0f) << "the burst fills its cone out to the rim";

    // All round: the directions balance out, so the burst is a ball, not a jet.
    auto& ball = component_at<pt::ParticleSystem>("Ball");
    ball.play();
    pt::Vec3 sum(0);
    // Each velocity is reduced to length 1 first, so faster particles do not weigh more in the
    // balance.
    for (const auto& p : ball.particles()) sum += glm::normalize(p.velocity);
    // If all 64 flew the same way this would be 1; directions that cancel out bring it near 0.
    EXPECT_LT(glm::length(sum) / 64.0f, 0.1f);

    // Gravity pulls the cone's particles down as they fly: after half a second each has lost
    // about 5 units per second of upward speed.
    std::vector<float> before;
    // The speeds are compared by index later, which works because the particles keep their order
    // and, as the count below confirms, none is gone after the half second.
    for (const auto& p : cone.particles()) before.push_back(p.velocity.y);
    engine_.run_seconds(0.5);
    ASSERT_EQ(cone.particle_count(), 40);
    // Gravity of 10 over 0.5 s takes away 5. The tolerance of 0.21 allows for about 0.02 s of
    // difference in the time simulated.
    for (int i = 0; i < 40; ++i)
        EXPECT_NEAR(cone.particles()[i].velocity.y, before[i] - 5.0f, 0.21f);
}

// ---- the coin counter ---------------------------------------------------------------------

// A level's corner counter, the panel its coins come from, and three coins that fly between.
const std::string kCounterScene = std::string(kLevelSound) + R"(
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Coins", "components": [
      {"type": "RectTransform", "fields": {"anchor_min": [0, 1], "anchor_max": [0, 1],
                                           "anchored_position": [150, -60], "size_delta": [96, 50]}},
      {"type": "Text", "fields": {"text": "0"}},
      {"type": "CoinCounter", "fields": {"flyFrom": "Canvas/Panel/Earned",
        "flyingCoins": ["Canvas/Fly/Coin0", "Canvas/Fly/Coin1", "Canvas/Fly/Coin2"],
        "delay": 0.2, "flightTime": 0.3, "countTime": 0.6, "landSound": "tick"}}]},
    {"name": "Panel", "components": [{"type": "RectTransform", "fields": {"size_delta": [400, 300]}}],
     "children": [{"name": "Earned", "components": [
       {"type": "RectTransform", "fields": {"anchored_position": [120, 80], "size_delta": [120, 50]}},
       {"type": "Text", "fields": {"text": "+100"}}]}]},
    {"name": "Fly", "components": [{"type": "RectTransform", "fields": {
       "anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0]}}],
     "children": [
      {"name": "Coin0", "components": [{"type": "RectTransform", "fields": {"size_delta": [40, 40]}}, {"type": "Image"}]},
      {"name": "Coin1", "components": [{"type": "RectTransform", "fields": {"size_delta": [40, 40]}}, {"type": "Image"}]},
      {"name": "Coin2", "components": [{"type": "RectTransform", "fields": {"size_delta": [40, 40]}}, {"type": "Image"}]}]}]})";

class CoinCounterTest : public FeedbackTest {
  protected:
    void SetUp() override {
        // The counter reads the stored balance when it is created, so 40 must be in the store
        // before the scene is loaded.
        pt::prefs::set_int(Keys::TotalCoinsEarned, 40);
        load(kCounterScene);
        frames(1);
    }
    CoinCounter& counter() { return component_at<CoinCounter>("Canvas/Coins"); }
    // Returns the text of the component itself, so a reference kept by a caller follows later
    // changes.
    const std::string& shown_text() { return component_at<pt::Text>("Canvas/Coins").text; }
    // A coin counts as flying while its object is active; before its flight and after landing it
    // is switched off.
    bool any_coin_flying() {
        for (const char* c : {"Canvas/Fly/Coin0", "Canvas/Fly/Coin1", "Canvas/Fly/Coin2"})
            if (object_at(c).active_self()) return true;
        return false;
    }
};

TEST_F(CoinCounterTest, CountsUpAsTheCoinsLandAndEndsOnTheBalanceItWasHanded) {
    EXPECT_EQ(shown_text(), "40") << "from its creation it shows the stored balance";
    EXPECT_FALSE(any_coin_flying());
    struct Case {
        int from, to;
    };
    // Each starts where the last ended: the lower balance shows at once, the higher counts.
    for (const Case c : {Case{40, 140}, Case{7, 8}, Case{0, INT_MAX}}) {
        // The cases are an ordinary gain, a gain of 1 shared by three coins, and the largest int,
        // where a careless sum or rounding on the way up would overflow or pass the target.
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        // Brings the counter to the starting number. It equals the number on display in the first
        // case (40) and is lower in the others (7 after 140, 0 after 8), so no count begins.
        CoinCounter::Show(component_at<pt::Text>("Canvas/Coins"), c.from);
        ASSERT_EQ(shown_text(), std::to_string(c.from));
        // Forgets earlier sounds, so that the three ticks expected at the end belong to this count
        // alone.
        audio_.clear_events();

        CoinCounter::Show(component_at<pt::Text>("Canvas/Coins"), c.to);
        int last = c.from;
        bool flew = false;
        // The limit of 90 frames keeps a counter that does not finish from hanging the test; the
        // check after the loop then reports it.
        for (int frame = 0; frame < 90 && counter().counting(); ++frame) {
            frames(1);
            // Collected over all frames, because the coins are in the air for only a part of the
            // count.
            flew = flew || any_coin_flying();
            const int now = counter().shown();
            ASSERT_GE(now, last) << "it never counts back";
            ASSERT_LE(now, c.to) << "it never shows more than the wallet holds";
            // The number the counter reports and the text on screen must agree in each frame, not
            // just at the end.
            ASSERT_EQ(shown_text(), std::to_string(now));
            last = now;
        }
        EXPECT_FALSE(counter().counting()) << "over by delay + flight + count, 1.1 s";
        EXPECT_EQ(shown_text(), std::to_string(c.to));
        EXPECT_TRUE(flew);
        EXPECT_FALSE(any_coin_flying()) << "every coin landed and was put away";
        // One tick per coin and not per unit counted: going from 7 to 8 gives three ticks as well.
        EXPECT_EQ(plays("tick", "Sound/Effects"), 3) << "a tick for each coin's landing";
    }
}

TEST_F(CoinCounterTest, ASpendOrAHiddenCounterShowsTheNewBalanceAtOnce) {
    pt::Text& text = component_at<pt::Text>("Canvas/Coins");
    CoinCounter::Show(text, 140);
    // By 0.7 s the delay and one flight (0.2 + 0.3 = 0.5 s) are over, and the end at 1.1 s has not
    // come, so the number must lie strictly between 40 and 140.
    engine_.run_seconds(0.7);  // coins in the air, the number half way
    ASSERT_TRUE(counter().counting());
    ASSERT_GT(counter().shown(), 40);
    ASSERT_LT(counter().shown(), 140);

    // Coins spent while the reward still counts: the new balance, never a number on the way
    // to one the wallet no longer holds.
    CoinCounter::Show(text, 90);
    EXPECT_EQ(text.text, "90");
    EXPECT_FALSE(counter().counting());
    EXPECT_FALSE(any_coin_flying());
    audio_.clear_events();
    // Longer than the 1.1 s of a whole count, so a landing or count left over from the cancelled
    // reward would show up here.
    engine_.run_seconds(1.5);
    EXPECT_EQ(text.text, "90");
    EXPECT_EQ(plays("tick", "Sound/Effects"), 0);

    // Hidden mid-count, it finishes; told a balance while hidden, it shows it.
    CoinCounter::Show(text, 190);
    frames(30);
    // The canvas is switched off and not the counter's own object, so the counter has to notice
    // that it was hidden through a parent.
    object_at("Canvas").set_active(false);
    // No frame runs between hiding and this check: the counter settles on the final number while
    // it is being switched off.
    EXPECT_EQ(text.text, "190");
    // A hidden counter gets no frames, so a count started now would stand still; the number has to
    // be written directly.
    CoinCounter::Show(text, 300);
    EXPECT_EQ(text.text, "300");
    object_at("Canvas").set_active(true);
    // After showing, one frame gives a count that was wrongly kept the chance to start again and
    // change the text.
    frames(1);
    EXPECT_EQ(text.text, "300");
    EXPECT_FALSE(any_coin_flying());
}

TEST_F(CoinCounterTest, AFlyingCoinUnderAFixedSizeParentIsNamedWhenTheCounterIsMade) {
    expect_error("flyingCoins[0]");
    // Replaces the scene that SetUp loaded. "Box" has a size of its own and does not stretch with
    // the canvas, so the coin under it cannot be placed at a point that depends on the screen.
    load(std::string(kLevelSound) + R"(
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Coins", "components": [{"type": "RectTransform"}, {"type": "Text"},
          {"type": "CoinCounter", "fields": {"flyingCoins": ["Canvas/Box/Coin"]}}]},
        {"name": "Box", "components": [{"type": "RectTransform", "fields": {"size_delta": [100, 100]}}],
         "children": [{"name": "Coin", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]})");
    frames(1);
    // The stored balance is 40, so 50 is a gain and goes through the counting path with no coin
    // able to fly.
    CoinCounter::Show(component_at<pt::Text>("Canvas/Coins"), 50);
    engine_.run_seconds(2);
    EXPECT_EQ(component_at<pt::Text>("Canvas/Coins").text, "50") << "the number still counts";
}

// Where the window draws an element and where CanvasPoint says it is agree at every shape of
// screen the game is played on, and a coin placed on a point is drawn there.
TEST_F(FeedbackTest, CanvasPointsAreWhereTheWindowDrawsThemAtEveryScreenShape) {
    // The elements differ in what moves them: a corner anchor, a scaled parent, a pivot in a
    // corner, and a parent that stretches with the screen. "Fly" covers the whole canvas so that
    // the coin can be put at any of their points.
    load(R"(
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Pill", "components": [{"type": "RectTransform", "fields": {
           "anchor_min": [0, 1], "anchor_max": [0, 1], "anchored_position": [150, -60],
           "size_delta": [250, 70]}}, {"type": "Image"}]},
        {"name": "Panel", "scale": [0.8, 0.8, 1], "components": [{"type": "RectTransform", "fields": {
           "anchored_position": [0, 20], "size_delta": [700, 470]}}, {"type": "Image"}],
         "children": [
          {"name": "Earned", "components": [{"type": "RectTransform", "fields": {
             "anchored_position": [255, 120], "size_delta": [130, 50]}}, {"type": "Image"}]},
          {"name": "Corner", "components": [{"type": "RectTransform", "fields": {
             "anchor_min": [1, 0], "anchor_max": [1, 0], "pivot": [1, 0],
             "anchored_position": [-10, 10], "size_delta": [40, 40]}}, {"type": "Image"}]}]},
        {"name": "Strip", "components": [{"type": "RectTransform", "fields": {
           "anchor_min": [0, 0.5], "anchor_max": [1, 0.5], "anchored_position": [0, -20],
           "size_delta": [-100, 300]}}, {"type": "Image"}],
         "children": [{"name": "Card", "components": [{"type": "RectTransform", "fields": {
             "anchor_min": [0.25, 0], "anchor_max": [0.25, 0], "anchored_position": [0, 40],
             "size_delta": [80, 80]}}, {"type": "Image"}]}]},
        {"name": "Fly", "components": [{"type": "RectTransform", "fields": {
           "anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0]}}],
         "children": [{"name": "Coin", "components": [{"type": "RectTransform", "fields": {
           "size_delta": [46, 46]}}, {"type": "Image"}]}]}]})");
    const auto& canvas = component_at<pt::Canvas>("Canvas");
    struct Shape {
        float w, h;
    };
    // Landscape, portrait, very wide and nearly square. A mistake in scale or in an anchor can
    // cancel out at one shape and show at another.
    for (const Shape shape :
         {Shape{1280, 720}, Shape{720, 1280}, Shape{2400, 1080}, Shape{1024, 768}}) {
        SCOPED_TRACE(std::to_string(int(shape.w)) + " x " + std::to_string(int(shape.h)));
        const pt::Vec2 window(shape.w, shape.h);
        // Lays out the whole interface anew on each call, so a coin that has just been moved is
        // found at its new place.
        auto drawn_pivot = [&](const char* path) {
            pt::engine::UiFrame ui;
            pt::engine::layout_ui(engine_.world(), window, {0, 0, shape.w, shape.h}, nullptr, {},
                                  ui);
            const pt::Id id = object_at(path).id();
            for (const auto& t : ui.targets)
                if (t.object == id) {
                    const pt::Vec2 pivot = component_at<pt::RectTransform>(path).pivot;
                    // The drawn rectangle is measured from its top left corner with y going down,
                    // while a pivot counts from the bottom; hence 1 - pivot.y. A pivot of (1, 0)
                    // gives the right edge and the bottom edge.
                    return pt::Vec2(t.rect.x + pivot.x * t.rect.w,
                                    t.rect.y + (1 - pivot.y) * t.rect.h);
                }
            // Records the failure without ending the test, which a lambda that returns a value
            // could not do with an ASSERT. The zero returned keeps the caller running.
            ADD_FAILURE() << path << " is not drawn";
            return pt::Vec2(0);
        };
        // A canvas point in window pixels from the top left, as the window has them.
        const float k = pt::engine::canvas_scale(canvas, window);
        auto pixels = [&](const CanvasPoint& p) {
            // The point is a fraction of the canvas plus an offset in canvas units. With k = 1 at
            // 1280 x 720, fraction (0, 1) and offset (150, -60) give units (150, 660), which
            // become pixels (150, 60).
            const pt::Vec2 units = p.fraction * (window / k) + p.offset;
            // Canvas units count up from the bottom and window pixels count down from the top, so
            // the height is turned over here.
            return pt::Vec2(units.x * k, shape.h - units.y * k);
        };
        for (const char* path :
             {"Canvas/Pill", "Canvas/Panel/Earned", "Canvas/Panel/Corner", "Canvas/Strip/Card"}) {
            SCOPED_TRACE(path);
            CanvasPoint p;
            // Of fills in the point and returns the canvas object it belongs to. The test stops
            // here on a mismatch, because the point would mean nothing in the comparisons after
            // it.
            ASSERT_EQ(CanvasPoint::Of(object_at(path), p), &object_at("Canvas"));
            const pt::Vec2 want = drawn_pivot(path), got = pixels(p);
            EXPECT_NEAR(got.x, want.x, 0.01f);
            EXPECT_NEAR(got.y, want.y, 0.01f);

            // The way back: the point read from one element is given to the coin, which has
            // another parent and another size, and its pivot must land on the same pixel.
            ASSERT_TRUE(CanvasPoint::Place(object_at("Canvas/Fly/Coin"), p));
            const pt::Vec2 coin = drawn_pivot("Canvas/Fly/Coin");
            EXPECT_NEAR(coin.x, want.x, 0.01f);
            EXPECT_NEAR(coin.y, want.y, 0.01f);
        }
    }
    // A fixed-size parent cannot hold a point that moves with the screen.
    CanvasPoint middle;
    // The parent, "Panel", has a set size of 700 by 470, so Place must refuse and return false.
    EXPECT_FALSE(CanvasPoint::Place(object_at("Canvas/Panel/Earned"), middle));
}

}  // namespace
