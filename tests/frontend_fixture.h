// A small level flow for the front-end screen tests: a settings store in a temporary folder, a
// build list whose scenes the screens leave to (each records its creation), and the sound
// manager, the wallet and the rewarded video controller a screen's scene carries. The ad
// service starts in 3 frames, loads a video in 5 and plays it for a second.
#pragma once

#include <string>

#include "engine/ad_service.h"
#include "game/audio/SoundManager.h"
#include "game/services/GoogleAdMobController.h"
#include "game/state/StoreScriptHandler.h"
#include "platform/ads.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "platform/time.h"
#include "test_support.h"

using pt::testing::component_at;

// Marks a scene of the build list: records "<object>.create" when the scene loads.
class ScreenExitProbe : public pt::Behaviour {
  public:
    void awake() override { pt::testing::events().push_back(game_object().name() + ".create"); }
};

namespace frontend_fixture {

// The objects every front-end screen relies on, as scene-file JSON: the sound manager with a
// click, the wallet with five character prices, and the video controller.
inline std::string services_json() {
    return R"(
      {"name": "Sound", "components": [{"type": "SoundManager", "fields": {
        "buttonClick": "Click", "musicSource": "Sound/Music", "sfxSource": "Sound/Sfx",
        "levelFail_CompleteSource": "Sound/Jingle"}}],
       "children": [
        {"name": "Music", "components": [{"type": "AudioSource", "fields": {"play_on_awake": false}}]},
        {"name": "Sfx", "components": [{"type": "AudioSource", "fields": {"play_on_awake": false}}]},
        {"name": "Jingle", "components": [{"type": "AudioSource", "fields": {"play_on_awake": false}}]}]},
      {"name": "Wallet", "components": [{"type": "StoreScriptHandler", "fields": {
        "rewardPerLevels": [10, 20, 30], "costOfProduct": [0, 500, 1000, 1500, 2000]}}]},
      {"name": "Ads", "components": [{"type": "GoogleAdMobController", "fields": {
        "RewardedID": "rewarded-unit"}}]})";
}

class FrontEndTest : public pt::testing::EngineTest {
  protected:
    FrontEndTest() {
        ResetStatics();
        pt::prefs::set_int(pt::engine::ad_init_frames_key, 2);
        pt::prefs::set_int(pt::engine::ad_load_frames_key, 5);
        pt::prefs::set_float(pt::engine::ad_video_seconds_key, 1);
        write_content("assets/frontend.json", R"({"sprites": ["F0"],
            "textures": ["Skin0", "Skin1", "Skin2", "Skin3", "Skin4"],
            "materials": ["ParrotSkin"],
            "clips": [{"name": "Click", "length": 0.2}, {"name": "Squawk", "length": 0.5}]})");
        const char* names[] = {"Splash",         "MainMenu", "CharacterStore",
                               "LevelSelection", "Gameplay", "EndlessMode"};
        std::vector<pt::engine::BuildEntry> list;
        for (const char* name : names) {
            const std::string file = std::string("scenes/") + name + ".json";
            write_content(file, std::string(R"({"objects": [{"name": ")") + name +
                                    R"(Root", "components": [{"type": "ScreenExitProbe"}]}]})");
            list.push_back({name, file});
        }
        engine_.scenes().set_build_list(list);
    }
    ~FrontEndTest() override { ResetStatics(); }
    static void ResetStatics() {
        SoundManager::_SoundManager.reset();
        StoreScriptHandler::storeScript.reset();
        GoogleAdMobController::AdUtility.reset();
    }

    // Loads a screen's scene (root objects as JSON, the services added) and runs its first
    // frame.
    void Open(const std::string& name, int buildIndex, const std::string& objects) {
        write_content("scenes/screen.json",
                      R"({"objects": [)" + services_json() + "," + objects + "]}");
        ASSERT_NE(engine_.scenes().load_file_now("scenes/screen.json", pt::LoadMode::single, name,
                                                 buildIndex),
                  nullptr);
        frames(1);
    }
    // Runs frames until `scene` is the active one (at most a second); whether it became so.
    bool ReachScene(const std::string& scene) {
        for (int i = 0; i < 60 && pt::scenes::active_name() != scene; ++i) frames(1);
        return pt::scenes::active_name() == scene;
    }
    // Real seconds in frames of 1/60 s.
    void Real(double seconds) { engine_.run_seconds(seconds - 1e-9); }
    static int Key(std::string_view key) { return pt::prefs::get_int(key, -1); }
    static pt::GameObject& Obj(const std::string& path) { return pt::testing::object_at(path); }
    static bool Active(const std::string& path) { return Obj(path).active_in_hierarchy(); }
    // The video: ready to show, or showing.
    static pt::ads::RewardBasedVideoAd Video() { return pt::ads::RewardBasedVideoAd::instance(); }
    // Runs until the service has started and a video is loaded (at most a second).
    void VideoReady() {
        for (int i = 0; i < 60 && !Video().is_loaded(); ++i) frames(1);
        ASSERT_TRUE(GoogleAdMobController::IsInitialized());
        ASSERT_TRUE(Video().is_loaded());
    }
    // Plays the video that is showing to its end, where it pays the screen that asked.
    void Watch() {
        ASSERT_TRUE(Video().is_showing());
        frames(61);
        ASSERT_FALSE(Video().is_showing());
    }
    // How often a screen asked for a video while none was ready.
    static std::size_t NotLoaded() {
        return pt::log::count(
            "AdmobMediationManager::Cant Show Rewarded Video, Ad not Loaded Yet.");
    }
    // The error lines of the log.
    static std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (const auto& l : pt::log::lines())
            if (l.level == pt::log::Level::error) out.push_back(l.text);
        return out;
    }

    pt::testing::StoreScope store_scope_{engine_};
};

}  // namespace frontend_fixture
