// The test programs' main: the game's component types are registered as the game registers
// them, then every test runs.
#include <gmock/gmock.h>

#include "level_flow/components.h"
#include "quest_flow/components.h"

int main(int argc, char** argv) {
    register_level_flow_components();
    register_quest_flow_components();
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
