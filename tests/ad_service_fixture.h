// An engine with a settings store of the test's own, for the ad service and the code that uses
// it. The service's delays are settings of the store; the defaults here keep tests short.
#pragma once

#include <string>

#include "engine/ad_service.h"
#include "engine/settings_store.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/store.h"
#include "test_support.h"

namespace pt::testing {

class AdServiceFixture : public EngineTest {
  protected:
    AdServiceFixture() : store_(engine_) {
        set_init_frames(2);
        set_load_frames(5);
        set_video_seconds(1);
    }

    static void set_init_frames(int frames) { prefs::set_int(engine::ad_init_frames_key, frames); }
    static void set_load_frames(int frames) { prefs::set_int(engine::ad_load_frames_key, frames); }
    static void set_fill_rate(float rate) { prefs::set_float(engine::ad_fill_rate_key, rate); }
    static void set_video_seconds(float s) { prefs::set_float(engine::ad_video_seconds_key, s); }

    engine::AdService& ads() { return engine_.ads(); }
    std::int64_t frame() { return engine_.time().frame; }

    // Loads a scene file written from JSON text, replacing the loaded scenes.
    void load(const std::string& name, const std::string& json) {
        write_content("scenes/" + name + ".json", json);
        ASSERT_NE(engine_.scenes().load_file_now("scenes/" + name + ".json", LoadMode::single),
                  nullptr)
            << (log::lines().empty() ? "" : log::lines().back().text);
    }

    // How many debug-log lines read exactly `text`.
    static std::size_t logged(const std::string& text) { return log::count(text); }

    // The close button of the video playing, pressed as a player would.
    static void press_close() { component_at<Button>("RewardedVideo/Close").press(); }

    StoreScope store_;
};

}  // namespace pt::testing
