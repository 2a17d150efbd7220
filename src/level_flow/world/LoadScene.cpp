#include "level_flow/world/LoadScene.h"

#include "level_flow/play/LevelManager.h"
#include "platform/log.h"

namespace {

// The parrot counts only while it is the actor in control; without a level manager it never
// is.
bool ParrotInControl() {
    LevelManager* manager = LevelManager::instance.get();
    return manager && manager->parrotActiveFlag;
}

}  // namespace

void LoadScene::on_enable() {
    // Changes asked for while the object was hidden are carried out now.
    Stream();
}

void LoadScene::on_disable() {
    waiting_ = false;  // a hidden object's routines end
}

void LoadScene::on_trigger_enter(pt::Collider& other) {
    const pt::GameObject& o = other.game_object();
    if (o.compare_tag("Player") || (o.compare_tag("Car") && ParrotInControl())) Load_Scene();
}

void LoadScene::on_trigger_exit(pt::Collider& other) {
    const pt::GameObject& o = other.game_object();
    if (o.compare_tag("Player")) UnLoad_Scene();
    if (o.compare_tag("Car") && ParrotInControl()) UnLoad_Scene();
}

void LoadScene::Load_Scene() {
    if (isLoaded) return;
    isLoaded = true;
    Stream();
}

void LoadScene::UnLoad_Scene() {
    if (!isLoaded) return;
    isLoaded = false;
    Stream();
}

void LoadScene::Stream() {
    if (operation_.valid() && !operation_.done()) {
        // Loads and unloads of one section must not overlap: an unload that arrives before
        // the load has finished would find nothing to remove and leave the section behind.
        if (!waiting_ && game_object().active_in_hierarchy()) start_routine(AfterOperation());
        return;
    }
    if (isLoaded == streamed_) return;
    if (sceneName.empty()) {
        pt::log::error("LoadScene on \"" + game_object().path() + "\" in scene \"" +
                       game_object().scene_name() + "\": field sceneName is empty");
        isLoaded = streamed_ = false;
        return;
    }
    streamed_ = isLoaded;
    operation_ = isLoaded ? pt::scenes::load_async(sceneName, pt::LoadMode::additive)
                          : pt::scenes::unload_async(sceneName);
    if (game_object().active_in_hierarchy() && !waiting_) start_routine(AfterOperation());
}

pt::Routine LoadScene::AfterOperation() {
    waiting_ = true;
    const pt::AsyncOperation operation = operation_;
    co_await operation;
    waiting_ = false;
    if (streamed_ && !pt::scenes::is_loaded(sceneName)) {
        // Nothing is there to unload later; the next entry tries again.
        isLoaded = streamed_ = false;
        pt::log::error("LoadScene on \"" + game_object().path() + "\" in scene \"" +
                       game_object().scene_name() + "\": field sceneName: section \"" + sceneName +
                       "\" did not load (is it in the build list?)");
    }
    Stream();
}

void LoadScene::reflect(pt::TypeBuilder<LoadScene>& t) {
    t.field("sceneName", &LoadScene::sceneName)
        .field("isLoaded", &LoadScene::isLoaded)
        .op("Load_Scene", &LoadScene::Load_Scene)
        .op("UnLoad_Scene", &LoadScene::UnLoad_Scene);
}
