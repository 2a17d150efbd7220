/*
 * Builds the level strip from the scene's children and keeps it in step with the stored unlock
 * count. On start the entries are collected first, because the step that opens locks, highlights a
 * level and starts the scroll works on that list. A rewarded video raises the stored count and
 * runs the same step again, so both paths end in the same display. The lock overlays double as the
 * rule: whether a level may be played is read from its overlay, not from the count.
 */
#include "level_flow/menus/LevelSelection.h"

#include <algorithm>
#include <string>

#include "game/services/GoogleAdMobController.h"
#include "game/state/PrefsKeys.h"
#include "game/ui/CoinCounter.h"
#include "game/ui/TransformTweener.h"
#include "level_flow/menus/LevelFlowInstances.h"
#include "level_flow/menus/LevelScenes.h"
#include "level_flow/menus/LoadProgress.h"
#include "platform/fault.h"
#include "platform/scene.h"
#include "platform/store.h"

namespace {
constexpr int EntryWidth = 530;
constexpr int ScrollStep = 25;
constexpr float StripY = -21.9f;
// In effect one frame.
constexpr double ScrollWait = 0.001;
constexpr double VideoButtonRearm = 5.0;
}  // namespace

void LevelSelection::reflect(pt::TypeBuilder<LevelSelection>& t) {
    using Self = LevelSelection;
    t.field("levelsParent", &Self::levelsParent)
        .field("Levels", &Self::Levels)
        .field("totalLevelsUnlocked", &Self::totalLevelsUnlocked)
        .field("UserCoinsText", &Self::UserCoinsText)
        .field("levelbar", &Self::levelbar)
        .field("location", &Self::location)
        .field("rewadedVideoFlag", &Self::rewadedVideoFlag)
        .field("loadingPanel", &Self::loadingPanel)
        .field("loading_Text", &Self::loading_Text)
        .field("LoadingBar", &Self::LoadingBar)
        .op("selectLevel", &Self::selectLevel)
        .op("updateCoins", &Self::updateCoins)
        .op("PlayButtonClickSound", &Self::PlayButtonClickSound)
        .op("BackBtn", &Self::BackBtn)
        .op("WatchVideoToUnlockLevel", &Self::WatchVideoToUnlockLevel)
        .op("RewadedVideoToggle", &Self::RewadedVideoToggle)
        .op("RewardedVideoComplete", &Self::RewardedVideoComplete);
}

void LevelSelection::start() {
    const pt::Transform& parent = levelsParent->transform();
    // Levels is also a scene field, so entries loaded with the scene are dropped first; otherwise
    // they would shift every index away from its level.
    Levels.clear();
    for (int i = 0; i < parent.child_count(); ++i) Levels.push_back(&parent.child(i).game_object());
    initLevelSelection();
    updateCoins();
}

// Checks the index and both child steps before following them, so a wrongly built strip is
// reported with the entry's path and index. The code after each check relies on scene_fault not
// returning.
pt::GameObject& LevelSelection::Lock(int level) {
    if (level < 0 || level >= static_cast<int>(Levels.size()))
        pt::scene_fault("level " + std::to_string(level) + " has no entry on the level strip (" +
                        std::to_string(Levels.size()) + " entries)");
    pt::GameObject& entry = *Levels[level];
    const pt::Transform& t = entry.transform();
    if (t.child_count() == 0 || t.child(0).child_count() == 0)
        pt::scene_fault("level entry \"" + entry.path() + "\" (Levels[" + std::to_string(level) +
                        "]) has no lock overlay: child 0 must hold it as its child 0");
    return t.child(0).child(0).game_object();
}

