#include "engine/ad_service.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>

#include "engine/background.h"
#include "engine/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/store.h"

namespace pt {
namespace {

// Set on a thread of the service while it runs a handler of the game: whatever that handler
// hands to the executor is kept for the frame the thread reports in, so the game sees it at
// the same frame however fast or slow the thread was.
struct Report {
    engine::AdService* service = nullptr;
    std::int64_t frame = 0;
    // The place in line taken when initialize was called. All actions the handler hands over share
    // it, and Action::posted then keeps them in sequence.
    std::uint64_t order = 0;
};
thread_local Report t_report;

// Incremented before use, so the first service gets run 1 and no service gets 0, the value RunFlag
// treats as not set.
std::atomic<std::uint64_t> g_runs{0};

// The running engine's service; engine code that needs one raises NoEngine without it.
engine::AdService& service() {
    return engine::Engine::current().ads();
}

// The running engine's service for a call that can answer without one: with none, an error
// line naming the call, and nullptr.
engine::AdService* service_for(const char* call) {
    engine::Engine* e = engine::engine_for(call);
    return e ? &e->ads() : nullptr;
}

// Reads the running engine without a check, so the callers below evaluate it only after
// service_for has found one.
std::int64_t frame_now() {
    return engine::Engine::current().time().frame;
}

// A negative setting counts as 0, so a due frame cannot lie before the frame of the call.
int frames_setting(const char* key, int fallback) {
    return std::max(0, prefs::get_int(key, fallback));
}

}  // namespace

// ---- the platform's view -------------------------------------------------------------------

namespace ads {

AdRequest::Builder& AdRequest::Builder::add_test_device(std::string device_id) {
    request_.test_devices_.push_back(std::move(device_id));
    return *this;
}

AdRequest::Builder& AdRequest::Builder::add_keyword(std::string keyword) {
    request_.keywords_.push_back(std::move(keyword));
    return *this;
}

AdRequest::Builder& AdRequest::Builder::tag_for_child_directed_treatment(bool child_directed) {
    request_.child_directed_ = child_directed ? tag_for_child_directed_treatment_true
                                              : tag_for_child_directed_treatment_false;
    return *this;
}

AdRequest::Builder& AdRequest::Builder::add_extra(std::string key, std::string value) {
    // A repeated key overwrites its value in place, so each key is stored once and extra() finds
    // the latest value.
    for (auto& [k, v] : request_.extras_) {
        if (k == key) {
            v = std::move(value);
            return *this;
        }
    }
    request_.extras_.emplace_back(std::move(key), std::move(value));
    return *this;
}

// The pointer leads into this request's own storage, so it must not outlive the request. A missing
// key gives nullptr, which differs from a key stored with an empty value.
const std::string* AdRequest::extra(std::string_view key) const {
    for (const auto& [k, v] : extras_)
        if (k == key) return &v;
    return nullptr;
}

void set_ios_app_pause_on_background(bool pause) {
    if (engine::AdService* s = service_for("ads::set_ios_app_pause_on_background"))
        s->set_ios_app_pause(pause);
}

bool ios_app_pause_on_background() {
    const engine::AdService* s = service_for("ads::ios_app_pause_on_background");
    return s && s->ios_app_pause();
}

void initialize(std::function<void(const InitializationStatus&)> on_complete) {
    if (engine::AdService* s = service_for("ads::initialize"))
        s->initialize(std::move(on_complete), frame_now());
}

void set_request_configuration(const RequestConfiguration& configuration) {
    if (engine::AdService* s = service_for("ads::set_request_configuration"))
        s->set_request_configuration(configuration);
}

RequestConfiguration request_configuration() {
    const engine::AdService* s = service_for("ads::request_configuration");
    return s ? s->request_configuration() : RequestConfiguration{};
}

void execute_in_update(std::function<void()> action) {
    // On the service's own thread the running engine is not ours to look at.
    if (t_report.service) {
        // Passes the frame the handler reports in, not the current one, so the action waits for
        // the same run_frame however early the thread got here.
        t_report.service->execute_in_update(std::move(action), t_report.frame);
        return;
    }
    if (engine::AdService* s = service_for("ads::execute_in_update"))
        s->execute_in_update(std::move(action), frame_now());
}

void RewardBasedVideoAd::load_ad(const AdRequest& request, std::string_view ad_unit_id) const {
    if (engine::AdService* s = service_for("RewardBasedVideoAd::load_ad"))
        s->load(request, ad_unit_id, frame_now());
}

bool RewardBasedVideoAd::is_loaded() const {
    const engine::AdService* s = service_for("RewardBasedVideoAd::is_loaded");
    // False while a load is pending, and false again as soon as show() takes the video.
    return s && s->video() == engine::AdService::Video::loaded;
}

void RewardBasedVideoAd::show() const {
    if (engine::AdService* s = service_for("RewardBasedVideoAd::show")) s->show(frame_now());
}

bool RewardBasedVideoAd::is_showing() const {
    const engine::AdService* s = service_for("RewardBasedVideoAd::is_showing");
    return s && s->showing();
}

// Subscribing needs a running engine: a reference has to be returned, so there is no quiet answer
// without one.
Event<const AdEventArgs&>& RewardBasedVideoAd::on_ad_loaded() const {
    return service().loaded;
}

Event<const AdFailedToLoadEventArgs&>& RewardBasedVideoAd::on_ad_failed_to_load() const {
    return service().failed_to_load;
}

Event<const Reward&>& RewardBasedVideoAd::on_ad_rewarded() const {
    return service().rewarded;
}

Event<const AdEventArgs&>& RewardBasedVideoAd::on_ad_closed() const {
    return service().closed;
}

// Stores the run instead of a bool, so the flag reads false under the next engine without anyone
// resetting it. With no engine the stored run stays as it was.
void RunFlag::set() {
    if (const engine::AdService* s = service_for("ads::RunFlag::set")) run_ = s->run();
}

RunFlag::operator bool() const {
    const engine::AdService* s = service_for("ads::RunFlag");
    return s && run_ != 0 && run_ == s->run();
}

}  // namespace ads

// ---- the service -------------------------------------------------------------------------

namespace engine {

AdService::AdService() : run_(++g_runs) {}

AdService::~AdService() {
    // A handler still running on its thread is waited for; one whose frame never came (the
    // browser build's, which runs when waited for) is dropped with the game.
    for (Worker& w : workers_)
        if (w.done.valid() &&
            w.done.wait_for(std::chrono::seconds(0)) != std::future_status::deferred)
            w.done.wait();
}

void AdService::initialize(std::function<void(const ads::InitializationStatus&)> on_complete,
                           std::int64_t frame) {
    ++initializations_;
    const std::int64_t reports_at =
        frame + frames_setting(ad_init_frames_key, ad_init_frames_default);
    std::uint64_t order = 0;
    {
        std::lock_guard lock(mutex_);
        order = next_order_++;
    }
    std::future<void> work =
        in_background([this, reports_at, order, on_complete = std::move(on_complete)] {
            t_report = {this, reports_at, order};
            const char* failure = nullptr;
            try {
                if (on_complete) on_complete(ads::InitializationStatus{});
            } catch (...) {
                failure = "Ad service: the initialisation handler failed on the service's thread";
            }
            t_report = {};
            // The log belongs to the main thread: the failure is told there, in the frame it
            // happened.
            if (failure) post({reports_at, order, [failure] { log::error(failure); }});
        });
    workers_.push_back({std::move(work), reports_at});
}

void AdService::execute_in_update(std::function<void()> action, std::int64_t frame) {
    if (t_report.service == this) {
        post({frame, t_report.order, std::move(action)});
        return;
    }
    // Each action handed over outside a handler gets an order of its own. Carrying the current
    // frame, it runs in a later frame, not in this one.
    std::uint64_t order = 0;
    {
        std::lock_guard lock(mutex_);
        order = next_order_++;
    }
    post({frame, order, std::move(action)});
}

void AdService::post(Action action) {
    std::lock_guard lock(mutex_);
    // Numbered under the same lock as the push, so the numbers follow the queue's order across
    // threads.
    action.posted = posted_++;
    queue_.push_back(std::move(action));
}

// Records each call, even one that starts nothing because a video is already loading or loaded. A
// load during a showing is accepted, since show() has set video_ back to none. With the default of
// 60 frames, a load in frame 10 is resolved by run_frame(70).
void AdService::load(const ads::AdRequest& request, std::string_view ad_unit_id,
                     std::int64_t frame) {
    if (requests_.size() == recorded_requests) requests_.pop_front();
    requests_.push_back({std::string(ad_unit_id), request, frame});
    ++request_count_;
    if (video_ != Video::none) return;  // the video in hand is kept
    video_ = Video::loading;
    unit_ = std::string(ad_unit_id);
    load_due_ = frame + frames_setting(ad_load_frames_key, ad_load_frames_default);
}

void AdService::show(std::int64_t frame) {
    if (showing_ || video_ != Video::loaded) return;
    float seconds = prefs::get_float(ad_video_seconds_key, ad_video_seconds_default);
    if (!(seconds >= 0)) seconds = 0;  // negative or not a number: over at once
    // Also brings an infinite setting down to one hour.
    seconds = std::min(seconds, 3600.0f);
    video_ = Video::none;
    showing_ = true;
    // A copy, because a load made while the video plays overwrites unit_, and closed has to name
    // the unit that was shown.
    shown_unit_ = unit_;
    panel_ = &AdVideoPanel::open(seconds, frame);
}

void AdService::finish_showing(const GameObject& panel, bool watched) {
    // Ignores word from a panel other than the current one, and a second word from the same panel.
    if (!showing_ || panel.id() != panel_.id()) return;
    // The showing is over before the events go out, so a handler can already show another video if
    // one is loaded.
    showing_ = false;
    panel_.reset();
    const ads::AdEventArgs args{shown_unit_};
    if (watched) rewarded.raise(ads::Reward{"Reward", 1});
    closed.raise(args);
}

// The order matters: joining first puts everything the due threads posted into the queue before it
// is read. Loads come last, so a load asked for by an action with 0 load frames can resolve in the
// same call.
void AdService::run_frame(std::int64_t frame) {
    join_workers_before(frame);
    run_actions_before(frame);
    if (video_ == Video::loading && frame >= load_due_) resolve_load();
}

void AdService::join_workers_before(std::int64_t frame) {
    if (workers_.empty()) return;
    std::erase_if(workers_, [frame](Worker& w) {
        if (w.reports_at >= frame) return false;
        if (w.done.valid()) w.done.wait();  // waits if the handler is still busy
        return true;
    });
}

// Takes the due actions out under the lock but runs them without it, so an action can hand over
// another one without locking mutex_ twice.
void AdService::run_actions_before(std::int64_t frame) {
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return;
        for (Action& a : queue_)
            if (a.frame < frame) due_.push_back(std::move(a));
        // Moving an Action out leaves its integer frame readable, so the same test finds the
        // emptied entries.
        std::erase_if(queue_, [frame](const Action& a) { return a.frame < frame; });
    }
    // The arrival number is unique, so the order is total and repeatable. If the handler with
    // order 0 posts A and B, and the one with order 1 posts C for the same frame, they run A, B, C
    // even if C arrived first.
    std::sort(due_.begin(), due_.end(), [](const Action& a, const Action& b) {
        if (a.frame != b.frame) return a.frame < b.frame;
        return a.order != b.order ? a.order < b.order : a.posted < b.posted;
    });
    for (Action& a : due_) {
        try {
            a.run();
        } catch (const std::exception& e) {
            log::error(std::string("Ad service: an action handed to the main thread failed: ") +
                       e.what());
        }
    }
    due_.clear();
}

void AdService::resolve_load() {
    // Reset before anything is raised, so a handler of failed_to_load can ask for the next load at
    // once.
    video_ = Video::none;
    if (unit_.empty()) {
        failed_to_load.raise({unit_, ad_no_unit_message});
        return;
    }
    float fill = prefs::get_float(ad_fill_rate_key, ad_fill_rate_default);
    // Not a number would fail both comparisons below and so never fill.
    if (std::isnan(fill)) fill = ad_fill_rate_default;
    // Only a fill rate strictly between 0 and 1 draws, so the usual full fill leaves the game's
    // random sequence as it is.
    const bool filled = fill >= 1 || (fill > 0 && random::value() < fill);
    if (!filled) {
        failed_to_load.raise({unit_, ad_no_fill_message});
        return;
    }
    // Set before the event, so a handler of loaded can call show() directly.
    video_ = Video::loaded;
    loaded.raise({unit_});
}

}  // namespace engine
}  // namespace pt
