#include "quest_flow/menus/Dog_Selection.h"

#include <string>

#include "game/audio/SoundManager_Script.h"
#include "game/services/GoogleAdMobController.h"
#include "platform/log.h"
#include "platform/store.h"

namespace {

// The browse buttons know eight dogs, whatever the arrays hold: next hides at dog 7.
constexpr int LastDog = 7;
// Seconds of game time the watch-video button rests after a press.
constexpr double VideoButtonRest = 5;

std::string UnlockKey(int dog) {
    return "char_unlock" + std::to_string(dog);
}

// A dog granted for free once a progress key holds exactly `value`; `flag` records the grant,
// so that it is made only once.
struct ProgressGrant {
    int dog;
    const char* progressKey;
    int value;
    const char* flag;
};
constexpr ProgressGrant Grants[] = {
    {1, "unlockLevel_mode1", 4, "unlockLevel_Dog1_Dialoge"},
    {2, "unlockLevel_mode1", 9, "unlockLevel_Dog2_Dialoge"},
    {3, "unlockLevel_mode2", 6, "unlockLevel_Dog3_Dialoge"},
};

void ClickSound() {
    if (SoundManager_Script::_instance) SoundManager_Script::_instance->buttonClickSound();
}

}  // namespace

void Dog_Selection::reflect(pt::TypeBuilder<Dog_Selection>& t) {
    using D = Dog_Selection;
    t.field("characters", &D::characters)
        .field("locks", &D::locks)
        .field("characters_stats", &D::characters_stats)
        .field("Badges_required", &D::Badges_required)
        .field("Coins_Required", &D::Coins_Required)
        .field("next_btn", &D::next_btn)
        .field("previous_btn", &D::previous_btn)
        .field("select_btn", &D::select_btn)
        .field("video_btn", &D::video_btn)
        .field("Dog_Price", &D::Dog_Price)
        .field("NotEnoughCoins", &D::NotEnoughCoins)
        .field("GoldCoinstext", &D::GoldCoinstext)
        .field("Gold_Coins", &D::Gold_Coins)
        .field("cameraObject", &D::cameraObject)
        .field("CameraTransform", &D::CameraTransform)
        .field("index", &D::index)
        .field("count", &D::count)
        .field("rewadedVideoFlag", &D::rewadedVideoFlag)
        .op("next", &D::next)
        .op("previous", &D::previous)
        .op("Next", &D::Next)
        .op("Previous", &D::Previous)
        .op("Buy", &D::Buy)
        .op("select_button", &D::select_button)
        .op("show_rewarded", &D::show_rewarded)
        .op("RewadedVideoToggle", &D::RewadedVideoToggle)
        .op("RewardedVideoComplete", &D::RewardedVideoComplete);
}

void Dog_Selection::on_enable() {
    // Written back so that the key exists from the first opening on.
    pt::prefs::set_int("GoldCollected", pt::prefs::get_int("GoldCollected", 0));
    ShowBalance();
    pt::prefs::set_int(UnlockKey(0), 1);  // the first dog is always owned
    GrantByProgress();
    index = count = StartingDog();
    MoveCamera();
    ShowBrowseButtons();
    RefreshLockState();
    // The cards follow the dog the panel opens on, not the one last browsed to or the one the
    // scene shows at first.
    for (int dog = 0; dog < characters_stats.size(); ++dog)
        characters_stats[dog]->set_active(dog == count);
    for (int dog = 0; dog < Badges_required.size(); ++dog)
        Badges_required[dog]->set_active(dog == count);
}

void Dog_Selection::GrantByProgress() {
    for (const ProgressGrant& g : Grants) {
        // Exactly the value: progress that jumps past it between two openings grants nothing.
        if (pt::prefs::get_int(g.progressKey, 0) != g.value) continue;
        if (pt::prefs::get_int(g.flag, 0) != 0) continue;
        pt::prefs::set_int(UnlockKey(g.dog), 1);
        pt::prefs::set_int(g.flag, 1);
    }
}

