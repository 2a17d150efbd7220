// The character store of the level flow (scene 2): the characters stand in the scene and a
// camera rig moves to one stop per character. The player browses left and right, sees the
// price of a character not yet owned, buys it with coins from the wallet, earns 100 coins with
// a rewarded video, and goes on to the level selection (scene 3) or the endless mode (scene 5),
// or back to the main menu (scene 1).
//
// Ownership is "UnlockedPlayer" + index; character 0 is always owned. Prices are the wallet's
// product costs, by character index.
//
// For its first 5 seconds the right button stays hidden whatever the position; then
// `canvasBlack` shows and the browse buttons follow the position.
//
// Once one of LevelMode, EndlessMode or BackBtn has started the scene change, every later press
// of them is ignored: a double tap loads one scene, once.
#pragma once

#include "game/services/RewardedVideoListenrer.h"
#include "game/ui/TransitionTween.h"
#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/ui.h"

class SelectionStoreHandler : public pt::Behaviour, public RewardedVideoListenrer {
  public:
    // The characters; how many there are is the length of this list.
    pt::EditorArray<pt::Ref<pt::GameObject>> objectSelected;
    // The character shown.
    int currentSelected = 0;
    pt::Ref<pt::GameObject> cameraLookingAtPlayer;
    // One camera stop per character.
    pt::EditorArray<TransitionTween> CameraTransform;
    pt::Ref<pt::GameObject> leftButton;
    pt::Ref<pt::GameObject> rightButton;
    // Shown for an owned character.
    pt::Ref<pt::GameObject> selectPlayer;
    // Shown for a character not owned: the buy button and the price.
    pt::Ref<pt::GameObject> buyPlayer;
    pt::Ref<pt::GameObject> costOfPlayer;
    pt::Ref<pt::Text> costOfPlayerText;
    // The note that the coins do not cover the price.
    pt::Ref<pt::GameObject> notEnoughCoins;
    pt::Ref<pt::Text> UserCoinsText;
    // The shown character's material, dressed in the texture of the character shown.
    const pt::Material* parrotMaterial = nullptr;
    pt::EditorArray<const pt::Texture*> parrotTextures;
    // Played when browsing to any character but character 4.
    pt::Ref<pt::AudioSource> parrotSound;
    pt::Ref<pt::GameObject> env;
    // Shown 5 seconds after the start.
    pt::Ref<pt::GameObject> canvasBlack;
    // The watch-video button is armed.
    bool rewadedVideoFlag = true;

    // The loading screen of LevelMode and EndlessMode.
    pt::Ref<pt::GameObject> loadingPanel;
    pt::Ref<pt::Text> loading_Text;
    pt::Ref<pt::Image> LoadingBar;

    void start() override;

    // true: the next character, false: the previous one. A step past either end does nothing.
    void leftRightState(bool temp);
    void ChangeCameraPosition();
    void DelaycanvasBlack();
    void buyProduct();
    void updateCoins();
    void PlayButtonClickSound();
    void LevelMode();
    void EndlessMode();
    void BackBtn();
    void WatchVideoToEarnCoin();
    void RewadedVideoToggle();
    // The video earned its reward: 100 coins.
    void RewardedVideoComplete() override;

    static void reflect(pt::TypeBuilder<SelectionStoreHandler>& t);

  private:
    void RefreshButtonsAndOwnership();
    bool Owned(int character) const;
    // Starts the scene change unless one has already started.
    bool BeginSceneChange();
    pt::Routine LoadScene(int scene);

    bool sceneChangeStarted_ = false;
};
