/*
 * Boots a flow or one scene file into an engine, and gives a real window its OpenAL sound.
 */
#include "play_session.h"

#include "engine/audio_backend.h"
#include "engine/audio_openal.h"
#include "engine/engine.h"

namespace pt::cli {

bool boot_play(engine::Engine& engine, const std::string& flow, const std::string& scene) {
    if (!engine.scenes().use_flow(flow)) return false;
    if (scene.empty()) {
        engine.scenes().load(0, LoadMode::single);
        engine.scenes().end_of_frame();
        return engine.scenes().active() != nullptr;
    }
    return engine.scenes().load_file_now(scene, LoadMode::single) != nullptr;
}

std::unique_ptr<engine::AudioBackend> window_sound(bool offscreen) {
    if (offscreen) return nullptr;
    auto sound = engine::make_openal_backend();
    // The backend is lent as a plain pointer: play_command keeps the owner and passes nullptr
    // before releasing it.
    if (sound) engine::use_audio_backend(sound.get());
    return sound;
}

}  // namespace pt::cli
