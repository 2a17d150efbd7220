// Sound: clips (assets with a length), sources that play one clip at a time, and the global
// listener volume. Sound runs in real time, whatever the time scale.
#pragma once

#include "platform/assets.h"
#include "platform/object.h"

namespace pt {

class AudioClip : public Asset {
public:
    AudioClip(std::string name, float length) : Asset(std::move(name)), length_(length) {}
    float length() const { return length_; }

private:
    float length_;
};

class AudioSource : public Behaviour {
public:
    const AudioClip* clip = nullptr;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool play_on_awake = true;  // starts its clip when its object is first activated

    // Plays the clip from its beginning, cutting off whatever was playing.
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
    bool playing_ = false;
    bool started_once_ = false;
    float position_ = 0;
};

namespace audio {
float listener_volume();
void set_listener_volume(float volume);  // clamped to 0..1
}  // namespace audio

}  // namespace pt
