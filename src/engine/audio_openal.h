// The sound backend that makes sound: OpenAL Soft on the default output device. Each
// AudioSource plays on a source of its own, without position (the game's sound is not placed
// in the world); a clip's WAV file is read the first time the clip is played and kept.
//
//   auto sound = pt::engine::make_openal_backend();   // nullptr without a device
//   pt::engine::use_audio_backend(sound ? sound.get() : nullptr);
//   ...
//   pt::engine::use_audio_backend(nullptr);           // before `sound` goes
#pragma once

#include <memory>
#include <string>

#include "engine/audio_backend.h"

namespace pt::engine {

// Opens the default sound device, or the device of that name, and returns a backend that plays
// on it. When no device opens it returns nullptr and writes an error line, and the caller
// keeps the headless backend.
std::unique_ptr<AudioBackend> make_openal_backend(const std::string& device = {});

}  // namespace pt::engine
