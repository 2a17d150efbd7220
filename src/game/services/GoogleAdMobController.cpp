#include "game/services/GoogleAdMobController.h"

#include <string>

#include "platform/log.h"

namespace {

// The one targeting keyword every request carries.
constexpr const char* kKeyword = "game";

// Names the handlers are registered under: registering again under the same name replaces the
// earlier handler instead of adding a second one.
constexpr const char* kLoaded = "HandleRewardBasedVideoLoaded";
constexpr const char* kFailedToLoad = "HandleRewardBasedVideoFailedToLoad";
constexpr const char* kRewarded = "HandleRewardBasedVideoRewarded";
constexpr const char* kClosed = "HandleRewardBasedVideoClosed";

RewardedVideoListenrer* as_listener(pt::Component* c) {
    return dynamic_cast<RewardedVideoListenrer*>(c);
}

}  // namespace

void GoogleAdMobController::awake() {
    if (AdUtility) {
        pt::destroy(game_object());
        return;
    }
    AdUtility = this;
    pt::dont_destroy_on_load(game_object());
    Initialize(true);
}

void GoogleAdMobController::Initialize(bool consent) {
    consentStatus = consent;
    pt::ads::set_ios_app_pause_on_background(true);
    pt::ads::RequestConfiguration configuration;
    configuration.tag_for_child_directed_treatment =
        pt::ads::tag_for_child_directed_treatment_unspecified;

    // Reported on the service's thread: the rest waits for the next frame on the main thread.
    // The controller is held by handle, since by then it may be gone.
    const pt::Ref<GoogleAdMobController> self(this);
    pt::ads::initialize([self](const pt::ads::InitializationStatus&) {
        pt::ads::execute_in_update([self] {
            isInitialized.set();
            if (GoogleAdMobController* c = self.get()) c->RequestAndLoadRewardedAd();
        });
    });
    pt::ads::set_request_configuration(configuration);

    rewardBasedVideo = pt::ads::RewardBasedVideoAd::instance();
    RequestAndLoadRewardedAd();

    // The consent step calls Initialize again while the first one is pending. Registered under
    // their own names, the handlers replace themselves, so one reward event still pays once.
    rewardBasedVideo.on_ad_loaded().add(
        id(), kLoaded, [this](const pt::ads::AdEventArgs& a) { HandleRewardBasedVideoLoaded(a); });
    rewardBasedVideo.on_ad_failed_to_load().add(id(), kFailedToLoad,
                                                [this](const pt::ads::AdFailedToLoadEventArgs& a) {
                                                    HandleRewardBasedVideoFailedToLoad(a);
                                                });
    rewardBasedVideo.on_ad_rewarded().add(
        id(), kRewarded, [this](const pt::ads::Reward& r) { HandleRewardBasedVideoRewarded(r); });
    rewardBasedVideo.on_ad_closed().add(
        id(), kClosed, [this](const pt::ads::AdEventArgs& a) { HandleRewardBasedVideoClosed(a); });

    RequestAndLoadRewardedAd();
}

bool GoogleAdMobController::ShowRewardedAd(pt::Component* callingScript) {
    return showFor(callingScript != nullptr, as_listener(callingScript) ? callingScript : nullptr);
}

bool GoogleAdMobController::ShowRewardedAdFor(pt::GameObject* screen) {
    pt::Component* listener = nullptr;
    if (screen) {
        for (const auto& c : screen->components()) {
            if (as_listener(c.get())) {
                listener = c.get();
                break;
            }
        }
    }
    return showFor(screen != nullptr, listener);
}

bool GoogleAdMobController::showFor(bool asked, pt::Component* listener) {
    if (!isInitialized) return false;
    if (!rewardBasedVideo.is_loaded()) {
        log("Cant Show Rewarded Video, Ad not Loaded Yet.");
        RequestAndLoadRewardedAd();
        return false;
    }
    if (asked) RewardedcallbackObj = listener;
    rewardBasedVideo.show();
    return true;
}

void GoogleAdMobController::RequestAndLoadRewardedAd() {
    pt::log::info("Requesting Rewarded Ad.");
    rewardBasedVideo.load_ad(CreateAdRequest(), RewardedID);
}

void GoogleAdMobController::ShowAdvertisements() {
    RequestAndLoadRewardedAd();
}

void GoogleAdMobController::onApplicationQuit() {
    try {
        rewardBasedVideo.on_ad_loaded().remove(id(), kLoaded);
        rewardBasedVideo.on_ad_failed_to_load().remove(id(), kFailedToLoad);
        rewardBasedVideo.on_ad_rewarded().remove(id(), kRewarded);
        rewardBasedVideo.on_ad_closed().remove(id(), kClosed);
    } catch (...) {
        // Quitting goes on whatever the service says.
    }
}

pt::ads::AdRequest GoogleAdMobController::CreateAdRequest() const {
    pt::ads::AdRequest::Builder builder;
    builder.add_test_device(pt::ads::simulator_id);
    if (!TestDeviceID.empty()) builder.add_test_device(TestDeviceID);
    builder.add_keyword(kKeyword).tag_for_child_directed_treatment(false).add_extra("color_bg",
                                                                                    "9B30FF");
    if (!consentStatus) builder.add_extra("npa", "1");
    return builder.build();
}

RewardedVideoListenrer* GoogleAdMobController::callbackListener() const {
    return as_listener(RewardedcallbackObj.get());
}

void GoogleAdMobController::HandleRewardBasedVideoLoaded(const pt::ads::AdEventArgs&) {
    log("HandleRewardBasedVideoLoaded event received");
}

void GoogleAdMobController::HandleRewardBasedVideoFailedToLoad(
    const pt::ads::AdFailedToLoadEventArgs& args) {
    // No retry here: the next close, show attempt or initialisation loads again.
    log("HandleRewardBasedVideoFailedToLoad event received with message: " + args.message);
}

void GoogleAdMobController::HandleRewardBasedVideoRewarded(const pt::ads::Reward&) {
    log("Rewarded Video Complete User Shall be rewarded");
    // The reward is the screen's own; what the network says the video earned does not count.
    if (RewardedVideoListenrer* listener = callbackListener())
        listener->RewardedVideoComplete();
    else
        log("Call Back Object is Null, Cant Reward Users. Needs a Fix in Code.");
}

void GoogleAdMobController::HandleRewardBasedVideoClosed(const pt::ads::AdEventArgs&) {
    log("HandleRewardBasedVideoClosed event received");
    RequestAndLoadRewardedAd();
}

void GoogleAdMobController::log(std::string_view msg) const {
    pt::log::info("AdmobMediationManager::" + std::string(msg));
}

void GoogleAdMobController::reflect(pt::TypeBuilder<GoogleAdMobController>& t) {
    using Self = GoogleAdMobController;
    t.field("RewardedID", &Self::RewardedID)
        .field("TestDeviceID", &Self::TestDeviceID)
        .field("consentStatus", &Self::consentStatus)
        .op("Initialize", &Self::Initialize)
        .op("ShowRewardedAd", &Self::ShowRewardedAdFor)
        .op("RequestAndLoadRewardedAd", &Self::RequestAndLoadRewardedAd)
        .op("ShowAdvertisements", &Self::ShowAdvertisements)
        .op("onApplicationQuit", &Self::onApplicationQuit);
}
