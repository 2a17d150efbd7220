// What a screen that offers a rewarded video implements. It asks with
// GoogleAdMobController::AdUtility->ShowRewardedAd(this) and grants its own reward when told.
#pragma once

class RewardedVideoListenrer {
  public:
    virtual ~RewardedVideoListenrer() = default;
    // The video this screen asked for earned its reward: grant it now. Called once per reward,
    // and never when the video could not be shown, failed or was closed early.
    virtual void RewardedVideoComplete() = 0;
};
