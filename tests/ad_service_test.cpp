// The local ad service: initialisation reported from its own thread and run on the main thread
// in the next frame, videos that load after their frames or fail to fill, and the "video"
// panel that pays when watched to its end and not when closed early.
#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ad_service_fixture.h"
#include "engine/log_tap.h"
#include "engine/window/ui_layout.h"
#include "platform/ads.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/ui.h"

namespace pt::testing {
namespace {

using ::testing::ElementsAre;

// Owns the handlers a test registers, and notes what they heard.
class AdListener : public Behaviour {
  public:
    std::vector<std::string> heard;
    // Each handler is registered under this component's id, which ties it to the component's
    // lifetime; HandlersOfAGoneOwnerAreNotCalled depends on that.
    void listen() {
        const ads::RewardBasedVideoAd video = ads::RewardBasedVideoAd::instance();
        video.on_ad_loaded().add(id(), "loaded", [this](const ads::AdEventArgs& a) {
            heard.push_back("loaded " + a.ad_unit_id);
        });
        video.on_ad_failed_to_load().add(id(), "failed",
                                         [this](const ads::AdFailedToLoadEventArgs& a) {
                                             heard.push_back("failed " + a.message);
                                         });
        video.on_ad_rewarded().add(id(), "rewarded",
                                   [this](const ads::Reward&) { heard.push_back("rewarded"); });
        video.on_ad_closed().add(id(), "closed",
                                 [this](const ads::AdEventArgs&) { heard.push_back("closed"); });
    }
};
OWN_COMPONENT(AdListener)

ads::AdRequest request() {
    return ads::AdRequest::Builder().add_test_device(ads::simulator_id).build();
}

// Each test starts with one listener on the loaded, failed, rewarded and closed events, so heard()
// gives the exact order of the service's reports.
class AdServiceTest : public AdServiceFixture {
  protected:
    AdServiceTest() {
        GameObject& o = object("Listener");
        dont_destroy_on_load(o);  // it hears the service across scene changes
        listener_ = static_cast<AdListener*>(o.add_component(type_of<AdListener>()));
        listener_->listen();
    }
    std::vector<std::string>& heard() { return listener_->heard; }
    // Loads a video for "unit" and runs the frames it takes.
    void load_video() {
        video_.load_ad(request(), "unit");
        // Matches the five load frames set by the fixture; a test that changes that setting cannot
        // use this helper as it is.
        frames(5);
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(video_.is_loaded());
        heard().clear();
    }

