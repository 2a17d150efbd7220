// The local stand-in for the mobile ad network behind platform/ads.h, one per engine.
//
// Settings, read from the settings store at the moment they apply:
//   "AdService.InitFrames"   int   frames until initialisation reports complete (30)
//   "AdService.LoadFrames"   int   frames a video takes to load (60)
//   "AdService.FillRate"     float share of loads that get a video, 0 to 1 (1); a fill rate
//                                  between 0 and 1 draws from the engine's random source
//   "AdService.VideoSeconds" float real seconds a video plays before it pays (5)
// The ad unit id and the test devices are the game's: they come with each request.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/handle.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace pt::engine {

inline constexpr const char* ad_init_frames_key = "AdService.InitFrames";
inline constexpr const char* ad_load_frames_key = "AdService.LoadFrames";
inline constexpr const char* ad_fill_rate_key = "AdService.FillRate";
inline constexpr const char* ad_video_seconds_key = "AdService.VideoSeconds";
inline constexpr int ad_init_frames_default = 30;
inline constexpr int ad_load_frames_default = 60;
inline constexpr float ad_fill_rate_default = 1.0f;
inline constexpr float ad_video_seconds_default = 5.0f;

// The failure messages of a load.
inline constexpr const char* ad_no_fill_message = "No fill.";
inline constexpr const char* ad_no_unit_message = "Invalid ad unit id: it is empty.";

// One load request as it reached the service.
struct AdLoadRecord {
    std::string ad_unit_id;
    ads::AdRequest request;
    std::int64_t frame = 0;
};

class AdService {
  public:
    enum class Video { none, loading, loaded };

    AdService();
    ~AdService();  // waits for handlers still running
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    // Unique across the process: tells one game's service from the next one's.
    std::uint64_t run() const { return run_; }

    void initialize(std::function<void(const ads::InitializationStatus&)> on_complete,
                    std::int64_t frame);
    int initializations() const { return initializations_; }
    // From the main thread (frame: the current one) or from the service's own thread.
    void execute_in_update(std::function<void()> action, std::int64_t frame);

    void set_request_configuration(ads::RequestConfiguration c) { configuration_ = std::move(c); }
    const ads::RequestConfiguration& request_configuration() const { return configuration_; }
    void set_ios_app_pause(bool pause) { ios_app_pause_ = pause; }
    bool ios_app_pause() const { return ios_app_pause_; }

    void load(const ads::AdRequest& request, std::string_view ad_unit_id, std::int64_t frame);
    Video video() const { return video_; }
    void show(std::int64_t frame);
    bool showing() const { return showing_; }
    // The panel of the video playing, or an empty handle.
    Ref<GameObject> panel() const { return panel_; }

    Event<const ads::AdEventArgs&> loaded;
    Event<const ads::AdFailedToLoadEventArgs&> failed_to_load;
    Event<const ads::Reward&> rewarded;
    Event<const ads::AdEventArgs&> closed;

    // Frame step 6: actions handed over before this frame, then loads that are due.
    void run_frame(std::int64_t frame);
    // The panel's word: the video ended, watched to its end or closed early.
    void finish_showing(const GameObject& panel, bool watched);

    // The latest requests, oldest first (at most recorded_requests), and how many came in all.
    static constexpr std::size_t recorded_requests = 32;
    const std::deque<AdLoadRecord>& requests() const { return requests_; }
    std::uint64_t request_count() const { return request_count_; }

  private:
    struct Action {
        std::int64_t frame;  // runs in the first frame after this one
        std::uint64_t order;
        std::function<void()> run;
        std::uint64_t posted = 0;  // the order of arrival, among actions of one order
    };
    struct Worker {
        std::future<void> done;  // the handler, run in the background
        std::int64_t reports_at;
    };
    void post(Action action);
    void join_workers_before(std::int64_t frame);
    void run_actions_before(std::int64_t frame);
    void resolve_load();

    std::uint64_t run_;
    std::mutex mutex_;  // guards queue_ and next_order_ against the service's threads
    std::vector<Action> queue_;
    std::vector<Action> due_;  // scratch, kept for its capacity
    std::uint64_t next_order_ = 0;
    std::uint64_t posted_ = 0;
    std::vector<Worker> workers_;
    int initializations_ = 0;

    ads::RequestConfiguration configuration_;
    bool ios_app_pause_ = false;

    Video video_ = Video::none;
    std::string unit_;
    std::int64_t load_due_ = 0;
    bool showing_ = false;
    std::string shown_unit_;
    Ref<GameObject> panel_;

    std::deque<AdLoadRecord> requests_;
    std::uint64_t request_count_ = 0;
};

// The "video": a full-screen panel on the persistent interface with the seconds left and a
// close button. It counts real time, so a paused game does not stop it.
class AdVideoPanel : public Behaviour {
  public:
    static constexpr const char* object_name = "RewardedVideo";
    float seconds_left = 0;
    Ref<Text> countdown;

    // Builds the panel as a persistent object; it plays from the next frame on.
    static GameObject& open(float seconds, std::int64_t frame);
    void update() override;
    void on_destroy() override;
    // What the close button does: ends the video early, without reward.
    void close();
    static void reflect(TypeBuilder<AdVideoPanel>& t);

  private:
    void end(bool watched);
    void show_seconds();
    double length_ = 0;
    double elapsed_ = 0;
    int shown_ = -1;  // the whole seconds the countdown reads
    std::int64_t opened_frame_ = 0;
    bool ended_ = false;
};

}  // namespace pt::engine
