#include "engine/audio_openal.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <map>
#include <string>
#include <vector>

#include "engine/sound_file.h"
#include "platform/log.h"

namespace pt::engine {
namespace {

class OpenAlAudio : public AudioBackend {
  public:
    OpenAlAudio(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}
    ~OpenAlAudio() override;

    void start(Id source, std::string_view label, const AudioClip& clip, float volume, float pitch,
               bool loop) override;
    void stop(Id source) override;
    void set_volume(Id source, float volume) override;
    void set_pitch(Id source, float pitch) override;
    void set_listener_volume(float volume) override;

  private:
    struct Voice {
        ALuint source = 0;
        bool playing = false;
        bool held = false;  // pitch 0: paused where it is until the pitch rises again
    };

    Voice* voice_for(Id id, std::string_view label);
    ALuint new_source();
    ALuint buffer_for(const AudioClip& clip);

    ALCdevice* device_;
    ALCcontext* context_;
    // Voices stay with their source id when stopped, so that playing a click again and again
    // allocates nothing; stopped ones give their sources back when the device runs out.
    std::map<Id, Voice> voices_;
    std::vector<ALuint> idle_;
    std::map<std::string, ALuint> buffers_;  // by file; 0 for a file that cannot be played
    bool told_out_of_sources_ = false;
};

OpenAlAudio::~OpenAlAudio() {
    for (auto& [id, voice] : voices_) idle_.push_back(voice.source);
    for (ALuint s : idle_) {
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
    }
    if (!idle_.empty()) alDeleteSources(static_cast<ALsizei>(idle_.size()), idle_.data());
    for (auto& [file, buffer] : buffers_)
        if (buffer) alDeleteBuffers(1, &buffer);
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
}

ALuint OpenAlAudio::new_source() {
    alGetError();
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) return 0;
    // Every source sits on the listener: sound is as loud in both ears, wherever its object is.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(s, AL_POSITION, 0, 0, 0);
    return s;
}

OpenAlAudio::Voice* OpenAlAudio::voice_for(Id id, std::string_view label) {
    if (auto it = voices_.find(id); it != voices_.end()) return &it->second;
    ALuint s = 0;
    if (idle_.empty()) s = new_source();
    if (!s && idle_.empty()) {
        // Out of sources: take back those of stopped voices (most are of sources long gone).
        for (auto it = voices_.begin(); it != voices_.end();) {
            if (it->second.playing) {
                ++it;
                continue;
            }
            idle_.push_back(it->second.source);
            it = voices_.erase(it);
        }
    }
    if (!s && !idle_.empty()) {
        s = idle_.back();
        idle_.pop_back();
    }
    if (!s) {
        if (!told_out_of_sources_)
            log::error("Sound: the device has no more sources; " + std::string(label) +
                       " plays nothing");
        told_out_of_sources_ = true;
        return nullptr;
    }
    return &voices_.emplace(id, Voice{s}).first->second;
}

ALuint OpenAlAudio::buffer_for(const AudioClip& clip) {
    if (clip.file().empty()) return 0;  // a clip with only a length is silent on purpose
    auto it = buffers_.find(clip.file());
    if (it != buffers_.end()) return it->second;
    ALuint buffer = 0;
    try {
        const SoundData sound = read_sound(clip.file());
        alGetError();
        alGenBuffers(1, &buffer);
        const ALenum format = sound.info.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(buffer, format, sound.samples.data(),
                     static_cast<ALsizei>(sound.samples.size() * sizeof(std::int16_t)),
                     sound.info.rate);
        if (alGetError() != AL_NO_ERROR) {
            log::error("Sound: clip " + clip.name() + " could not be handed to the device");
            if (buffer) alDeleteBuffers(1, &buffer);
            buffer = 0;
        }
    } catch (const SoundFileError& e) {
        // Said once: the clip then plays silently, and the game goes on.
        log::error("Sound: clip " + clip.name() + ": " + e.what());
        buffer = 0;
    }
    buffers_.emplace(clip.file(), buffer);
    return buffer;
}

void OpenAlAudio::start(Id source, std::string_view label, const AudioClip& clip, float volume,
                        float pitch, bool loop) {
    const ALuint buffer = buffer_for(clip);
    Voice* v = voice_for(source, label);
    if (!v) return;
    alSourceStop(v->source);
    alSourcei(v->source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(v->source, AL_GAIN, volume);
    alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    v->playing = true;
    v->held = !(pitch > 0);
    if (!v->held) alSourcef(v->source, AL_PITCH, pitch);
    if (buffer && !v->held) alSourcePlay(v->source);
}

void OpenAlAudio::stop(Id source) {
    auto it = voices_.find(source);
    if (it == voices_.end() || !it->second.playing) return;
    alSourceStop(it->second.source);
    alSourceRewind(it->second.source);
    it->second.playing = false;
    it->second.held = false;
}

void OpenAlAudio::set_volume(Id source, float volume) {
    auto it = voices_.find(source);
    if (it != voices_.end() && it->second.playing) alSourcef(it->second.source, AL_GAIN, volume);
}

void OpenAlAudio::set_pitch(Id source, float pitch) {
    auto it = voices_.find(source);
    if (it == voices_.end() || !it->second.playing) return;
    Voice& v = it->second;
    if (!(pitch > 0)) {
        // OpenAL takes no pitch of 0: the sound is held where it is instead.
        if (!v.held) alSourcePause(v.source);
        v.held = true;
        return;
    }
    alSourcef(v.source, AL_PITCH, pitch);
    if (v.held) {
        ALint buffer = 0;
        alGetSourcei(v.source, AL_BUFFER, &buffer);
        if (buffer) alSourcePlay(v.source);  // from where it was held (or the start)
        v.held = false;
    }
}

void OpenAlAudio::set_listener_volume(float volume) {
    alListenerf(AL_GAIN, volume);
}

}  // namespace

std::unique_ptr<AudioBackend> make_openal_backend(const std::string& device) {
    ALCdevice* d = alcOpenDevice(device.empty() ? nullptr : device.c_str());
    if (!d) {
        log::error("Sound: no sound device could be opened" +
                   (device.empty() ? std::string() : " (\"" + device + "\")") +
                   "; the game plays without sound");
        return nullptr;
    }
    ALCcontext* c = alcCreateContext(d, nullptr);
    if (!c || !alcMakeContextCurrent(c)) {
        log::error("Sound: the sound device could not be set up; the game plays without sound");
        if (c) alcDestroyContext(c);
        alcCloseDevice(d);
        return nullptr;
    }
    return std::make_unique<OpenAlAudio>(d, c);
}

}  // namespace pt::engine
