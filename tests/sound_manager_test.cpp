// Both sound managers, in small scenes on the headless sound backend.
#include <gmock/gmock.h>

#include "engine/audio_backend.h"
#include "engine/settings_store.h"
#include "game/audio/SoundManager.h"
#include "game/audio/SoundManager_Script.h"
#include "game/state/PrefsKeys.h"
#include "platform/audio.h"
#include "platform/fault.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "test_support.h"

namespace {

// Each test writes a small JSON scene, loads it, calls the manager's methods directly and then
// reads the outcome from the AudioSource components and from the backend's count of playing
// sources. The clip table below supplies the names and lengths that the scenes refer to. Managers
// are reached through their static references, so a test must load a scene before it uses one.
// Time moves only through frames(), which lets a check made straight after a call see the exact
// starting position of a clip.
constexpr const char* kClips = R"({"clips": [
    {"name": "menu_theme", "length": 30}, {"name": "city_theme", "length": 40},
    {"name": "click", "length": 0.5}, {"name": "fail", "length": 2},
    {"name": "complete", "length": 2}]})";

// The level flow's manager with its three channels as children. The channels are set up in
// the scene to play on creation and (the music aside) to loop, so the manager's own set-up
// shows.
std::string level_sound_scene(const std::string& name) {
    // The name goes into the object's own name and into the three channel paths, so "MenuSound"
    // yields "MenuSound/Music". Two managers can then be loaded side by side without their paths
    // colliding.
    return R"({"objects": [{"name": ")" + name + R"(",
      "components": [{"type": "SoundManager", "fields": {
        "mainMenuSound": "menu_theme", "gamePlaySound": "city_theme", "buttonClick": "click",
        "levelFailed": "fail", "levelComplete": "complete",
        "musicSource": ")" +
           name + R"(/Music", "sfxSource": ")" + name + R"(/Sfx",
        "levelFail_CompleteSource": ")" +
           name + R"(/Result"}}],
      "children": [
        {"name": "Music", "components": [{"type": "AudioSource",
          "fields": {"clip": "menu_theme", "play_on_awake": true, "loop": false}}]},
        {"name": "Sfx", "components": [{"type": "AudioSource",
          "fields": {"clip": "click", "play_on_awake": true, "loop": true}}]},
        {"name": "Result", "components": [{"type": "AudioSource",
          "fields": {"clip": "fail", "play_on_awake": true, "loop": true}}]}]}]})";
}

// The quest flow's manager: channels by child index, child 1 unused.
std::string quest_sound_scene(const std::string& name) {
    // The order of the children is part of the test: Music is 0, Ambience 1, Click 2 and Result 3.
    // No field names a channel, so moving a child here changes which source the manager plays.
    return R"({"objects": [{"name": ")" + name + R"(",
      "components": [{"type": "SoundManager_Script", "fields": {
        "mmSound": "menu_theme", "gpSound": "city_theme", "buttonClick": "click",
        "levelFail": "fail", "levelComplete": "complete"}}],
      "children": [
        {"name": "Music", "components": [{"type": "AudioSource",
          "fields": {"loop": true, "play_on_awake": false}}]},
        {"name": "Ambience", "components": [{"type": "AudioSource",
          "fields": {"play_on_awake": false}}]},
        {"name": "Click", "components": [{"type": "AudioSource",
          "fields": {"play_on_awake": false}}]},
        {"name": "Result", "components": [{"type": "AudioSource",
          "fields": {"play_on_awake": false}}]}]}]})";
}

class SoundManagerTest : public pt::testing::EngineTest {
  protected:
    // The clips are written before any test body runs, because the scenes loaded there refer to
    // them by name.
    SoundManagerTest() { write_content("assets/clips.json", kClips); }
    // An ASSERT in a helper returns from the helper only, so the calling test carries on after a
    // failed load.
    void load(const std::string& file, const std::string& text) {
        write_content(file, text);
        ASSERT_NE(engine_.scenes().load_file_now(file, pt::LoadMode::single), nullptr);
    }
    // The path is looked up on each call, so the result belongs to whatever scene is loaded at
    // that moment.
    static pt::AudioSource& source(const std::string& path) {
        return pt::testing::component_at<pt::AudioSource>(path);
    }
    SoundManager& level_manager() {
        load("scenes/menu.json", level_sound_scene("Sound"));
        EXPECT_TRUE(SoundManager::_SoundManager);
        return *SoundManager::_SoundManager;
    }

    // Both members are built from engine_, which exists by then because the base class is
    // constructed first.
    pt::testing::StoreScope store_scope_{engine_};
    pt::engine::HeadlessAudio& audio_ = engine_.audio().headless();
};

