/*
 * A single routine, begun in start, swaps the frame objects and then changes the scene.
 */
#include "level_flow/menus/Splash.h"

#include "level_flow/menus/LevelScenes.h"
#include "platform/scene.h"

namespace {
constexpr int FrameCount = 7;
constexpr double FrameSeconds = 0.4;
}  // namespace

void Splash::reflect(pt::TypeBuilder<Splash>& t) {
    t.field("parrots", &Splash::parrots);
}

void Splash::start() {
    start_routine(LoadScene());
}

pt::Routine Splash::LoadScene() {
    parrots[0]->set_active(true);
    co_await pt::wait_seconds(FrameSeconds);
    // Each pass hides the frame before it, so the first is shown ahead of the loop and the last
    // stays visible until the load.
    for (int k = 1; k < FrameCount; ++k) {
        parrots[k - 1]->set_active(false);
        parrots[k]->set_active(true);
        co_await pt::wait_seconds(FrameSeconds);
    }
    pt::scenes::load(LevelScenes::MainMenu);
}
