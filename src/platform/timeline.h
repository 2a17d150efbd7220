// Cut-scenes and fades: a timeline player plays a named timeline asset of a given length in
// scaled game time.
#pragma once

#include "platform/assets.h"
#include "platform/object.h"

namespace pt {

class TimelineAsset : public Asset {
  public:
    TimelineAsset(std::string name, float duration) : Asset(std::move(name)), duration_(duration) {}
    // Seconds of scaled game time.
    float duration() const { return duration_; }

  private:
    float duration_;
};

// Plays its timeline from the start in scaled time and stops at its end. While its object is
// inactive or the player disabled, the timeline holds where it is.
class TimelinePlayer : public Behaviour {
  public:
    const TimelineAsset* asset = nullptr;
    bool play_on_awake = false;  // plays from the start on every activation

    // From the start. Without an asset nothing plays and an error line says so.
    void play();
    void stop();
    bool playing() const { return playing_; }
    // Seconds into the timeline.
    float time() const { return time_; }

    void on_enable() override;
    void update() override;
    static void reflect(TypeBuilder<TimelinePlayer>& t);

  private:
    bool playing_ = false;
    float time_ = 0;
};

}  // namespace pt