TEST_F(SoundManagerTest, ChannelsAreSilentOnCreationAndOnlyTheMusicLoops) {
    level_manager();
    // The scene asks for play on creation, so one frame gives a channel the chance to start if the
    // manager failed to stop it.
    frames(1);
    for (const char* path : {"Sound/Music", "Sound/Sfx", "Sound/Result"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(source(path).is_playing()) << "nothing plays until a controller asks";
        EXPECT_FALSE(source(path).play_on_awake);
    }
    // The backend's total also catches a source playing outside the three paths checked above.
    EXPECT_EQ(audio_.playing_count(), 0u);
    EXPECT_TRUE(source("Sound/Music").loop);
    EXPECT_FALSE(source("Sound/Sfx").loop);
    EXPECT_FALSE(source("Sound/Result").loop);
}

TEST_F(SoundManagerTest, OneManagerSurvivesAndTheNewcomerLeavesTheMusicPlaying) {
    SoundManager& first = level_manager();
    // A Ref turns false once its object is destroyed, which a plain reference could not show after
    // the next load.
    pt::Ref<SoundManager> kept(first);
    first.playMainMenuSounds(1.0f);
    frames(30);
    // Half a second in, this is far beyond what restarted music could reach in the single frame
    // run after the second load.
    const float before = source("Sound/Music").position();
    ASSERT_GT(before, 0.0f);

    // The main menu visited again brings its own manager along.
    load("scenes/menu_again.json", level_sound_scene("MenuSound"));
    // The Ref is taken while the newcomer still exists. A lookup after the frame would find
    // nothing, whether the object had been destroyed or had never loaded.
    pt::Ref<pt::GameObject> newcomer(pt::find_object("MenuSound"));
    ASSERT_TRUE(newcomer);
    frames(1);

    EXPECT_FALSE(newcomer) << "the newcomer destroyed its own object";
    ASSERT_TRUE(kept);
    EXPECT_EQ(SoundManager::_SoundManager, kept);
    EXPECT_EQ(kept->game_object().scene_name(), "DontDestroyOnLoad");
    pt::AudioSource& music = source("Sound/Music");
    EXPECT_TRUE(music.is_playing());
    EXPECT_GT(music.position(), before) << "the music went on, it did not start over";
    // The newcomer's three sources are all set to play on creation, so any of them left alone
    // would raise this count.
    EXPECT_EQ(audio_.playing_count(), 1u) << "the newcomer's channels played nothing";
}

TEST_F(SoundManagerTest, PlayingRestartsTheChannelInsteadOfOverlapping) {
    SoundManager& sound = level_manager();
    frames(1);
    sound.playButtonClickSound();
    // Ten frames are about 0.17 seconds, well inside the half-second clip, so the channel is still
    // busy when the second click comes.
    frames(10);
    ASSERT_TRUE(source("Sound/Sfx").is_playing());
    ASSERT_GT(source("Sound/Sfx").position(), 0.0f);

    sound.playButtonClickSound();
    EXPECT_EQ(source("Sound/Sfx").position(), 0.0f) << "the second click starts from the top";
    EXPECT_EQ(audio_.playing_count(), 1u) << "one click sound at a time";

    // The result channel switches clips the same way.
    sound.playLevelFailedSound();
    // No frame passes between the two calls, so the second must replace a clip that has just
    // started. The total of two below is the click and one result sound.
    sound.playLevelCompleteSound();
    EXPECT_EQ(source("Sound/Result").clip->name(), "complete");
    EXPECT_EQ(audio_.playing_count(), 2u);
}

TEST_F(SoundManagerTest, MusicOverloadsAreRegisteredUnderTheirOwnNamesAndSetTheVolume) {
    SoundManager& sound = level_manager();
    const pt::TypeInfo& type = pt::type_of<SoundManager>();
    // Operations are looked up by text, where C++ overloads would share one name. The form taking
    // a volume is therefore registered with "At" at the end.
    const pt::OpInfo* plain = type.find_op("playGameplaySounds");
    const pt::OpInfo* at = type.find_op("playGameplaySoundsAt");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(plain->arg, pt::ArgKind::none);
    EXPECT_EQ(at->arg, pt::ArgKind::real);
    ASSERT_NE(type.find_op("playMainMenuSoundsAt"), nullptr);

    // Calling through the registered operation proves that the name leads to the overload that
    // takes the volume, which a direct call would not.
    at->call(sound, pt::Value(0.65f));
    pt::AudioSource& music = source("Sound/Music");
    EXPECT_EQ(music.clip->name(), "city_theme");
    EXPECT_TRUE(music.is_playing());
    EXPECT_FLOAT_EQ(music.volume, 0.65f);

    // The plain form keeps the volume the last caller set.
    sound.playMainMenuSounds();
    EXPECT_EQ(music.clip->name(), "menu_theme");
    EXPECT_FLOAT_EQ(music.volume, 0.65f);
}

TEST_F(SoundManagerTest, StoredVolumesApplyAndDefaultToFull) {
    SoundManager& sound = level_manager();
    struct Case {
        const char* label;
        bool stored;
        float vol, sfx;  // stored values
        float want_vol, want_sfx;
    };
    // The last row tells a stored zero from a missing key: code that took zero to mean "not set"
    // would give 1.0 there.
    const Case cases[] = {
        {"absent keys mean full volume", false, 0, 0, 1.0f, 1.0f},
        {"stored values", true, 0.3f, 0.6f, 0.3f, 0.6f},
        {"silence is a value, not an absent key", true, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // No row expects 0.5, so a call that changes nothing fails in every case.
        pt::audio::set_listener_volume(0.5f);
        source("Sound/Sfx").volume = 0.5f;
        // Both keys are removed in each round, or values stored by one row would still be there
        // for the next.
        pt::prefs::delete_key(Keys::Vol);
        pt::prefs::delete_key(Keys::SFXVol);
        if (c.stored) {
            pt::prefs::set_float(Keys::Vol, c.vol);
            pt::prefs::set_float(Keys::SFXVol, c.sfx);
        }
        sound.changeVolume();
        sound.sfxVolume();
        EXPECT_FLOAT_EQ(pt::audio::listener_volume(), c.want_vol);
        EXPECT_FLOAT_EQ(source("Sound/Sfx").volume, c.want_sfx);
        EXPECT_FLOAT_EQ(source("Sound/Music").volume, 1.0f) << "the music volume is the caller's";
    }
}

TEST_F(SoundManagerTest, QuestManagerUsesChannelsByChildIndexAndResumesFromTheStart) {
    load("scenes/quest_menu.json", quest_sound_scene("QuestSound"));
    // This must be fatal, since the next line dereferences the instance.
    ASSERT_TRUE(SoundManager_Script::_instance);
    SoundManager_Script& sound = *SoundManager_Script::_instance;
    frames(1);

    sound.playMusic_Sound(sound.mmSound);
    // Sixty frames take the music about a second in, so the zero position after resuming cannot be
    // mistaken for music that hardly moved.
    frames(60);
    pt::AudioSource& music = source("QuestSound/Music");
    ASSERT_GT(music.position(), 0.5f);

    sound.gp_Sound_Stop();
    EXPECT_FALSE(music.is_playing());
    // Resuming names no clip, so the channel must still hold the one it was given before the stop.
    sound.gp_Sound_Resume();
    EXPECT_TRUE(music.is_playing());
    EXPECT_EQ(music.clip->name(), "menu_theme");
    EXPECT_EQ(music.position(), 0.0f) << "resume starts the clip over";

    sound.buttonClickSound();
    EXPECT_TRUE(source("QuestSound/Click").is_playing());
    EXPECT_FALSE(source("QuestSound/Ambience").is_playing()) << "child 1 is not a channel";
    sound.levelFail_Or_CompleteSound(sound.levelComplete);
    EXPECT_TRUE(source("QuestSound/Result").is_playing());
    sound.Stop_levelFail_Or_CompleteSound();
    EXPECT_FALSE(source("QuestSound/Result").is_playing());
    EXPECT_TRUE(music.is_playing()) << "stopping the jingle leaves the music alone";
}

TEST_F(SoundManagerTest, QuestManagerKeepsTheFirstInstanceAndFaultsOnAMissingChannel) {
    load("scenes/quest_menu.json", quest_sound_scene("QuestSound"));
    // Holding the first instance allows the later comparison to show that the second manager did
    // not take its place.
    pt::Ref<SoundManager_Script> kept = SoundManager_Script::_instance;
    ASSERT_TRUE(kept);
    kept->playMusic_Sound(kept->mmSound);
    frames(1);

    // A manager whose object has only its music child.
    load("scenes/quest_play.json", R"({"objects": [{"name": "ShortSound",
        "components": [{"type": "SoundManager_Script"}],
        "children": [{"name": "Music", "components": [{"type": "AudioSource"}]}]}]})");
    pt::GameObject* short_object = pt::find_object("ShortSound");
    ASSERT_NE(short_object, nullptr);
    // The component is fetched before any frame runs, because the newcomer's object is gone after
    // the next one.
    SoundManager_Script* short_sound = short_object->get_component<SoundManager_Script>();
    EXPECT_EQ(SoundManager_Script::_instance, kept);
    // The click channel is child 2, while this object has only child 0.
    EXPECT_THROW(short_sound->buttonClickSound(), pt::SceneFault)
        << "a missing channel is a scene fault, not a read past the children";

    pt::Ref<pt::GameObject> newcomer(short_object);
    frames(1);
    EXPECT_FALSE(newcomer);
    EXPECT_TRUE(source("QuestSound/Music").is_playing());
}

}  // namespace
