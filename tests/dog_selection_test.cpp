// The dog panel of the quest menu on a small panel scene: the dog it opens on for each way of
// owning dogs, the free dogs that progress grants once, browsing and its buttons, the camera
// stops, buying with badges, the rewarded unlock, selecting; and the gameplay dog dressed in
// the chosen coat.
#include "quest_flow/menus/Dog_Selection.h"

#include <gmock/gmock.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ad_service_fixture.h"
#include "game/services/GoogleAdMobController.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "quest_flow/world/Dog_material_set.h"
#include "test_support.h"

using pt::testing::component_at;

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

struct PanelSpec {
    int dogs = 8;
    // Prices in badges, one per dog; dog i costs 10 * i when left empty.
    std::vector<int> prices = {};
    // Each camera stop's yaw and duration; stop i stands at (4 i, 1, -3), facing dog i.
    std::vector<float> stopYaw = {};
    float duration = 3;
};

std::string List(int n, const std::string& prefix) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? ", \"" : "\"") + prefix + std::to_string(i) + "\"";
    return "[" + out + "]";
}

// The panel: dogs with their lock overlays, stats cards and badge displays, the browse, select,
// video and buy buttons, the balance, the camera rig and its stops, and the video service.
std::string PanelScene(const PanelSpec& spec) {
    std::string dogs, stops, cards, badges, prices, stopList;
    for (int i = 0; i < spec.dogs; ++i) {
        const std::string n = std::to_string(i);
        dogs += std::string(i ? ", " : "") + R"({"name": "Dog)" + n +
                R"(", "children": [{"name": "Lock"}]})";
        const float yaw = i < int(spec.stopYaw.size()) ? spec.stopYaw[i] : 0.0f;
        stops += std::string(i ? ", " : "") + R"({"name": "Stop)" + n + R"(", "position": [)" +
                 std::to_string(4 * i) + R"(, 1, -3], "rotation": [0, )" + std::to_string(yaw) +
                 ", 0]}";
        stopList += std::string(i ? ", " : "") + R"({"endingTransform": "Stops/Stop)" + n +
                    R"(", "tweenDuration": )" + std::to_string(spec.duration) + "}";
        cards += std::string(i ? ", " : "") + R"({"name": "Card)" + n + R"(", "active": )" +
                 (i == 0 ? "true" : "false") + "}";
        badges += std::string(i ? ", " : "") + R"({"name": "Badge)" + n + R"(", "active": )" +
                  (i == 0 ? "true" : "false") + "}";
        const int price = i < int(spec.prices.size()) ? spec.prices[i] : 10 * i;
        prices += std::string(i ? ", " : "") + std::to_string(price);
    }
    std::string locks;
    for (int i = 0; i < spec.dogs; ++i)
        locks += std::string(i ? ", " : "") + "\"Dogs/Dog" + std::to_string(i) + "/Lock\"";
    return R"({"objects": [
  {"name": "Ads", "components": [{"type": "GoogleAdMobController",
    "fields": {"RewardedID": "dog-unit"}}]},
  {"name": "Rig"},
  {"name": "Stops", "children": [)" +
           stops + R"(]},
  {"name": "Dogs", "children": [)" +
           dogs + R"(]},
  {"name": "Panel", "active": false, "components": [{"type": "Dog_Selection", "fields": {
    "characters": )" +
           List(spec.dogs, "Dogs/Dog") + R"(, "locks": [)" + locks + R"(],
    "characters_stats": )" +
           List(spec.dogs, "Panel/Stats/Card") + R"(,
    "Badges_required": )" +
           List(spec.dogs, "Panel/Badges/Badge") + R"(,
    "Coins_Required": [)" +
           prices + R"(],
    "next_btn": "Panel/Next", "previous_btn": "Panel/Previous", "select_btn": "Panel/Select",
    "video_btn": "Panel/Video", "Dog_Price": "Panel/Price", "NotEnoughCoins": "Panel/NotEnough",
    "GoldCoinstext": "Panel/Gold", "cameraObject": "Rig", "CameraTransform": [)" +
           stopList + R"(]}}],
   "children": [
    {"name": "Next"}, {"name": "Previous"}, {"name": "Select"}, {"name": "Video"},
    {"name": "Price", "children": [{"name": "Buy"}]}, {"name": "NotEnough", "active": false},
    {"name": "Gold", "components": [{"type": "Text"}]},
    {"name": "Stats", "children": [)" +
           cards + R"(]},
    {"name": "Badges", "children": [)" +
           badges + R"(]}]}
]})";
}

class DogSelectionTest : public pt::testing::AdServiceFixture {
  protected:
    DogSelectionTest() { GoogleAdMobController::AdUtility.reset(); }
    ~DogSelectionTest() override { GoogleAdMobController::AdUtility.reset(); }

    // Loads the panel scene (the panel still hidden, as the menu has it).
    void Load(const PanelSpec& spec = {}) {
        write_content("scenes/panel.json", PanelScene(spec));
        ASSERT_NE(engine_.scenes().load_file_now("scenes/panel.json", pt::LoadMode::single),
                  nullptr);
        frames(6);  // the video service starts and loads its first video
    }
    // Shows the panel, as the menu's play button does.
    Dog_Selection& Open(const PanelSpec& spec = {}) {
        Load(spec);
        return Reopen();
    }
    Dog_Selection& Reopen() {
        Find("Panel").set_active(false);
        Find("Panel").set_active(true);
        return component_at<Dog_Selection>("Panel");
    }
    void Own(std::initializer_list<int> dogs) {
        for (int d : dogs) pt::prefs::set_int("char_unlock" + std::to_string(d), 1);
    }
    bool Owned(int dog) { return pt::prefs::get_int("char_unlock" + std::to_string(dog)) == 1; }
    std::vector<int> OwnedDogs(int dogs = 8) {
        std::vector<int> out;
        for (int d = 0; d < dogs; ++d)
            if (Owned(d)) out.push_back(d);
        return out;
    }
    // Plays the video that is showing to its end: it pays the screen that asked.
    void WatchVideo() {
        ASSERT_TRUE(Video().is_showing());
        frames(61);
        ASSERT_FALSE(Video().is_showing());
    }
    static pt::ads::RewardBasedVideoAd Video() { return pt::ads::RewardBasedVideoAd::instance(); }
    static std::size_t NotLoaded() {
        return pt::log::count(
            "AdmobMediationManager::Cant Show Rewarded Video, Ad not Loaded Yet.");
    }

    pt::GameObject& Find(const std::string& path) { return pt::testing::object_at(path); }
    bool Shown(const std::string& path) { return Find(path).active_self(); }
    // Which of the panel's controls show, in the order next, previous, select, video, price.
    std::vector<bool> Controls() {
        return {Shown("Panel/Next"), Shown("Panel/Previous"), Shown("Panel/Select"),
                Shown("Panel/Video"), Shown("Panel/Price")};
    }
    // The dogs whose stats cards show.
    std::vector<int> CardsShown(int dogs = 8) {
        std::vector<int> out;
        for (int d = 0; d < dogs; ++d)
            if (Shown("Panel/Stats/Card" + std::to_string(d))) {
                out.push_back(d);
                EXPECT_TRUE(Shown("Panel/Badges/Badge" + std::to_string(d)))
                    << "the badge display follows the card of dog " << d;
            }
        return out;
    }
    void Seconds(double s) {
        for (int i = 0, n = static_cast<int>(std::lround(s * 60)); i < n; ++i) frames(1);
    }
};

TEST_F(DogSelectionTest, OpensOnTheLastOwnedDogBeforeTheFirstLockedOne) {
    struct Case {
        std::vector<int> owned;  // dog 0 is always owned
        int start;
    };
    const Case cases[] = {
        {{}, 0},                     // a fresh install: dog 1 is the first locked dog
        {{1, 2}, 2},                 // dog 3 is the first locked one
        {{2, 5}, 0},                 // dogs owned past a locked one do not count
        {{1, 2, 3, 4, 5, 6, 7}, 0},  // every dog owned: the first, not the last
        {{1, 2, 3, 4, 5, 6}, 6},     // only the last one locked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.owned));
        for (int d = 0; d < 8; ++d) pt::prefs::delete_key("char_unlock" + std::to_string(d));
        for (int d : c.owned) Own({d});
        Dog_Selection& panel = Open();
        EXPECT_EQ(panel.count, c.start);
        EXPECT_EQ(panel.index, c.start);
        EXPECT_EQ(Controls(), (std::vector<bool>{true, c.start > 0, true, false, false}))
            << "an owned dog shows select, not its price";
        EXPECT_FALSE(Shown("Dogs/Dog" + std::to_string(c.start) + "/Lock"));
        EXPECT_THAT(CardsShown(), ElementsAre(c.start)) << "the cards follow the dog shown";
        EXPECT_TRUE(Owned(0));
    }
}

TEST_F(DogSelectionTest, OpeningWritesTheBadgeBalanceBackAndShowsIt) {
    Dog_Selection& fresh = Open();
    EXPECT_TRUE(pt::prefs::has_key("GoldCollected"));
    EXPECT_EQ(pt::prefs::get_int("GoldCollected", -1), 0);
    EXPECT_EQ(component_at<pt::Text>("Panel/Gold").text, "0");

    pt::prefs::set_int("GoldCollected", 37);
    Reopen();
    EXPECT_EQ(fresh.Gold_Coins, 37);
    EXPECT_EQ(component_at<pt::Text>("Panel/Gold").text, "37");
}

TEST_F(DogSelectionTest, ProgressGrantsADogOnlyAtItsExactValueAndOnlyOnce) {
    struct Case {
        std::map<std::string, int> keys;
        std::vector<int> owned;
    };
    const Case cases[] = {
        {{}, {0}},
        {{{"unlockLevel_mode1", 4}}, {0, 1}},
        {{{"unlockLevel_mode1", 9}}, {0, 2}},
        {{{"unlockLevel_mode2", 6}}, {0, 3}},
        {{{"unlockLevel_mode1", 5}, {"unlockLevel_mode2", 7}}, {0}},
        {{{"unlockLevel_mode1", 4}, {"unlockLevel_Dog1_Dialoge", 1}}, {0}},  // granted before
        {{{"unlockLevel_mode2", 6}, {"unlockLevel_Dog3_Dialoge", 2}}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        for (const char* k : {"char_unlock1", "char_unlock2", "char_unlock3", "unlockLevel_mode1",
                              "unlockLevel_mode2", "unlockLevel_Dog1_Dialoge",
                              "unlockLevel_Dog2_Dialoge", "unlockLevel_Dog3_Dialoge"})
            pt::prefs::delete_key(k);
        for (const auto& [key, value] : c.keys) pt::prefs::set_int(key, value);
        Open();
        EXPECT_EQ(OwnedDogs(), c.owned);
    }
}

TEST_F(DogSelectionTest, ProgressThatJumpsPastTheValueBetweenTwoOpeningsGrantsNothing) {
    pt::prefs::set_int("unlockLevel_mode1", 3);
    Open();
    pt::prefs::set_int("unlockLevel_mode1", 5);
    Reopen();
    EXPECT_THAT(OwnedDogs(), ElementsAre(0));
    EXPECT_FALSE(pt::prefs::has_key("unlockLevel_Dog1_Dialoge"));

    // The flag keeps the grant from being made again, whatever becomes of the dog's key.
    pt::prefs::set_int("unlockLevel_mode1", 4);
    Reopen();
    EXPECT_EQ(pt::prefs::get_int("unlockLevel_Dog1_Dialoge"), 1);
    pt::prefs::set_int("char_unlock1", 0);
    Reopen();
    EXPECT_FALSE(Owned(1));
}

TEST_F(DogSelectionTest, BrowsingShowsEachDogsLockPriceAndCardAndStopsAtTheEighthDog) {
    Own({2});
    Dog_Selection& panel = Open({.dogs = 10});
    const pt::Vec3 rig = Find("Rig").transform().position();
    panel.next();  // dog 1: locked
    EXPECT_EQ(Controls(), (std::vector<bool>{true, true, false, true, true}));
    EXPECT_TRUE(Shown("Dogs/Dog1/Lock"));
    EXPECT_THAT(CardsShown(10), ElementsAre(1));
    panel.next();  // dog 2: owned
    EXPECT_EQ(Controls(), (std::vector<bool>{true, true, true, false, false}));
    EXPECT_FALSE(Shown("Dogs/Dog2/Lock"));
    for (int i = 0; i < 5; ++i) panel.next();
    EXPECT_EQ(panel.count, 7);
    EXPECT_FALSE(Shown("Panel/Next")) << "the next button stops at dog 7, however many dogs";
    EXPECT_THAT(CardsShown(10), ElementsAre(7));
    for (int i = 0; i < 7; ++i) panel.previous();
    EXPECT_EQ(panel.count, 0);
    EXPECT_FALSE(Shown("Panel/Previous"));
    EXPECT_THAT(CardsShown(10), ElementsAre(0));
    EXPECT_EQ(panel.index, 0) << "browsing leaves the camera stop alone";
    frames(1);
    EXPECT_NEAR(Find("Rig").transform().position().x, rig.x, 0.2f);
}

TEST_F(DogSelectionTest, TheCameraMovesAndTurnsTheShortWayToEachStopOverItsDuration) {
    // Stop 0 looks at yaw 350, stop 1 at yaw 10: the short way passes 0, not 180.
    Dog_Selection& panel = Open({.dogs = 3, .stopYaw = {350, 10, 180}, .duration = 2});
    Seconds(2.1);
    pt::Transform& rig = Find("Rig").transform();
    EXPECT_NEAR(rig.position().x, 0, 1e-3);
    panel.Next();
    float widest = 0;  // the furthest the rig looks away from yaw 0 on its way
    for (int f = 0; f < 114; ++f) {
        frames(1);
        const float yaw = std::fmod(rig.euler_angles().y + 360, 360);
        widest = std::max(widest, std::min(yaw, 360 - yaw));
    }
    EXPECT_LT(rig.position().x, 4 - 1e-3) << "still on its way after 1.9 s";
    EXPECT_LE(widest, 10.01f) << "the turn never strays beyond the two stops' yaws";
    frames(7);
    EXPECT_NEAR(rig.position().x, 4, 1e-3);
    EXPECT_NEAR(rig.position().y, 1, 1e-3);
    EXPECT_NEAR(std::fmod(rig.euler_angles().y + 360, 360), 10, 0.01);

    panel.Previous();
    panel.Previous();  // wraps round to the last stop
    EXPECT_EQ(panel.index, 2);
    panel.Next();
    EXPECT_EQ(panel.index, 0);
    panel.Previous();
    EXPECT_EQ(panel.index, 2);
    panel.Next();
    panel.Next();
    EXPECT_EQ(panel.index, 1);
}

TEST_F(DogSelectionTest, ANewCameraMoveLeavesTheRunningOneToFinish) {
    Dog_Selection& panel = Open({.dogs = 3, .duration = 3});
    Seconds(3.1);
    panel.Next();  // to stop 1, 3 s
    Seconds(1);
    const int running = pt::tween::active_count();
    panel.CameraTransform[2].tweenDuration = 1;
    panel.Next();  // to stop 2, 1 s
    EXPECT_EQ(pt::tween::active_count(), running + 1) << "both moves run";
    Seconds(0.5);
    EXPECT_GT(Find("Rig").transform().position().x, 4)
        << "while both run, the later one has the last word";
    Seconds(2.1);
    EXPECT_NEAR(Find("Rig").transform().position().x, 4, 1e-3)
        << "the longer, earlier move ends last, at its own stop";
}

TEST_F(DogSelectionTest, BuyingTakesThePriceOnceAndUnlocksTheDog) {
    pt::prefs::set_int("GoldCollected", 20);
    Dog_Selection& panel = Open({.prices = {0, 20, 5}});
    panel.next();
    pt::log::clear();
    panel.Buy();  // exactly the balance
    EXPECT_EQ(pt::log::lines().size(), 2u);
    EXPECT_EQ(pt::log::count("20  before  "), 1u);
    EXPECT_EQ(pt::log::count("0  after  "), 1u);
    EXPECT_EQ(pt::prefs::get_int("GoldCollected", -1), 0);
    EXPECT_EQ(component_at<pt::Text>("Panel/Gold").text, "0");
    EXPECT_TRUE(Owned(1));
    EXPECT_EQ(Controls(), (std::vector<bool>{true, true, true, false, false}));
    EXPECT_FALSE(Shown("Dogs/Dog1/Lock"));

    // A second press on the dog just bought takes nothing more, even with badges to spare.
    pt::prefs::set_int("GoldCollected", 30);
    Reopen();  // on dog 1, the last owned one
    panel.Buy();
    EXPECT_EQ(pt::prefs::get_int("GoldCollected"), 30);

    // Too few badges: the notice shows and nothing else changes.
    pt::prefs::set_int("GoldCollected", 4);
    Reopen();
    panel.next();
    panel.Buy();
    EXPECT_TRUE(Shown("Panel/NotEnough"));
    EXPECT_EQ(pt::prefs::get_int("GoldCollected"), 4);
    EXPECT_FALSE(Owned(2));
    EXPECT_EQ(Controls(), (std::vector<bool>{true, true, false, true, true}));
}

TEST_F(DogSelectionTest, TheBalanceIsReadAtOpeningNotWhileThePanelStaysOpen) {
    pt::prefs::set_int("GoldCollected", 5);
    Dog_Selection& panel = Open({.prices = {0, 8}});
    pt::prefs::set_int("GoldCollected", 50);  // not seen until the panel opens again
    panel.next();
    panel.Buy();
    EXPECT_TRUE(Shown("Panel/NotEnough"));
    EXPECT_FALSE(Owned(1));
}

TEST_F(DogSelectionTest, AVideoUnlocksTheDogThatAskedEvenAfterBrowsingOn) {
    Dog_Selection& panel = Open();
    panel.next();
    panel.next();  // dog 2
    panel.show_rewarded();
    EXPECT_TRUE(Video().is_showing());
    EXPECT_FALSE(panel.rewadedVideoFlag);
    panel.show_rewarded();  // the button rests for 5 s: the service is not asked again
    EXPECT_EQ(NotLoaded(), 0u);
    panel.next();  // dog 3 while the video plays
    WatchVideo();
    EXPECT_THAT(OwnedDogs(), ElementsAre(0, 2));
    EXPECT_TRUE(Shown("Panel/Video")) << "dog 3 is still locked";
    EXPECT_FALSE(Shown("Dogs/Dog2/Lock"));

    Seconds(3.8);  // 4.85 s after the first press
    panel.show_rewarded();
    EXPECT_FALSE(Video().is_showing());
    Seconds(0.2);
    EXPECT_TRUE(panel.rewadedVideoFlag);
    panel.show_rewarded();
    WatchVideo();
    EXPECT_THAT(OwnedDogs(), ElementsAre(0, 2, 3));
    EXPECT_EQ(Controls(), (std::vector<bool>{true, true, true, false, false}));
}

TEST_F(DogSelectionTest, AVideoThatCouldNotShowUnlocksNothingAndTheButtonStillRests) {
    set_fill_rate(0);
    Dog_Selection& panel = Open();
    panel.next();
    panel.show_rewarded();
    EXPECT_EQ(NotLoaded(), 1u);
    EXPECT_FALSE(panel.rewadedVideoFlag);
    frames(70);
    EXPECT_THAT(OwnedDogs(), ElementsAre(0));
}

TEST_F(DogSelectionTest, SelectingStoresTheDogShown) {
    Own({1, 2});
    Dog_Selection& panel = Open();
    panel.previous();
    panel.select_button();
    EXPECT_EQ(pt::prefs::get_int("SelectedDog", -1), 1);
}

// The gameplay dog and a second object that shares its material.
class DogCoatTest : public pt::testing::EngineTest {
  protected:
    DogCoatTest() {
        write_content("assets/dogs.json", R"({"textures": ["Coat0", "Coat1", "Coat2"],
            "materials": ["DogCoat", {"name": "Other", "texture": "Coat0"}]})");
        write_content("scenes/gameplay.json", R"({"objects": [
          {"name": "Dresser", "components": [{"type": "Dog_material_set",
            "fields": {"Dog_mat": "DogCoat", "Dog_textures": ["Coat0", "Coat1", "Coat2"]}}]},
          {"name": "Dog", "components": [{"type": "MeshRenderer", "fields": {"material": "DogCoat"}}]},
          {"name": "Puppy", "components": [{"type": "MeshRenderer", "fields": {"material": "DogCoat"}}]}
        ]})");
    }
    void Play() {
        ASSERT_NE(engine_.scenes().load_file_now("scenes/gameplay.json", pt::LoadMode::single),
                  nullptr);
    }
    std::string CoatOf(const std::string& path, const char* property = "_MainTex") {
        const pt::Texture* t =
            pt::testing::component_at<pt::Renderer>(path).material->get_texture(property);
        return t ? t->name() : "none";
    }
    pt::testing::StoreScope store_{engine_};
};

TEST_F(DogCoatTest, EveryUserOfTheMaterialWearsTheChosenDogsCoat) {
    pt::prefs::set_int("SelectedDog", 2);
    Play();
    EXPECT_EQ(CoatOf("Dog"), "Coat2");
    EXPECT_EQ(CoatOf("Puppy"), "Coat2");
    EXPECT_EQ(CoatOf("Dog", "_EmissionMap"), "Coat2");
    EXPECT_EQ(pt::find_asset<pt::Material>("Other")->get_texture("_MainTex"), nullptr);
}

TEST_F(DogCoatTest, ANewPlayerWearsTheFirstCoatAndAnUnknownDogLeavesTheCoatAsItIs) {
    Play();
    EXPECT_EQ(CoatOf("Dog"), "Coat0");

    expect_error("Dog_textures");
    pt::prefs::set_int("SelectedDog", 3);
    Play();
    EXPECT_EQ(pt::testing::component_at<Dog_material_set>("Dresser").Selected_Dog, 3);
    EXPECT_EQ(CoatOf("Dog"), "Coat0");
}

}  // namespace