    // Owned by its game object, so heard() must not be used once a test has destroyed that object.
    AdListener* listener_ = nullptr;
    ads::RewardBasedVideoAd video_;
};

TEST_F(AdServiceTest, InitialisationReportsOnItsOwnThreadAndItsWorkRunsTheFrameAfter) {
    for (const int latency : {0, 3}) {
        SCOPED_TRACE(latency);
        set_init_frames(latency);
        const std::int64_t start = frame();
        // Written on the service's thread and read on the main one, hence atomic. It starts as
        // true so that a completion that never comes fails the check below.
        std::atomic<bool> on_main{true};
        std::vector<std::int64_t> ran;
        const std::thread::id main = std::this_thread::get_id();
        ads::initialize([&](const ads::InitializationStatus& status) {
            on_main = std::this_thread::get_id() == main;
            EXPECT_TRUE(status.complete);
            // The vector needs no lock, because these jobs run on the main thread; only the
            // hand-over happens on the service's thread.
            ads::execute_in_update([&] { ran.push_back(frame()); });
            ads::execute_in_update([&] { ran.push_back(-frame()); });
        });
        frames(latency + 3);
        EXPECT_FALSE(on_main) << "completion came from the service's thread";
        // Reported in the frame `latency` after the call, run in the frame after that, in the
        // order handed over.
        const std::int64_t due = start + latency + 1;
        // The sign tells the two jobs apart: with a start at frame 10 and a latency of 3, the
        // first records 14 and the second -14.
        EXPECT_THAT(ran, ElementsAre(due, -due));
    }
}

TEST_F(AdServiceTest, MainThreadWorkRunsNextFrameInOrderAndMayHandOverMore) {
    std::vector<std::string> ran;
    frames(1);
    const std::int64_t start = frame();
    ads::execute_in_update([&] {
        ran.push_back("first " + std::to_string(frame() - start));
        // Work handed over by running work waits for the following frame, so this lands in frame 2
        // although its parent runs in frame 1.
        ads::execute_in_update([&] { ran.push_back("third " + std::to_string(frame() - start)); });
    });
    ads::execute_in_update([&] { ran.push_back("second " + std::to_string(frame() - start)); });
    EXPECT_TRUE(ran.empty()) << "nothing runs inside the call that hands it over";
    frames(3);
    EXPECT_THAT(ran, ElementsAre("first 1", "second 1", "third 2"));
}

TEST_F(AdServiceTest, AVideoLoadsAfterItsFramesOrFailsWithAMessage) {
    struct Case {
        const char* label;
        float fill;
        const char* unit;
        std::string outcome;
    };
    // The last case keeps a full fill rate, so its failure can only come from the empty ad unit.
    const Case cases[] = {
        {"full fill", 1.0f, "unit", "loaded unit"},
        {"no fill", 0.0f, "unit", "failed No fill."},
        {"no ad unit", 1.0f, "", "failed Invalid ad unit id: it is empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        heard().clear();
        set_fill_rate(c.fill);
        video_.load_ad(request(), c.unit);
        // One frame short of the five a load takes; the failing cases too must stay silent until
        // then.
        frames(4);
        EXPECT_TRUE(heard().empty()) << "still loading";
        EXPECT_FALSE(video_.is_loaded());
        frames(1);
        EXPECT_THAT(heard(), ElementsAre(c.outcome));
        EXPECT_EQ(video_.is_loaded(), c.outcome == "loaded unit");
        // Twice the load time, long enough for a retry to report a second outcome.
        frames(10);
        EXPECT_EQ(heard().size(), 1u) << "a failed load is not retried";
        if (video_.is_loaded()) {  // spent, so that the next case loads anew
            video_.show();
            press_close();
            frames(1);
        }
    }
}

TEST_F(AdServiceTest, ARequestWhileAVideoIsLoadingOrLoadedKeepsItAndIsRecorded) {
    video_.load_ad(request(), "unit");
    frames(2);
    video_.load_ad(ads::AdRequest::Builder().add_keyword("late").build(), "other");
    // With the two frames before, this makes the first request's five, so the second request
    // neither restarts the wait nor replaces the unit.
    frames(3);
    EXPECT_THAT(heard(), ElementsAre("loaded unit")) << "one video, the first request's";
    video_.load_ad(request(), "unit");
    // A third request that did start a load would have reported it within these ten frames.
    frames(10);
    EXPECT_THAT(heard(), ElementsAre("loaded unit"));
    EXPECT_TRUE(video_.is_loaded());

    ASSERT_EQ(ads().request_count(), 3u);
    // Refers into the record list, which the loop below pushes past its limit, so it is not read
    // after that loop.
    const engine::AdLoadRecord& late = ads().requests()[1];
    EXPECT_EQ(late.ad_unit_id, "other");
    EXPECT_THAT(late.request.keywords(), ElementsAre("late"));

    // The counter goes on to 3 + 40 = 43, while the list stops growing at recorded_requests.
    for (int i = 0; i < 40; ++i) video_.load_ad(request(), "unit");
    EXPECT_EQ(ads().request_count(), 43u);
    EXPECT_EQ(ads().requests().size(), engine::AdService::recorded_requests)
        << "only the latest are kept";
}

TEST_F(AdServiceTest, ARequestCarriesWhatItWasBuiltWith) {
    const ads::AdRequest r = ads::AdRequest::Builder()
                                 .add_test_device(ads::simulator_id)
                                 .add_test_device("DEVICE")
                                 .add_keyword("dogs")
                                 .tag_for_child_directed_treatment(false)
                                 .add_extra("color_bg", "000000")
                                 .add_extra("npa", "1")
                                 .add_extra("color_bg", "9B30FF")
                                 .build();
    EXPECT_THAT(r.test_devices(), ElementsAre("SIMULATOR", "DEVICE"));
    EXPECT_THAT(r.keywords(), ElementsAre("dogs"));
    // Tagging with false is an answer of its own, distinct from the unspecified value that an
    // untouched request carries at the end of the test.
    EXPECT_EQ(r.child_directed(), ads::tag_for_child_directed_treatment_false);
    // Three extras were added under two keys. A lookup returns a pointer, which is null for a
    // missing key, so the size is asserted before the value is read through it.
    ASSERT_EQ(r.extras().size(), 2u) << "a second value under a key replaces the first";
    EXPECT_EQ(*r.extra("color_bg"), "9B30FF");
    EXPECT_EQ(r.extra("missing"), nullptr);
    EXPECT_EQ(ads::AdRequest().child_directed(), ads::tag_for_child_directed_treatment_unspecified);
}

TEST_F(AdServiceTest, APartialFillIsSeededAndAFullFillLeavesTheRandomSequenceAlone) {
    // Seeds the generator, then returns one letter for each of twelve loads: L for loaded, F for
    // failed.
    auto outcomes = [this](std::uint32_t seed) {
        random::seed(seed);
        std::string out;
        for (int i = 0; i < 12; ++i) {
            heard().clear();
            video_.load_ad(request(), "unit");
            frames(5);
            out += video_.is_loaded() ? 'L' : 'F';
            // A loaded video has to be spent, or the next request would keep it and make no draw
            // of its own.
            if (video_.is_loaded()) {
                video_.show();
                press_close();
                frames(1);
            }
        }
        return out;
    };
    set_fill_rate(0.5f);
    const std::string first = outcomes(7);
    EXPECT_EQ(outcomes(7), first) << "the same seed, the same fills";
    // Both letters have to occur; a string of twelve equal ones would match itself without showing
    // that the rate has any effect.
    EXPECT_NE(first.find('L'), std::string::npos);
    EXPECT_NE(first.find('F'), std::string::npos);

    set_fill_rate(1.0f);
    random::seed(7);
    // This is the first value after seed 7. Getting the same value after reseeding and loading
    // shows that the load took nothing from the sequence.
    const float expected = random::value();
    random::seed(7);
    load_video();
    EXPECT_EQ(random::value(), expected) << "a full fill draws nothing";
}

TEST_F(AdServiceTest, AWatchedVideoPlaysItsLengthInRealTimeThenPaysAndCloses) {
    set_video_seconds(2);
    load_video();
    time::set_scale(0.01f);  // a paused game does not slow the video
    video_.show();
    EXPECT_FALSE(video_.is_loaded()) << "the video is spent once shown";
    EXPECT_TRUE(video_.is_showing());
    GameObject& panel = object_at("RewardedVideo");
    // Living in this scene is what lets the panel outlast the single-mode load further down.
    EXPECT_EQ(panel.scene_name(), "DontDestroyOnLoad");
    EXPECT_EQ(component_at<Text>("RewardedVideo/Countdown").text, "2");

    video_.show();  // a second show while playing changes nothing
    // Sixty frames make one second, so the countdown drops from 2 to 1 here. Another 59 leave the
    // video one frame short of its 120, and the single frame after them pays and closes it.
    frames(60);
    EXPECT_EQ(component_at<Text>("RewardedVideo/Countdown").text, "1");
    load("elsewhere", R"({"objects": [{"name": "Other"}]})");  // a scene change goes on under it
    frames(59);
    EXPECT_TRUE(heard().empty());
    frames(1);
    // The reward is reported before the closing, both in the same frame.
    EXPECT_THAT(heard(), ElementsAre("rewarded", "closed"));
    EXPECT_FALSE(video_.is_showing());
    // The panel object itself goes one frame after the video has stopped showing.
    frames(1);
    EXPECT_EQ(find_object("RewardedVideo"), nullptr) << "the panel is gone";
    time::set_scale(1);
}

TEST_F(AdServiceTest, AVideoClosedEarlyOrTakenDownPaysNothing) {
    // The second round loads and shows again on the same service, so it also proves that a video
    // closed early does not block the next one.
    for (const bool by_button : {true, false}) {
        SCOPED_TRACE(by_button ? "the close button" : "destroyed by something else");
        load_video();
        video_.show();
        frames(10);
        if (by_button)
            press_close();
        else
            destroy(object_at("RewardedVideo"));
        frames(1);
        EXPECT_THAT(heard(), ElementsAre("closed"));
        EXPECT_FALSE(video_.is_showing());
        // Twice the length of the one-second video, so a reward still waiting on its timer would
        // turn up here.
        frames(120);
        EXPECT_THAT(heard(), ElementsAre("closed")) << "nothing more comes of it";
    }
}

TEST_F(AdServiceTest, ShowingWithNoVideoLoadedDoesNothing) {
    video_.show();
    // Goes well past the video's length, so a panel or an event that came late would be noticed
    // too.
    frames(120);
    EXPECT_FALSE(video_.is_showing());
    EXPECT_EQ(find_object("RewardedVideo"), nullptr);
    EXPECT_TRUE(heard().empty());
}

TEST_F(AdServiceTest, ThePanelDrawsOverTheScenesInterfaceAndTakesItsClicks) {
    // The button fills the whole 1280 by 720 window, so a click in the middle would reach it if
    // the panel did not lie above.
    load("menu", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [{"name": "Play", "components": [
        {"type": "RectTransform", "fields": {"size_delta": [1280, 720]}},
        {"type": "Image"}, {"type": "Button"}]}]}]})");
    load_video();
    video_.show();
    engine::UiFrame ui;
    engine::layout_ui(engine_.world(), {1280, 720}, {0, 0, 1280, 720}, nullptr, {}, ui);
    const engine::UiTarget* middle = ui.hit({640, 360});
    ASSERT_NE(middle, nullptr);
    // Whichever part of the panel takes the click is accepted, so only the start of the path is
    // compared.
    EXPECT_THAT(engine_.world().find_object(middle->object)->path(),
                ::testing::StartsWith("RewardedVideo/"))
        << "the scene's full-screen button lies under the video";
    // This is the point (1210, 70), near the top right corner, where the close button is expected.
    const engine::UiTarget* corner = ui.hit({1280 - 70, 70});  // window pixels, from the top
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->button.get(), &component_at<Button>("RewardedVideo/Close"));
}

