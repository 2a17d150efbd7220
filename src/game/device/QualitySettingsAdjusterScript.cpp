/*
 * Averages the frame rate over sample intervals in update(), adds up slow time judged by that
 * average, and spends each full slow period on one call to AdjustResolution(). awake() has to run
 * first, because it reads the size that the steps multiply. The methods that use stored settings
 * stand apart from this loop: they apply saved sizes, and of them only QualityChange() touches the
 * counter and timer the loop relies on.
 */
#include "game/device/QualitySettingsAdjusterScript.h"

#include <cmath>

#include "game/state/PrefsKeys.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/time.h"

namespace {

// The fixed physics step of the whole game: about 29.94 steps a second.
constexpr float kPhysicsStep = 0.0334f;
// Below this many frames a second the game counts as running too slowly.
constexpr float kLowFrameRate = 5;
// Last valid index of kStepFactors; the two must change together, since AdjustResolution() indexes
// the table with a counter up to this value.
constexpr int kLastStep = 3;

// Share of the display resolution for each step.
constexpr float kStepFactors[] = {0.95f, 0.90f, 0.85f, 0.80f};

void set_windowed(int width, int height) {
    pt::screen::set_resolution(width, height, false);
}

void set_stored_resolution(std::string_view width_key, std::string_view height_key) {
    set_windowed(pt::prefs::get_int(width_key, Keys::DefaultInt),
                 pt::prefs::get_int(height_key, Keys::DefaultInt));
}

}  // namespace

void QualitySettingsAdjusterScript::awake() {
    pt::screen::set_full_screen(true);
    thisSceneType = SceneType::Gameplay;
    timerForFPS_Low = 5;
    GetOriginalResolution();
}

void QualitySettingsAdjusterScript::start() {
    pt::time::set_fixed_delta(kPhysicsStep);
}

void QualitySettingsAdjusterScript::update() {
    const float dt = pt::time::delta();
    timeleft -= dt;
    // The real frame rate whatever the time scale. The game never stops time altogether; a frame
    // of no time at all tells no rate, so it is not counted.
    if (dt > 0) {
        // Delta is scaled time, so dividing the scale by it gives the real rate: at scale 0.5 a
        // real 0.02 s frame has dt 0.01, and 0.5 / 0.01 is 50.
        accum += pt::time::scale() / dt;
        ++frames;
    }
    // timeleft starts at 0, so the first timed frame closes a sample at once and replaces the
    // initial rate of 0, which would count as slow.
    if (timeleft <= 0 && frames > 0) {
        currentFrameRate = accum / static_cast<float>(frames);
        ResetTimeLeft();
        accum = 0;
        frames = 0;
    }
    if (thisSceneType == SceneType::Gameplay && currentFrameRate < kLowFrameRate) {
        // At a steady 4 frames per second dt is 0.25, so 20 slow frames reach the 5 seconds and
        // trigger one step.
        timer += dt;
        if (timer >= timerForFPS_Low) {
            timer = 0;
            if (counter <= kLastStep) AdjustResolution();
        }
    }
}

void QualitySettingsAdjusterScript::GetOriginalResolution() {
    screenWidth = static_cast<float>(pt::screen::width());
    screenHeight = static_cast<float>(pt::screen::height());
}

void QualitySettingsAdjusterScript::AdjustResolution() {
    // Repeats the check in update() because this method is also registered as an operation and
    // counter is a writable field, so the index could otherwise leave the table.
    if (counter < 0 || counter > kLastStep) return;
    const float factor = kStepFactors[counter];
    // In single precision, as the steps were tuned: 1080 x 0.95 is exactly 1026 there.
    set_windowed(static_cast<int>(std::floor(screenWidth * factor)),
                 static_cast<int>(std::floor(screenHeight * factor)));
    ++counter;
}

void QualitySettingsAdjusterScript::ResetTimeLeft() {
    timeleft = 1.0f / updateRate;
}

void QualitySettingsAdjusterScript::UseOptimalResolution() {
    if (pt::prefs::has_key(Keys::ScreenResolutionWidth))
        set_stored_resolution(Keys::ScreenResolutionWidth, Keys::ScreenResolutionHeight);
}

void QualitySettingsAdjusterScript::UseOriginalResolution() {
    if (pt::prefs::has_key(Keys::GotOriginals))
        set_stored_resolution(Keys::OriginalResolutionWidth, Keys::OriginalResolutionHeight);
}

void QualitySettingsAdjusterScript::QualityChange() {
    if (pt::prefs::has_key(Keys::GotOriginals)) {
        set_stored_resolution(Keys::OriginalResolutionWidth, Keys::OriginalResolutionHeight);
        // UseOptimalResolution() tests for the width key alone, so deleting that key is enough to
        // make it do nothing.
        pt::prefs::delete_key(Keys::ScreenResolutionWidth);
        pt::prefs::delete_key(Keys::ScreenResolutionCounter);
    }
    counter = 0;
    timer = 0;
}

void QualitySettingsAdjusterScript::reflect(pt::TypeBuilder<QualitySettingsAdjusterScript>& t) {
    using Self = QualitySettingsAdjusterScript;
    t.field("thisSceneType", &Self::thisSceneType)
        .field("currentFrameRate", &Self::currentFrameRate)
        .field("timerForFPS_Low", &Self::timerForFPS_Low)
        .field("accum", &Self::accum)
        .field("frames", &Self::frames)
        .field("timeleft", &Self::timeleft)
        .field("counter", &Self::counter)
        .field("timer", &Self::timer)
        .field("screenWidth", &Self::screenWidth)
        .field("screenHeight", &Self::screenHeight)
        .op("GetOriginalResolution", &Self::GetOriginalResolution)
        .op("AdjustResolution", &Self::AdjustResolution)
        .op("ResetTimeLeft", &Self::ResetTimeLeft)
        .op("UseOptimalResolution", &Self::UseOptimalResolution)
        .op("UseOriginalResolution", &Self::UseOriginalResolution)
        .op("QualityChange", &Self::QualityChange);
}