void LevelSelection::initLevelSelection() {
    // Must come before the clamp: with no entries its upper bound would be -1, below the lower
    // bound 0, which std::clamp does not allow.
    if (Levels.empty()) pt::scene_fault("the level strip has no entries");
    // A store that counts more levels than the strip has entries (a level added to the
    // gameplay without its card, or an older build's store) opens them all, and one that
    // counts fewer than none opens the first.
    totalLevelsUnlocked =
        std::clamp(pt::prefs::get_int(Keys::TotalLevelsUnlocked, Keys::DefaultInt), 0,
                   static_cast<int>(Levels.size()) - 1);
    // The bound is inclusive, since the count is really the highest open index: a stored 2 opens
    // levels 0, 1 and 2. With 10 entries, a stored 12 has become 9 by now.
    for (int i = 0; i <= totalLevelsUnlocked; ++i) Lock(i).set_active(false);

    const int highlighted = totalLevelsUnlocked;
    pt::GameObject& entry = *Levels[highlighted];
    auto* highlight = entry.get_component<TransformTweener>();
    if (!highlight)
        pt::scene_fault("level entry \"" + entry.path() + "\" (Levels[" +
                        std::to_string(highlighted) +
                        "]) has no TransformTweener to highlight it with");
    highlight->set_enabled(true);

    // A scroll still running (a video's unlock right after the scene opened) gives way to
    // the new one, so only one moves the strip.
    stop_routine(scrolling_);
    scrolling_ = start_routine(LevelPositionSetting());
}

pt::Routine LevelSelection::LevelPositionSetting() {
    // With level 2 open and `location` 2050, a is 1060 and the loop runs while x is above 990: the
    // strip is placed at 2050, 2025 and so on, and rests at 1000. For level 0, a is 0 and the loop
    // never runs.
    const int a = totalLevelsUnlocked * EntryWidth;
    for (int x = location; x > location - a; x -= ScrollStep) {
        co_await pt::wait_seconds(ScrollWait);
        PlaceStrip(static_cast<float>(x));
    }
}

void LevelSelection::PlaceStrip(float x) {
    pt::GameObject& bar = *levelbar;
    // A bar without a RectTransform is moved by the local position alone.
    if (auto* rect = bar.get_component<pt::RectTransform>()) rect->anchored_position = {x, StripY};
    bar.transform().set_local_position({x, StripY, 0});
}

void LevelSelection::selectLevel(int temp) {
    if (sceneChangeStarted_) return;
    // Tested before the flag is set, so pressing a locked level leaves the other buttons working.
    // The overlay's own active state counts, whether or not its parents are shown.
    if (Lock(temp).active_self()) return;
    sceneChangeStarted_ = true;
    // Stored before the load begins, so the choice is in place for the gameplay scene.
    pt::prefs::set_int(Keys::SelectedLevel, temp);
    start_routine(LoadScene());
}

pt::Routine LevelSelection::LoadScene() {
    co_await LoadProgress(LevelScenes::Gameplay, loadingPanel, loading_Text, LoadingBar);
}

void LevelSelection::updateCoins() {
    // Nothing here listens to the wallet, so the text is only as fresh as the last call.
    CoinCounter::Show(*UserCoinsText, LevelFlowWallet().getTotalEarnedCoins());
}

void LevelSelection::PlayButtonClickSound() {
    LevelFlowSounds().playButtonClickSound();
}

void LevelSelection::BackBtn() {
    if (sceneChangeStarted_) return;
    sceneChangeStarted_ = true;
    pt::scenes::load_async(LevelScenes::MainMenu);
}

void LevelSelection::WatchVideoToUnlockLevel() {
    if (!rewadedVideoFlag) return;
    // Whether a video could be shown or not, the button re-arms after 5 seconds.
    pt::require(GoogleAdMobController::AdUtility, "GoogleAdMobController.AdUtility")
        .ShowRewardedAd(this);
    rewadedVideoFlag = false;
    // The button comes back by time alone, not by the outcome of the video.
    invoke(&LevelSelection::RewadedVideoToggle, VideoButtonRearm);
}

void LevelSelection::RewadedVideoToggle() {
    // Arms the button and never disarms it, so a repeated call changes nothing.
    rewadedVideoFlag = true;
}

void LevelSelection::RewardedVideoComplete() {
    // Read again from the store, because the member holds the value clamped to the strip. With 10
    // entries a stored 3 becomes 4, while a stored 9 is left as it is.
    totalLevelsUnlocked = pt::prefs::get_int(Keys::TotalLevelsUnlocked, Keys::DefaultInt);
    if (totalLevelsUnlocked < Levels.size() - 1)
        pt::prefs::set_int(Keys::TotalLevelsUnlocked, totalLevelsUnlocked + 1);
    // Reads the new count back, opens its lock and scrolls again from `location`, even when no
    // level was added.
    initLevelSelection();
}
