// The rewarded video as the player meets it: the controller starts the service, keeps a video
// ready, shows it when a screen asks and pays that screen once per watched video; and the
// consent step that starts it all.
#include <gmock/gmock.h>

#include <string>

#include "ad_service_fixture.h"
#include "game/services/ConsentScript.h"
#include "game/services/GoogleAdMobController.h"
#include "game/services/RewardedVideoListenrer.h"
#include "game/state/PrefsKeys.h"
#include "platform/ads.h"
#include "platform/store.h"

namespace pt::testing {
namespace {

using ::testing::ElementsAre;

// A screen that offers a video and counts the rewards it was told to grant.
class VideoOfferScreen : public Behaviour, public RewardedVideoListenrer {
  public:
    // Goes up by one per call, so a video that pays twice shows as 2 and is not hidden as a flag
    // would hide it.
    int rewards = 0;
    void RewardedVideoComplete() override { ++rewards; }
};
OWN_COMPONENT(VideoOfferScreen)

// A component that asks without being a listener.
class PlainScreen : public Behaviour {};
OWN_COMPONENT(PlainScreen)

const std::string kRequesting = "Requesting Rewarded Ad.";
const std::string kLoaded = "AdmobMediationManager::HandleRewardBasedVideoLoaded event received";
const std::string kNotLoaded =
    "AdmobMediationManager::Cant Show Rewarded Video, Ad not Loaded Yet.";
const std::string kRewarded =
    "AdmobMediationManager::Rewarded Video Complete User Shall be rewarded";
const std::string kClosed = "AdmobMediationManager::HandleRewardBasedVideoClosed event received";
const std::string kNoListener =
    "AdmobMediationManager::Call Back Object is Null, Cant Reward Users. Needs a Fix in Code.";

// The controller as the first scene has it, two screens that offer videos and one that asks
// without listening.
const char* kMenu = R"({"objects": [
  {"name": "AdMob", "components": [{"type": "GoogleAdMobController",
    "fields": {"RewardedID": "rewarded-unit"}}]},
  {"name": "Levels", "components": [{"type": "VideoOfferScreen"}]},
  {"name": "Dogs", "components": [{"type": "VideoOfferScreen"}]},
  {"name": "Plain", "components": [{"type": "PlainScreen"}]}]})";

// Runs the controller against the fixture's ad service. Tests either call load and count frames
// themselves, when the start is what they look at, or call ready to begin with a loaded video.
class RewardedVideoTest : public AdServiceFixture {
  protected:
    // AdUtility is static and outlives a test's engine, so it is emptied before and after each
    // test. A controller that finds another one already there destroys itself, so a leftover would
    // spoil the next test's scene.
    RewardedVideoTest() { GoogleAdMobController::AdUtility.reset(); }
    ~RewardedVideoTest() override { GoogleAdMobController::AdUtility.reset(); }

    // The menu scene, run until the service is initialised and its video loaded.
    GoogleAdMobController& ready() {
        load("menu", kMenu);
        // Initialisation is heard of in the third frame and the video is loaded by the fifth, as
        // the first test below counts out.
        frames(5);
        EXPECT_TRUE(GoogleAdMobController::IsInitialized());
        EXPECT_TRUE(video().is_loaded());
        return *GoogleAdMobController::AdUtility;
    }
    static VideoOfferScreen& screen(const char* path) {
        return component_at<VideoOfferScreen>(path);
    }
    static ads::RewardBasedVideoAd video() { return ads::RewardBasedVideoAd::instance(); }
    // Plays the video that is showing to its end.
    void watch() {
        // These assertions end only this helper, not the test that called it. The video still
        // shows after 30 frames and must have closed by itself after 61, so callers need a video
        // already showing and can check rewards straight afterwards.
        ASSERT_TRUE(video().is_showing());
        frames(61);
        ASSERT_FALSE(video().is_showing());
    }
    // Needs at least one request to have been made. The reference points into the service's list
    // of requests, so read it before asking for another load.
    const ads::AdRequest& last_request() { return ads().requests().back().request; }
};

