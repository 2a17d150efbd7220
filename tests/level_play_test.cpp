// One level run in the level gameplay scene, on a small fixture with three level roots: the
// start under the loading cover, the cut-scene hand-over, the objective, the pause, the result
// sequence and its panels, unlocking and coins, and the buttons that leave the scene.
#include <gmock/gmock.h>

#include "level_play_fixture.h"

namespace {
using namespace level_fixture;

TEST_F(LevelPlayTest, Smoke) {
    std::cout << gameplay_scene({{}, {}}) << std::endl;
    PlayPlain();
    frames(120);
    for (auto& e : Errors()) std::cout << e << "\n";
}
}  // namespace
