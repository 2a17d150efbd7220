#include "platform/timeline.h"

#include "platform/log.h"
#include "platform/time.h"

namespace pt {

void TimelinePlayer::play() {
    time_ = 0;
    if (!asset) {
        playing_ = false;
        log::error("TimelinePlayer on \"" + game_object().path() + "\": play without a timeline");
        return;
    }
    playing_ = true;
}

void TimelinePlayer::stop() {
    playing_ = false;
    time_ = 0;
}

void TimelinePlayer::on_enable() {
    if (play_on_awake) play();
}

void TimelinePlayer::update() {
    if (!playing_) return;
    if (!asset) {  // the asset was taken away while playing
        stop();
        return;
    }
    time_ += time::delta();
    if (time_ >= asset->duration()) {
        // Held at the end, as the last frame of a cut-scene or fade stays on screen.
        time_ = asset->duration();
        playing_ = false;
    }
}

void TimelinePlayer::reflect(TypeBuilder<TimelinePlayer>& t) {
    t.field("asset", &TimelinePlayer::asset)
        .field("play_on_awake", &TimelinePlayer::play_on_awake)
        .op("play", &TimelinePlayer::play)
        .op("stop", &TimelinePlayer::stop);
}

}  // namespace pt