TEST_F(RewardedVideoTest, TheControllerStartsTheServiceAndKeepsAVideoLoading) {
    load("menu", kMenu);
    GoogleAdMobController* ads_controller = GoogleAdMobController::AdUtility.get();
    ASSERT_NE(ads_controller, nullptr);
    // The controller has moved itself out of the menu scene during the load, which is what lets it
    // outlive a change of scene.
    EXPECT_EQ(ads_controller->game_object().scene_name(), "DontDestroyOnLoad");
    EXPECT_TRUE(ads_controller->consentStatus);
    EXPECT_TRUE(ads::ios_app_pause_on_background());
    EXPECT_EQ(ads::request_configuration().tag_for_child_directed_treatment,
              ads::tag_for_child_directed_treatment_unspecified);
    EXPECT_EQ(logged(kRequesting), 2u) << "two loads are asked for while starting";
    EXPECT_EQ(ads().requests().back().ad_unit_id, "rewarded-unit");

    frames(2);  // the service reports in its second frame...
    EXPECT_FALSE(GoogleAdMobController::IsInitialized());
    EXPECT_EQ(logged(kRequesting), 2u);
    frames(1);  // ...and the game hears of it in the frame after
    EXPECT_TRUE(GoogleAdMobController::IsInitialized());
    // The third request is made when the game hears that the service is up: two while starting
    // plus this one.
    EXPECT_EQ(logged(kRequesting), 3u);

    frames(2);
    EXPECT_EQ(logged(kLoaded), 1u) << "one video for all the asking";
}

// No frame runs after the load, so the service is still starting. A press is then refused without
// a line or a request, unlike a press after initialisation that finds no video, which does both.
TEST_F(RewardedVideoTest, APressBeforeInitialisationShowsAndLogsNothing) {
    load("menu", kMenu);
    const std::size_t lines = log::lines().size();
    const std::uint64_t requests = ads().request_count();
    EXPECT_FALSE(GoogleAdMobController::AdUtility->ShowRewardedAd(&screen("Levels")));
    EXPECT_EQ(log::lines().size(), lines);
    EXPECT_EQ(ads().request_count(), requests);
    EXPECT_FALSE(video().is_showing());
}

TEST_F(RewardedVideoTest, APressWithNoVideoSaysSoAndLoadsOneThatTheNextPressShows) {
    // Set before the scene loads, because the controller already asks for videos during the load
    // and those requests must fail too.
    set_fill_rate(0);
    load("menu", kMenu);
    frames(5);
    EXPECT_EQ(logged("AdmobMediationManager::HandleRewardBasedVideoFailedToLoad event received "
                     "with message: No fill."),
              1u);
    frames(30);
    const std::uint64_t requests = ads().request_count();
    // Two requests from the start and one from the initialisation; the 30 idle frames added none.
    EXPECT_EQ(requests, 3u) << "a failed load is not retried on its own";

    // The refused press makes the new request itself, so filling has to work again before it. That
    // press still returns false, and only the one after the load shows a video.
    set_fill_rate(1);
    GoogleAdMobController& controller = *GoogleAdMobController::AdUtility;
    EXPECT_FALSE(controller.ShowRewardedAd(&screen("Levels")));
    EXPECT_EQ(logged(kNotLoaded), 1u);
    EXPECT_EQ(ads().request_count(), requests + 1);
    EXPECT_FALSE(video().is_showing());
    frames(5);
    EXPECT_TRUE(controller.ShowRewardedAd(&screen("Levels")));
    EXPECT_TRUE(video().is_showing());
}

