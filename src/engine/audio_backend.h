// The sound server behind AudioSource and the listener volume. AudioSource keeps the playback
// state (position, end of clip, looping); a backend only turns sources on and off. The headless
// backend, in use by default, plays nothing and records what it was asked to do; a backend that
// makes sound implements the same calls. Each engine has its own (AudioState).
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/handle.h"

namespace pt::engine {

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // Starts a clip on a source (the source component's id), from the beginning. A source that
    // is already playing is cut off first. `label` names the source in messages (its object's
    // path). The backend copies what it needs: neither reference outlives the call.
    virtual void start(Id source, std::string_view label, const AudioClip& clip, float volume,
                       float pitch, bool loop) = 0;
    // Stopping a source that is not playing is harmless.
    virtual void stop(Id source) = 0;
    // Volume 0..1 and pitch of a playing source.
    virtual void set_volume(Id source, float volume) = 0;
    virtual void set_pitch(Id source, float pitch) = 0;
    // Scales every source, 0..1.
    virtual void set_listener_volume(float volume) = 0;
};

// Plays nothing; keeps a list of what it was asked, for tests and headless runs:
//   "play bark on Dog/Mouth", "stop bark on Dog/Mouth", "volume 0.5 on Dog/Mouth",
//   "pitch 1.2 on Dog/Mouth", "listener volume 0.25".
// Only the most recent `capacity` lines are kept, so a long headless run stays small.
class HeadlessAudio : public AudioBackend {
  public:
    static constexpr std::size_t capacity = 4096;

    void start(Id source, std::string_view label, const AudioClip& clip, float volume, float pitch,
               bool loop) override;
    void stop(Id source) override;
    void set_volume(Id source, float volume) override;
    void set_pitch(Id source, float pitch) override;
    void set_listener_volume(float volume) override;

    const std::deque<std::string>& events() const { return events_; }
    // The lines recorded so far, oldest first, and forgets them.
    std::vector<std::string> take_events();
    void clear_events() { events_.clear(); }
    // Whether a source is playing as far as the backend knows.
    bool playing(Id source) const { return playing_.count(source) != 0; }
    std::size_t playing_count() const { return playing_.size(); }

  private:
    struct Voice {
        std::string clip;
        std::string label;
    };
    void record(std::string line);

    std::map<Id, Voice> playing_;
    std::deque<std::string> events_;
};

// An engine's sound: the backend its sources play on and the listener volume. The headless
// backend is the engine's own; another one is chosen with use_audio_backend and must outlive
// its use.
class AudioState {
  public:
    AudioBackend& backend() { return chosen_ ? *chosen_ : headless_; }
    HeadlessAudio& headless() { return headless_; }
    // The chosen backend is told the listener volume at once; nullptr goes back to the
    // headless one.
    void use(AudioBackend* backend);
    float listener_volume() const { return listener_volume_; }
    void set_listener_volume(float volume);

  private:
    HeadlessAudio headless_;
    AudioBackend* chosen_ = nullptr;
    float listener_volume_ = 1.0f;
};

// The running engine's backend. use_audio_backend(nullptr) goes back to the engine's headless
// one. The backend passed must outlive its use; it is told the current listener volume at once.
void use_audio_backend(AudioBackend* backend);
AudioBackend& audio_backend();
// The running engine's headless backend (the default).
HeadlessAudio& headless_audio();

}  // namespace pt::engine
