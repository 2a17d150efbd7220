/*
 * Sets up the quest menu and leaves it for gameplay. Creation and activation reset the time scale,
 * and activation also picks the environment; the later start call begins the music and the timed
 * cover. Choosing a dog starts a second routine, which shows the same loading screen and loads the
 * gameplay scene after its own wait.
 */
#include "frontend/Menus_Script_Handler.h"

#include "audio/SoundManager_Script.h"
#include "frontend/QuestEnvironment.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "services/CustomAnalytics.h"

PT_COMPONENT(Menus_Script_Handler)

namespace {
constexpr float LoaderDelay = 2.5f;
constexpr float StartupCover = 4.0f;
}  // namespace

void Menus_Script_Handler::reflect(pt::TypeBuilder<Menus_Script_Handler>& t) {
    using M = Menus_Script_Handler;
    t.field("Dog_Selection_Panel", &M::Dog_Selection_Panel)
        .field("Dog_Selection_Camera", &M::Dog_Selection_Camera)
        .field("loadingScreenObject", &M::loadingScreenObject)
        .field("RandomEnv", &M::RandomEnv)
        .field("_DaySky", &M::_DaySky)
        .field("_NightSky", &M::_NightSky)
        .field("rotatespeed", &M::rotatespeed)
        .op("Select_Dog", &M::Select_Dog);
}

void Menus_Script_Handler::awake() {
    pt::time::set_scale(1);
    CustomAnalytics::logDesignEvent("GameStarted");
}

void Menus_Script_Handler::on_enable() {
    Dog_Selection_Camera->set_enabled(true);
    pt::time::set_scale(1);
    // Each activation picks again, replacing whatever value the scene stored in RandomEnv.
    RandomEnv = PickQuestEnvironment(_DaySky, _NightSky);
}

void Menus_Script_Handler::start() {
    // Waiting until start lets a sound manager in the same scene claim _instance in its awake;
    // with none live, the menu runs without music.
    if (SoundManager_Script::_instance) {
        SoundManager_Script& sound = *SoundManager_Script::_instance;
        sound.playMusic_Sound(sound.mmSound);
    }
    start_routine(loadScreenDisplay());
}

void Menus_Script_Handler::fixed_update() {
    // The angle comes from total elapsed time, not a running sum: at 100 s and 0.4 degrees per
    // second it is 40.
    if (const pt::Material* sky = pt::render::sky_material())
        sky->set_float("_Rotation", static_cast<float>(pt::time::since_start()) * rotatespeed);
}

void Menus_Script_Handler::Select_Dog() {
    Dog_Selection_Camera->set_enabled(false);
    Dog_Selection_Panel->set_active(false);
    start_routine(delay_Sceneload());
}

pt::Routine Menus_Script_Handler::delay_Sceneload() {
    loadingScreenObject->set_active(true);
    co_await pt::wait_seconds(LoaderDelay);
    pt::scenes::load(QuestScenes::Gameplay);
}

pt::Routine Menus_Script_Handler::loadScreenDisplay() {
    loadingScreenObject->set_active(true);
    co_await pt::wait_seconds(StartupCover);
    loadingScreenObject->set_active(false);
}