TEST_F(RewardedVideoTest, TheRewardGoesToTheScreenThatAskedLastOncePerWatchedVideo) {
    GoogleAdMobController& controller = ready();
    struct Ask {
        const char* label;
        Component* caller;
        // Running totals over all rows, not the gain of one row: the dog screen goes from 1 to 2
        // in the third row because a null caller leaves it as the listener.
        int levels, dogs;  // rewards so far
        // A caller that is not a listener replaces the one before it, so in the last row nobody is
        // paid and both totals stay as they were.
        bool unpaid;       // the no-listener line is logged
    };
    PlainScreen& plain = component_at<PlainScreen>("Plain");
    const Ask asks[] = {
        {"the level screen", &screen("Levels"), 1, 0, false},
        {"then the dog screen", &screen("Dogs"), 1, 1, false},
        {"no caller keeps the last listener", nullptr, 1, 2, false},
        {"a caller that is no listener", &plain, 1, 2, true},
    };
    for (const Ask& a : asks) {
        SCOPED_TRACE(a.label);
        // Counted before the video so that only the line this row adds is compared, whatever
        // earlier rows logged.
        const std::size_t unpaid = logged(kNoListener);
        ASSERT_TRUE(controller.ShowRewardedAd(a.caller));
        watch();
        EXPECT_EQ(screen("Levels").rewards, a.levels);
        EXPECT_EQ(screen("Dogs").rewards, a.dogs);
        EXPECT_EQ(logged(kNoListener), unpaid + (a.unpaid ? 1 : 0));
        frames(5);  // the next video loads after every close
        ASSERT_TRUE(video().is_loaded());
    }
    // All four videos log the reward event, also the last one, which had nobody to pay.
    EXPECT_EQ(logged(kRewarded), 4u);
    EXPECT_EQ(logged(kClosed), 4u);
}

TEST_F(RewardedVideoTest, AVideoClosedEarlyPaysNothingAndTheNextOneLoads) {
    GoogleAdMobController& controller = ready();
    const std::uint64_t requests = ads().request_count();
    ASSERT_TRUE(controller.ShowRewardedAd(&screen("Levels")));
    // Less than the 61 frames that watch allows for a whole video, so the reward is not yet earned
    // when the close button is pressed.
    frames(30);
    press_close();
    EXPECT_EQ(screen("Levels").rewards, 0);
    EXPECT_EQ(logged(kRewarded), 0u);
    EXPECT_EQ(logged(kClosed), 1u);
    // No frame runs between the close and this check, so the request comes from the handling of
    // the close itself.
    EXPECT_EQ(ads().request_count(), requests + 1) << "a new load is asked for at once";
    frames(5);
    EXPECT_TRUE(video().is_loaded());
}

TEST_F(RewardedVideoTest, RequestsAskForNonPersonalisedAdsExactlyWithoutConsent) {
    GoogleAdMobController& controller = ready();
    // Ends on false again to show that consent given once does not stick when it is taken back.
    for (const bool consent : {false, true, false}) {
        SCOPED_TRACE(consent);
        controller.Initialize(consent);
        // Each Initialize makes two requests at once, and both must carry the new choice. The
        // choice flips on every pass, and the start before the loop passed consent, so a request
        // left from an earlier pass would fail the check.
        for (const engine::AdLoadRecord* r :
             {&ads().requests().back(), &ads().requests()[ads().requests().size() - 2]}) {
            const ads::AdRequest& request = r->request;
            // A null pointer means that the extra was not set. With consent it must be absent
            // altogether, not merely hold another value.
            const std::string* npa = request.extra("npa");
            if (consent)
                EXPECT_EQ(npa, nullptr);
            else
                EXPECT_TRUE(npa && *npa == "1");
            EXPECT_THAT(request.test_devices(),
                        ElementsAre("SIMULATOR", "0123456789ABCDEF0123456789ABCDEF"));
            EXPECT_EQ(request.keywords().size(), 1u);
            EXPECT_EQ(request.child_directed(), ads::tag_for_child_directed_treatment_false);
            ASSERT_NE(request.extra("color_bg"), nullptr);
            EXPECT_EQ(*request.extra("color_bg"), "9B30FF");
        }
    }
}

TEST_F(RewardedVideoTest, TheTestDeviceIsASettingOfTheScene) {
    load("menu", R"({"objects": [{"name": "AdMob", "components": [{"type": "GoogleAdMobController",
      "fields": {"RewardedID": "unit", "TestDeviceID": "MYPHONE"}}]}]})");
    EXPECT_THAT(last_request().test_devices(), ElementsAre("SIMULATOR", "MYPHONE"));
    // An empty setting must add no entry at all, leaving only the simulator. The list is built
    // anew for each request, so the change shows in the next load without a new start.
    GoogleAdMobController::AdUtility->TestDeviceID.clear();
    GoogleAdMobController::AdUtility->RequestAndLoadRewardedAd();
    EXPECT_THAT(last_request().test_devices(), ElementsAre("SIMULATOR"));
}

