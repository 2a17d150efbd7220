// Stands in for the rewarded video service until it is part of the game: the same shape as
// the real controller (AdUtility, IsInitialized, ShowRewardedAd with the asking screen), and
// nothing else. Only the build sees it, and only while src/services/ has no controller of its
// own; tests drive it through its public members.
#pragma once

#include "platform/handle.h"
#include "platform/object.h"
#include "services/RewardedVideoListenrer.h"

class GoogleAdMobController : public pt::Behaviour {
  public:
    static inline pt::Ref<GoogleAdMobController> AdUtility;
    static inline bool initialized = false;
    static bool IsInitialized() { return initialized; }

    // Whether a video is ready to show; how many times a screen asked.
    bool loaded = true;
    int asked = 0;
    pt::Ref<pt::Component> RewardedcallbackObj;

    bool ShowRewardedAd(pt::Component* callingScript) {
        ++asked;
        if (!initialized || !loaded) return false;
        if (callingScript) RewardedcallbackObj = callingScript;
        return true;
    }
    // The shown video earned its reward: the screen that asked last is told.
    void Reward() {
        auto* listener = dynamic_cast<RewardedVideoListenrer*>(RewardedcallbackObj.get());
        if (listener) listener->RewardedVideoComplete();
    }
};