// The last owned dog before the first locked one; the first dog when every dog is owned.
int Dog_Selection::StartingDog() {
    for (int dog = 0; dog < characters.size(); ++dog)
        if (pt::prefs::get_int(UnlockKey(dog), 0) == 0) return dog - 1;
    return 0;
}

void Dog_Selection::ShowBrowseButtons() {
    previous_btn->set_active(count > 0);
    next_btn->set_active(count < LastDog);
}

void Dog_Selection::RefreshLockState() {
    const bool unlocked = pt::prefs::get_int(UnlockKey(count), 0) == 1;
    locks[count]->set_active(!unlocked);
    select_btn->set_active(unlocked);
    video_btn->set_active(!unlocked);
    Dog_Price->set_active(!unlocked);
}

void Dog_Selection::SwapCards(int shown, int hidden) {
    characters_stats[shown]->set_active(true);
    characters_stats[hidden]->set_active(false);
    Badges_required[shown]->set_active(true);
    Badges_required[hidden]->set_active(false);
}

void Dog_Selection::ShowBalance() {
    Gold_Coins = pt::prefs::get_int("GoldCollected", 0);
    pt::require(GoldCoinstext).text = std::to_string(Gold_Coins);
}

void Dog_Selection::next() {
    ClickSound();
    ++count;
    ShowBrowseButtons();
    RefreshLockState();
    SwapCards(count, count - 1);
}

void Dog_Selection::previous() {
    ClickSound();
    --count;
    ShowBrowseButtons();
    RefreshLockState();
    SwapCards(count, count + 1);
}

void Dog_Selection::Next() {
    if (++index >= CameraTransform.size()) index = 0;
    MoveCamera();
}

void Dog_Selection::Previous() {
    if (--index < 0) index = CameraTransform.size() - 1;
    MoveCamera();
}

// A move that starts while another runs leaves it running: the later one wins where both
// move the rig.
void Dog_Selection::MoveCamera() {
    MoveCameraTo(pt::require(cameraObject), CameraTransform[index]);
}

void Dog_Selection::Buy() {
    ClickSound();
    // The buy control hides for an owned dog; a press that still reaches it (a hook, a double
    // tap in the frame it hides) must not take the price a second time.
    if (pt::prefs::get_int(UnlockKey(count), 0) == 1) return;
    const int price = Coins_Required[count];
    if (Gold_Coins < price) {
        pt::require(NotEnoughCoins).set_active(true);
        return;
    }
    pt::log::info(std::to_string(Gold_Coins) + "  before  ");
    Gold_Coins -= price;
    pt::log::info(std::to_string(Gold_Coins) + "  after  ");
    pt::prefs::set_int("GoldCollected", Gold_Coins);
    ShowBalance();
    pt::prefs::set_int(UnlockKey(count), 1);
    RefreshLockState();
}

void Dog_Selection::select_button() {
    ClickSound();
    pt::prefs::set_int("SelectedDog", count);
}

void Dog_Selection::show_rewarded() {
    ClickSound();
    if (!rewadedVideoFlag) return;
    GoogleAdMobController& ads =
        pt::require(GoogleAdMobController::AdUtility, "GoogleAdMobController.AdUtility");
    // Only a video that shows can pay; a refused one leaves an earlier video's dog in place.
    if (ads.ShowRewardedAd(this)) rewardedDog_ = count;
    rewadedVideoFlag = false;
    invoke(&Dog_Selection::RewadedVideoToggle, VideoButtonRest);
}

void Dog_Selection::RewadedVideoToggle() {
    rewadedVideoFlag = true;
}

// The reward is for the dog the player asked about, even when they browsed on while the
// video played.
void Dog_Selection::RewardedVideoComplete() {
    if (rewardedDog_ < 0) return;
    pt::prefs::set_int(UnlockKey(rewardedDog_), 1);
    if (rewardedDog_ != count && locks.in_range(rewardedDog_))
        locks[rewardedDog_]->set_active(false);
    RefreshLockState();
}
