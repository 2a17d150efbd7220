// Cut-scenes and fades: a timeline player plays a named timeline asset of a given length in
// scaled game time.
#pragma once

#include "platform/assets.h"
#include "platform/object.h"

namespace pt {

class TimelineAsset : public Asset {
public:
    TimelineAsset(std::string name, float duration) : Asset(std::move(name)), duration_(duration) {}
    float duration() const { return duration_; }

private:
    float duration_;
};

class TimelinePlayer : public Behaviour {
public:
    const TimelineAsset* asset = nullptr;
    bool play_on_awake = false;

    void play();  // from the start
    void stop();
    bool playing() const { return playing_; }
    float time() const { return time_; }

    void on_enable() override;
    void update() override;
    static void reflect(TypeBuilder<TimelinePlayer>& t);

private:
    bool playing_ = false;
    float time_ = 0;
};

}  // namespace pt
