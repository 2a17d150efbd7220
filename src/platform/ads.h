// The ad service: rewarded videos from the mobile advertising network, in the shape the game's
// ad code expects. The engine serves it with a local stand-in that never touches the network:
// it starts on a thread of its own, loads a video after a few frames (or fails to fill, with a
// message), and "plays" it as a full-screen panel with a countdown and a close button.
//
// Timing. Initialisation reports its completion on the service's own thread; whatever the
// completion handler wants done in the game it hands to the main-thread executor
// (execute_in_update), which runs it in the next frame. The rewarded video's events are raised
// on the main thread. Every delay is counted in frames, so headless runs repeat exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/event.h"

namespace pt::ads {

// The device id the service answers for its simulator, used as a test device.
inline constexpr const char* simulator_id = "SIMULATOR";

// The child-directed treatment tag of the global request configuration.
enum : int {
    tag_for_child_directed_treatment_unspecified = -1,
    tag_for_child_directed_treatment_false = 0,
    tag_for_child_directed_treatment_true = 1,
};

// Settings that apply to every request.
struct RequestConfiguration {
    int tag_for_child_directed_treatment = tag_for_child_directed_treatment_unspecified;
    std::vector<std::string> test_device_ids;
};

// One ad request, built anew for every load. It keeps everything it carries, so the service
// (and a test) can read it back.
class AdRequest {
  public:
    class Builder;

    const std::vector<std::string>& test_devices() const { return test_devices_; }
    const std::vector<std::string>& keywords() const { return keywords_; }
    // tag_for_child_directed_treatment_unspecified unless the request was tagged.
    int child_directed() const { return child_directed_; }
    // In the order they were added.
    const std::vector<std::pair<std::string, std::string>>& extras() const { return extras_; }
    // The value of an extra; nullptr when the request has none under that key.
    const std::string* extra(std::string_view key) const;

  private:
    std::vector<std::string> test_devices_;
    std::vector<std::string> keywords_;
    int child_directed_ = tag_for_child_directed_treatment_unspecified;
    std::vector<std::pair<std::string, std::string>> extras_;
};

class AdRequest::Builder {
  public:
    Builder& add_test_device(std::string device_id);
    Builder& add_keyword(std::string keyword);
    Builder& tag_for_child_directed_treatment(bool child_directed);
    // A second extra under the same key replaces the first.
    Builder& add_extra(std::string key, std::string value);
    AdRequest build() const { return request_; }

  private:
    AdRequest request_;
};

struct InitializationStatus {
    bool complete = true;
};

// What the network says a watched video earned. The game decides its own rewards.
struct Reward {
    std::string type;
    double amount = 0;
};

struct AdEventArgs {
    std::string ad_unit_id;
};

struct AdFailedToLoadEventArgs {
    std::string ad_unit_id;
    std::string message;
};

// Whether the app is paused on iOS while a full-screen ad shows (kept; the desktop has no iOS).
void set_ios_app_pause_on_background(bool pause);
bool ios_app_pause_on_background();

// Starts the service. on_complete runs once, on the service's own thread, when it is ready:
// it must touch nothing of the game there, only hand work to execute_in_update. Every call
// starts the service again and reports again.
void initialize(std::function<void(const InitializationStatus&)> on_complete);

// The configuration every later request goes out with.
void set_request_configuration(const RequestConfiguration& configuration);
RequestConfiguration request_configuration();

// Runs an action on the main thread in the next frame, in the order the actions were handed
// over. Call it from the main thread or from a handler the service runs on its own thread.
void execute_in_update(std::function<void()> action);

// The service's one rewarded-video object. A handle: every copy is the same video, the one of
// the running game.
class RewardBasedVideoAd {
  public:
    static RewardBasedVideoAd instance() { return {}; }

    // Asks for a video for the ad unit. While a video is loading or loaded, the request is
    // recorded but the video in hand is kept. The outcome arrives as on_ad_loaded or
    // on_ad_failed_to_load.
    void load_ad(const AdRequest& request, std::string_view ad_unit_id) const;
    bool is_loaded() const;
    // Plays the loaded video; nothing when none is loaded or one is playing. A video watched
    // to its end raises on_ad_rewarded and then on_ad_closed; one the player closes early
    // raises on_ad_closed only. Either way the next video must be loaded anew.
    void show() const;
    bool is_showing() const;

    // Handlers belong to a component: registering again for the same owner and name replaces
    // the earlier handler, and a destroyed owner's handlers are never called.
    Event<const AdEventArgs&>& on_ad_loaded() const;
    Event<const AdFailedToLoadEventArgs&>& on_ad_failed_to_load() const;
    Event<const Reward&>& on_ad_rewarded() const;
    Event<const AdEventArgs&>& on_ad_closed() const;
};

// A flag that holds for the run of one game: set, it reads true until the game (its engine)
// ends, and false again in the next one.
class RunFlag {
  public:
    void set();
    void clear() { run_ = 0; }
    explicit operator bool() const;

  private:
    std::uint64_t run_ = 0;
};

}  // namespace pt::ads
