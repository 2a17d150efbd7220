// The dog panel of the quest flow's menu. The dogs stand in the menu's 3D scene and a camera
// rig moves from stop to stop between them; the player browses them, sees each dog's stats
// card and badge price, buys a locked dog with gold badges ("GoldCollected") or unlocks it with
// a rewarded video, and selects an owned dog ("SelectedDog"). Some dogs come free once the
// quest progress reaches given values, each only once.
//
// Browsing (next, previous) and the camera (Next, Previous) keep separate indices: the scene
// wires each browse button to both. The badge balance is read when the panel opens and after a
// purchase, not while it stays open.
#pragma once

#include "game/services/RewardedVideoListenrer.h"
#include "game/ui/TransitionTween.h"
#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/ui.h"

class Dog_Selection : public pt::Behaviour, public RewardedVideoListenrer {
  public:
    // The dogs; the starting-dog search covers this many.
    pt::EditorArray<pt::Ref<pt::GameObject>> characters;
    // One per dog: its lock overlay (shown while locked), stats card and badge price display.
    pt::EditorArray<pt::Ref<pt::GameObject>> locks;
    pt::EditorArray<pt::Ref<pt::GameObject>> characters_stats;
    pt::EditorArray<pt::Ref<pt::GameObject>> Badges_required;
    // The price of each dog in gold badges.
    pt::EditorArray<int> Coins_Required;
    pt::Ref<pt::GameObject> next_btn;
    pt::Ref<pt::GameObject> previous_btn;
    // Shown for an owned dog.
    pt::Ref<pt::GameObject> select_btn;
    // Shown for a locked dog; the buy button sits inside Dog_Price.
    pt::Ref<pt::GameObject> video_btn;
    pt::Ref<pt::GameObject> Dog_Price;
    pt::Ref<pt::GameObject> NotEnoughCoins;
    pt::Ref<pt::Text> GoldCoinstext;
    // The badge balance as last read.
    int Gold_Coins = 0;
    // The rig the camera stops move, and one stop per dog.
    pt::Ref<pt::GameObject> cameraObject;
    pt::EditorArray<TransitionTween> CameraTransform;
    // The current camera stop and the current dog.
    int index = 0;
    int count = 0;
    // The watch-video button is armed; it rests for 5 s after each press.
    bool rewadedVideoFlag = true;

    void on_enable() override;

    // Browse to the next or previous dog.
    void next();
    void previous();
    // Move the camera to the next or previous stop, wrapping around.
    void Next();
    void Previous();
    void Buy();
    void select_button();
    void show_rewarded();
    void RewadedVideoToggle();
    void RewardedVideoComplete() override;

    static void reflect(pt::TypeBuilder<Dog_Selection>& t);

  private:
    void GrantByProgress();
    int StartingDog();
    void ShowBrowseButtons();
    // Shows the lock, the select button, the video button and the price of dog `count`.
    void RefreshLockState();
    // Shows the stats card and badge display of `shown` and hides those of `hidden`.
    void SwapCards(int shown, int hidden);
    void ShowBalance();
    void MoveCamera();

    // The dog that was current when its video was shown: the reward is for that dog.
    int rewardedDog_ = -1;
};
