/*
 * Plays clips from game objects by keeping the playback clock here and telling the running
 * engine's audio backend about starts, stops and changes of volume or pitch. play resets the clock
 * and starts the source; update forwards changed settings, advances the clock and ends or wraps
 * the clip; disabling stops it. sent_volume_ and sent_pitch_ hold what the backend last heard,
 * with NaN already turned into 0.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>

#include "engine/audio_backend.h"
#include "engine/engine.h"
#include "platform/log.h"
#include "platform/time.h"

namespace pt {
namespace {

float clamped_volume(float v) {
    // std::clamp lets NaN through, and NaN differs even from itself, so send_changes would send it
    // again on each update.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// Playback never runs backwards or on a pitch that is not a number.
float effective_pitch(float p) {
    return p > 0 ? p : 0.0f;
}

}  // namespace

void AudioSource::play() {
    if (!clip) {
        log::error("AudioSource on \"" + game_object().path() + "\": play without a clip");
        return;
    }
    if (!is_active_and_enabled()) {
        log::error("AudioSource on \"" + game_object().path() + "\": cannot play " + clip->name() +
                   " while inactive or disabled");
        return;
    }
    position_ = 0;
    playing_ = true;
    sent_volume_ = clamped_volume(volume);
    sent_pitch_ = effective_pitch(pitch);
    engine::audio_backend().start(id(), game_object().path(), *clip, sent_volume_, sent_pitch_,
                                  loop);
}

void AudioSource::stop() {
    position_ = 0;
    // The clock is reset either way, but the backend hears of a stop only when the source was
    // playing.
    if (!playing_) return;
    playing_ = false;
    engine::audio_backend().stop(id());
}

void AudioSource::on_enable() {
    // Only the first activation starts the clip; a source switched off and on again stays
    // silent until played.
    if (started_once_) return;
    // Set even when nothing is played, so switching play_on_awake on later does not start the clip
    // at the next enabling.
    started_once_ = true;
    if (play_on_awake && clip) play();
}

void AudioSource::on_disable() {
    stop();
}

void AudioSource::send_changes() {
    const float v = clamped_volume(volume);
    if (v != sent_volume_) {
        sent_volume_ = v;
        engine::audio_backend().set_volume(id(), v);
    }
    const float p = effective_pitch(pitch);
    if (p != sent_pitch_) {
        sent_pitch_ = p;
        engine::audio_backend().set_pitch(id(), p);
    }
}

void AudioSource::update() {
    if (!playing_) return;
    // Sent first, so the clock below advances at the pitch the backend now has.
    send_changes();
    // Real time: a paused game (time scale near 0) still hears its sounds end.
    position_ += time::unscaled_delta() * sent_pitch_;
    const float length = clip ? clip->length() : 0.0f;
    if (position_ < length) return;
    if (!loop) {
        stop();
        return;
    }
    // Keeps the overshoot: 2.3 seconds into a 2 second clip becomes 0.3. A length of 0 would make
    // fmod return NaN.
    position_ = length > 0 ? std::fmod(position_, length) : 0.0f;
}

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("play_on_awake", &AudioSource::play_on_awake)
        .op("play", &AudioSource::play)
        .op("stop", &AudioSource::stop);
}

namespace audio {

float listener_volume() {
    engine::Engine* e = engine::engine_for("audio::listener_volume");
    return e ? e->audio().listener_volume() : 1.0f;
}

void set_listener_volume(float volume) {
    if (std::isnan(volume)) return;
    if (engine::Engine* e = engine::engine_for("audio::set_listener_volume"))
        e->audio().set_listener_volume(std::clamp(volume, 0.0f, 1.0f));
}

}  // namespace audio
}  // namespace pt
