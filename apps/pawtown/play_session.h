// What `pawtown play` and `pawtown replay` share: starting a flow or one scene file, and the
// sound of a real window.
#pragma once

#include <memory>
#include <string>

namespace pt::engine {
class AudioBackend;
class Engine;
}  // namespace pt::engine

namespace pt::cli {

// Boots the flow's scene 0, or the one scene file given (a path as the command line gave it),
// with the flow's build list for the scenes it loads in turn, before the first frame. False,
// with an error line, when it cannot.
bool boot_play(engine::Engine& engine, const std::string& flow, const std::string& scene);

// Sound: a real window plays through OpenAL Soft; offscreen drawing, or a machine with no sound
// device, keeps the headless backend, which records what would have played. The backend in use
// until the returned one goes (nullptr: the headless one all along).
std::unique_ptr<engine::AudioBackend> window_sound(bool offscreen);

}  // namespace pt::cli