TEST_F(AdServiceTest, HandlersOfAGoneOwnerAreNotCalled) {
    // Has to come before the listener is destroyed, because the helper clears the listener's list.
    load_video();
    destroy(listener_->game_object());
    // Gives the destruction a frame to complete before any event is raised.
    frames(1);
    video_.show();
    press_close();
    frames(1);  // no handler left to reach: nothing to crash on
    EXPECT_FALSE(video_.is_showing());
}

// A plain test without the fixture, whose own engine would already count as a run; the engines
// here begin and end with their scopes.
TEST(AdServiceRun, ARunFlagHoldsForItsEngineOnly) {
    ads::RunFlag flag;
    {
        engine::Engine first;
        EXPECT_FALSE(flag);
        flag.set();
        EXPECT_TRUE(flag);
        {
            engine::Engine inner;
            EXPECT_FALSE(flag) << "an engine inside another starts a run of its own";
        }
        // The inner engine has ended, and the outer run's value shows again: the nested run did
        // not overwrite it.
        EXPECT_TRUE(flag);
    }
    // The same flag object is read under a third engine, built after the first one was destroyed.
    engine::Engine next;
    EXPECT_FALSE(flag) << "the next game starts afresh";
}

TEST(AdServiceRun, WithNoEngineEachCallSaysSoAndAnswersItsDefault) {
    // The answers below hold only with no engine alive, so one left over from another test stops
    // this one here.
    ASSERT_FALSE(engine::Engine::has_current());
    ads::RunFlag flag;
    const ads::RewardBasedVideoAd video;
    // Calls that return nothing use the comma operator to yield 0, so that every entry fits one
    // signature. The name must be the one that the error message gives.
    struct Call {
        const char* name;
        std::function<int()> run;
        int answer;
    };
    // Setting a value without an engine has no effect: the flag stays false after set, and the
    // width is still 1280 after a request for 10.
    const Call calls[] = {
        {"ads::initialize", [] { return ads::initialize(nullptr), 0; }, 0},
        {"ads::execute_in_update", [] { return ads::execute_in_update([] {}), 0; }, 0},
        {"ads::ios_app_pause_on_background", [] { return int(ads::ios_app_pause_on_background()); },
         0},
        {"RewardBasedVideoAd::load_ad", [&] { return video.load_ad(request(), "unit"), 0; }, 0},
        {"RewardBasedVideoAd::is_loaded", [&] { return int(video.is_loaded()); }, 0},
        {"RewardBasedVideoAd::show", [&] { return video.show(), 0; }, 0},
        {"ads::RunFlag", [&] { return flag.set(), int(bool(flag)); }, 0},
        {"pt::screen", [] { return screen::set_resolution(10, 10, true), screen::width(); }, 1280},
        {"pt::screen", [] { return quality::level(); }, quality::level_count - 1},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        // A new tap for each call, so its lines hold only what that call reported.
        const engine::ErrorTap tap;
        EXPECT_EQ(c.run(), c.answer);
        ASSERT_FALSE(tap.lines.empty());
        // Only the first line is compared, since some entries make two calls and may report more
        // than once.
        EXPECT_THAT(tap.lines[0],
                    ::testing::HasSubstr(std::string("No engine is running for ") + c.name));
    }
}

}  // namespace
}  // namespace pt::testing
