// The level selection of the level flow (scene 3): the levels as a horizontal strip of
// entries. Every entry up to the highest unlocked level ("TotalLevelsUnlocked") is opened, that
// level is highlighted and the strip scrolls so that it comes into view. Picking an open level
// stores its index under "SelectedLevel" and loads the level gameplay (scene 4) behind the
// loading panel. A rewarded video unlocks one more level.
//
// The strip's length is the scene's: the children of `levelsParent`, in order, are levels 0,
// 1, 2, ... An entry's child 0 holds the lock overlay as its own child 0 (active: locked); the
// entry carries a disabled TransformTweener, enabled as the highlight of the next level.
//
// The scroll: the strip steps left from x = `location` by 25 units a frame and stops at the
// last position above `location` - 530 x the highest unlocked index, at y = -21.9 (an entry
// is 530 units wide). With only level 0 open it stays where the scene put it. A strip with a
// RectTransform moves by its anchored position (and its local z), as interface elements do.
//
// Once selectLevel or BackBtn has started the scene change, every later press of them is
// ignored.
#pragma once

#include "game/services/RewardedVideoListenrer.h"
#include "platform/editor_array.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

class LevelSelection : public pt::Behaviour, public RewardedVideoListenrer {
  public:
    pt::Ref<pt::GameObject> levelsParent;
    // The entries, rebuilt from the children of levelsParent on the first frame.
    pt::EditorArray<pt::Ref<pt::GameObject>> Levels;
    // "TotalLevelsUnlocked" as last read.
    int totalLevelsUnlocked = 0;
    pt::Ref<pt::Text> UserCoinsText;
    // The strip the scroll moves.
    pt::Ref<pt::GameObject> levelbar;
    // Where the scroll starts.
    int location = 2050;
    // The watch-video button is armed.
    bool rewadedVideoFlag = true;

    // The loading screen of selectLevel.
    pt::Ref<pt::GameObject> loadingPanel;
    pt::Ref<pt::Text> loading_Text;
    pt::Ref<pt::Image> LoadingBar;

    void start() override;

    // Plays level temp (from 0) if it is open.
    void selectLevel(int temp);
    void updateCoins();
    void PlayButtonClickSound();
    void BackBtn();
    void WatchVideoToUnlockLevel();
    void RewadedVideoToggle();
    // The video earned its reward: one more level opens, unless the last one is open already.
    void RewardedVideoComplete() override;

    static void reflect(pt::TypeBuilder<LevelSelection>& t);

  private:
    void initLevelSelection();
    pt::Routine LevelPositionSetting();
    void PlaceStrip(float x);
    pt::Routine LoadScene();
    // The lock overlay of entry `level`.
    pt::GameObject& Lock(int level);

    pt::RoutineId scrolling_;
    bool sceneChangeStarted_ = false;
};
