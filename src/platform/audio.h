// Sound: clips (assets with a length), sources that play one clip at a time, and the global
// listener volume. Sound runs in real time, whatever the time scale.
#pragma once

#include "platform/assets.h"
#include "platform/object.h"

namespace pt {

class AudioClip : public Asset {
  public:
    AudioClip(std::string name, float length, std::string file = {})
        : Asset(std::move(name)), length_(length), file_(std::move(file)) {}
    // Seconds, at pitch 1.
    float length() const { return length_; }
    // The sound file it plays (a WAV in the assets folder); empty for a silent clip that only
    // has a length.
    const std::string& file() const { return file_; }

  private:
    float length_;
    std::string file_;
};

// Plays its clip while its object is active and it is enabled; deactivation or disabling stops
// it. A clip that does not loop stops at its end, counted in real seconds times the pitch.
// Changes of volume and pitch reach the sound at its next per-frame call.
class AudioSource : public Behaviour {
  public:
    const AudioClip* clip = nullptr;
    float volume = 1.0f;  // 0..1; values outside are clamped when sent to the sound
    float pitch = 1.0f;   // speed of playback; 0 or below holds the sound where it is
    bool loop = false;
    bool play_on_awake = true;  // starts its clip when its object is first activated

    // Plays the clip from its beginning, cutting off whatever was playing. Without a clip, or
    // while inactive or disabled, nothing plays and an error line says why.
    void play();
    void stop();
    bool is_playing() const { return playing_; }
    // Seconds into the clip.
    float position() const { return position_; }

    void on_enable() override;
    void on_disable() override;
    void update() override;
    static void reflect(TypeBuilder<AudioSource>& t);

  private:
    void send_changes();

    bool playing_ = false;
    bool started_once_ = false;
    float position_ = 0;
    float sent_volume_ = 0;  // what the sound was last told, so changes are sent once
    float sent_pitch_ = 0;
};

namespace audio {
float listener_volume();
// Clamped to 0..1; a value that is not a number is ignored.
void set_listener_volume(float volume);
}  // namespace audio

}  // namespace pt
