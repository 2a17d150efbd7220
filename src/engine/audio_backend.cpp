/*
 * Writes each audio call as a line of text and routes callers to the current engine's backend.
 * Starting a source enters it in playing_; stop, volume and pitch calls are recorded only while
 * that entry exists. The listener volume is held in AudioState, so it carries over when the
 * backend changes.
 */
#include "engine/audio_backend.h"

#include <cstdio>

#include "engine/engine.h"

namespace pt::engine {
namespace {

std::string number(float v) {
    char buffer[32];
    // Six significant digits without trailing zeros: 1.2f gives "1.2", 1.0f gives "1".
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

}  // namespace

void HeadlessAudio::record(std::string line) {
    if (events_.size() >= capacity) events_.pop_front();
    events_.push_back(std::move(line));
}

void HeadlessAudio::start(Id source, std::string_view label, const AudioClip& clip, float, float,
                          bool) {
    // Restarting a playing source replaces its entry and records no stop line.
    playing_[source] = Voice{clip.name(), std::string(label)};
    record("play " + clip.name() + " on " + std::string(label));
}

void HeadlessAudio::stop(Id source) {
    auto it = playing_.find(source);
    if (it == playing_.end()) return;
    // Recorded before the erase, which destroys the strings read here.
    record("stop " + it->second.clip + " on " + it->second.label);
    playing_.erase(it);
}

void HeadlessAudio::set_volume(Id source, float volume) {
    auto it = playing_.find(source);
    if (it != playing_.end()) record("volume " + number(volume) + " on " + it->second.label);
}

void HeadlessAudio::set_pitch(Id source, float pitch) {
    auto it = playing_.find(source);
    if (it != playing_.end()) record("pitch " + number(pitch) + " on " + it->second.label);
}

void HeadlessAudio::set_listener_volume(float volume) {
    record("listener volume " + number(volume));
}

std::vector<std::string> HeadlessAudio::take_events() {
    std::vector<std::string> out(events_.begin(), events_.end());
    events_.clear();
    return out;
}

void AudioState::use(AudioBackend* backend) {
    chosen_ = backend;
    // The parameter hides the method, hence this->; given nullptr, the headless backend records
    // the volume line.
    this->backend().set_listener_volume(listener_volume_);
}

void AudioState::set_listener_volume(float volume) {
    listener_volume_ = volume;
    backend().set_listener_volume(volume);
}

HeadlessAudio& headless_audio() {
    return Engine::current().audio().headless();
}

AudioBackend& audio_backend() {
    return Engine::current().audio().backend();
}

void use_audio_backend(AudioBackend* backend) {
    // Without an engine the call does nothing.
    if (Engine* e = engine_for("use_audio_backend")) e->audio().use(backend);
}

}  // namespace pt::engine
