// The state of a running game as a player would call it, in one number: every object of the
// loaded scenes and of the set kept across scene changes (its name, its own active flag, its
// position, rotation and scale), the text of every text on them, the resolution, full screen and
// quality level the game chose, and every key of the settings store with its type and value. Two
// runs that show the same state have the same hash; a replay compares it with the recording's,
// frame by frame. Objects are taken in scene order, so the number is the same on every run of the
// same game.
#pragma once

#include <cstdint>

namespace pt::engine {

class Engine;

std::uint64_t state_hash(Engine& engine);

}  // namespace pt::engine