TEST_F(RewardedVideoTest, ARepeatedInitializeStillPaysOncePerVideo) {
    load("menu", kMenu);
    GoogleAdMobController& controller = *GoogleAdMobController::AdUtility;
    controller.Initialize(true);  // as the consent step does while the first is pending
    controller.Initialize(true);
    frames(5);
    ASSERT_TRUE(controller.ShowRewardedAd(&screen("Levels")));
    watch();
    // With the scene's own start the controller was initialised three times. If each start added
    // another handler for the video's events, one video would pay three times.
    EXPECT_EQ(screen("Levels").rewards, 1);
    EXPECT_EQ(logged(kRewarded), 1u);
    EXPECT_EQ(logged(kClosed), 1u);
}

TEST_F(RewardedVideoTest, OneControllerSurvivesAndANewcomerDestroysItself) {
    GoogleAdMobController& first = ready();
    // Keeps hold of the first controller, so that the later comparison shows AdUtility still
    // points to the same object and not merely to some controller.
    const Ref<GoogleAdMobController> kept(first);
    const int starts = ads().initializations();
    load("again", R"({"objects": [{"name": "MoreAds", "components": [
      {"type": "GoogleAdMobController", "fields": {"RewardedID": "other"}}]}]})");
    // Taken before any frame runs, while the newcomer still exists; the reference reads as empty
    // once the object is destroyed.
    const Ref<GameObject> newcomer(find_object("MoreAds"));
    frames(1);
    EXPECT_FALSE(newcomer);
    EXPECT_EQ(GoogleAdMobController::AdUtility, kept);
    EXPECT_EQ(ads().initializations(), starts) << "the newcomer started nothing";
    EXPECT_TRUE(GoogleAdMobController::IsInitialized());
}

TEST_F(RewardedVideoTest, AScreenGoneBeforeItsRewardIsNotCalled) {
    GoogleAdMobController& controller = ready();
    ASSERT_TRUE(controller.ShowRewardedAd(&screen("Levels")));
    load("next", R"({"objects": [{"name": "Elsewhere"}]})");  // the screen's scene is left
    watch();
    EXPECT_EQ(logged(kRewarded), 1u);
    // The reward event still arrives, as the controller and the video outlive the scene, but the
    // listener is gone. It is treated like a missing one and logged, not called.
    EXPECT_EQ(logged(kNoListener), 1u);
}

TEST_F(RewardedVideoTest, AfterQuitTheControllerHearsNoMoreOfTheVideo) {
    GoogleAdMobController& controller = ready();
    ASSERT_TRUE(controller.ShowRewardedAd(&screen("Levels")));
    // Called directly, so the engine and the ad service keep running. The video therefore plays to
    // its end in watch, and the zero counts show that the controller no longer listens.
    controller.onApplicationQuit();
    watch();
    EXPECT_EQ(screen("Levels").rewards, 0);
    EXPECT_EQ(logged(kRewarded), 0u);
    EXPECT_EQ(logged(kClosed), 0u);
}

TEST_F(RewardedVideoTest, HooksAskForAScreenObject) {
    ready();
    Component& controller = *GoogleAdMobController::AdUtility;
    // Looks the method up by name, as a scene hook does. A hook can pass only an object, so the
    // controller has to find the listening screen among that object's components.
    const OpInfo* show = controller.type().find_op("ShowRewardedAd");
    ASSERT_NE(show, nullptr);
    ASSERT_EQ(show->arg, ArgKind::object);
    show->call(controller, Value(Ref<GameObject>(object_at("Dogs"))));
    watch();
    EXPECT_EQ(screen("Dogs").rewards, 1);
}

