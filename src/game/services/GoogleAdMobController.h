// The one front of the ad service for rewarded videos. It starts the service, keeps a video
// loaded, shows it when a screen asks, and tells that screen when the video earned its reward;
// the screen decides what the reward is. One controller survives every scene change; a copy
// that a later scene brings along destroys its own object.
//
// Log lines begin "AdmobMediationManager::", except "Requesting Rewarded Ad.".
#pragma once

#include <string>
#include <string_view>

#include "game/services/RewardedVideoListenrer.h"
#include "platform/ads.h"
#include "platform/handle.h"
#include "platform/object.h"

class GoogleAdMobController : public pt::Behaviour {
  public:
    // The controller every screen asks; set by the first one created.
    static inline pt::Ref<GoogleAdMobController> AdUtility;
    // Whether the service has reported its initialisation complete in this run.
    static bool IsInitialized() { return static_cast<bool>(isInitialized); }

    // The ad unit of the rewarded video.
    std::string RewardedID;
    // Registered as a test device with every request, beside the service's simulator. A setting
    // of the scene; empty registers the simulator only.
    std::string TestDeviceID = "0123456789ABCDEF0123456789ABCDEF";
    pt::ads::RewardBasedVideoAd rewardBasedVideo;
    // The listener that receives the next reward; kept after use. A weak handle to the screen's
    // component: the screen that asked may be gone by the time the reward comes.
    pt::Ref<pt::Component> RewardedcallbackObj;
    // Whether the user consented to personalised ads: without consent every request asks for
    // non-personalised ones.
    bool consentStatus = false;

    void awake() override;

    void Initialize(bool consent);
    // Shows the loaded video for a screen; false when nothing could be shown. A screen that does
    // not implement RewardedVideoListenrer is remembered as no listener; nullptr keeps the
    // listener of the last request.
    bool ShowRewardedAd(pt::Component* callingScript);
    void RequestAndLoadRewardedAd();
    void ShowAdvertisements();
    // Unregisters the handlers of the rewarded video's events.
    void onApplicationQuit();

    void HandleRewardBasedVideoLoaded(const pt::ads::AdEventArgs& args);
    void HandleRewardBasedVideoFailedToLoad(const pt::ads::AdFailedToLoadEventArgs& args);
    void HandleRewardBasedVideoRewarded(const pt::ads::Reward& reward);
    void HandleRewardBasedVideoClosed(const pt::ads::AdEventArgs& args);

    static void reflect(pt::TypeBuilder<GoogleAdMobController>& t);

  private:
    static inline pt::ads::RunFlag isInitialized;

    void log(std::string_view msg) const;
    pt::ads::AdRequest CreateAdRequest() const;
    // For hooks and scenarios: the object's first component that is a listener asks.
    bool ShowRewardedAdFor(pt::GameObject* screen);
    // asked: a screen asked (else the last listener stays); listener: it, if it is one.
    bool showFor(bool asked, pt::Component* listener);
    RewardedVideoListenrer* callbackListener() const;
};