TEST_F(RewardedVideoTest, ANewGameStartsUninitialised) {
    ready();
    {
        // While a second engine lives it is the current one, and the state is read from it. When
        // it is gone the first engine's answer returns, so the flag belongs to the engine and is
        // not a static of the controller.
        engine::Engine next;
        EXPECT_FALSE(GoogleAdMobController::IsInitialized());
    }
    EXPECT_TRUE(GoogleAdMobController::IsInitialized());
}

// ---- the consent step ----------------------------------------------------------------------

using ConsentTest = RewardedVideoTest;

TEST_F(ConsentTest, ConsentIsRecordedOnAFreshStoreAndTheServiceStartedWhenItHasNotFinished) {
    struct Case {
        const char* label;
        bool stored;
        // Used only when stored is true; otherwise the key is deleted and this number is ignored.
        int value;
        bool initialised;
        int written;   // ConsentAccepted afterwards
        bool started;  // Initialize ran again
    };
    // The two outcomes are independent: written depends on the stored value alone and started on
    // initialised alone. A stored 5 stays 5, while a stored 0 is overwritten with 1.
    const Case cases[] = {
        {"fresh store", false, 0, false, 1, true},
        {"fresh store, service already up", false, 0, true, 1, false},
        {"recorded, service starting", true, 1, false, 1, true},
        {"recorded, service up", true, 1, true, 1, false},
        {"a zero counts as not recorded", true, 0, false, 1, true},
        {"any other value counts as recorded", true, 5, false, 5, true},
    };
    write_content("scenes/menu.json", kMenu);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All cases share one store, so the value the case before left behind has to go first.
        prefs::delete_key(Keys::ConsentAccepted);
        if (c.stored) prefs::set_int(Keys::ConsentAccepted, c.value);
        engine::Engine game(options());  // a run of its own: the service starts uninitialised
        game.use_store(&store_.store());
        ASSERT_NE(game.scenes().load_file_now("scenes/menu.json", LoadMode::single), nullptr);
        if (c.initialised) game.run_frames(3);
        // Checks the set-up: three frames are just enough for the game to hear of the
        // initialisation, and with none it is still pending.
        ASSERT_EQ(GoogleAdMobController::IsInitialized(), c.initialised);
        GoogleAdMobController& controller = *GoogleAdMobController::AdUtility;
        controller.consentStatus = false;  // shows whether it was started again
        // Taken after the scene has loaded, so the controller's own start is already in it and
        // only a start by the consent step adds one.
        const int starts = game.ads().initializations();

        // Added after the controller exists and after its frames have run, so the case decides
        // what the step finds. The single frame that follows is too short to finish a pending
        // initialisation.
        object_at("Levels").add_component(type_of<ConsentScript>());
        game.run_frames(1);
        // The default of -1 tells a key that was never written from a stored 0.
        EXPECT_EQ(prefs::get_int(Keys::ConsentAccepted, -1), c.written);
        EXPECT_EQ(game.ads().initializations(), starts + (c.started ? 1 : 0));
        EXPECT_EQ(controller.consentStatus, c.started) << "every start passes consent";
    }
}

TEST_F(ConsentTest, WithoutTheControllerTheStepIsASceneFault) {
    expect_error("field GoogleAdMobController.AdUtility");
    load("menu",
         R"({"objects": [{"name": "Consent", "components": [{"type": "ConsentScript"}]}]})");
    frames(1);
    // The step writes consent before it follows the reference to the controller, so the fault ends
    // the call with the choice already stored.
    EXPECT_EQ(prefs::get_int(Keys::ConsentAccepted), 1) << "consent is recorded all the same";
    bool reported = false;
    // One line must hold both the object with its component and the field; the parts spread over
    // several lines would not count.
    for (const log::Line& l : log::lines())
        reported =
            reported ||
            (l.level == log::Level::error &&
             l.text.find("object \"Consent\", component ConsentScript") != std::string::npos &&
             l.text.find("GoogleAdMobController.AdUtility") != std::string::npos);
    EXPECT_TRUE(reported) << "an error line names the object, the component and what is missing";
}

}  // namespace
}  // namespace pt::testing
