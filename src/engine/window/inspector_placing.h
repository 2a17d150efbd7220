// Placing a template from the inspector: a copy of one of the content's templates put into the
// active scene where the camera looks, under a name of its own, and noted as an edit so that
// saving writes it into the scene's file as a placed template.
#pragma once

#include <string>

#include "platform/handle.h"
#include "platform/math.h"

namespace pt::engine {

class Engine;
class World;
struct SceneRecord;

namespace inspect {

class UnsavedEdits;

// How far the camera's centre ray looks for a solid, and how far ahead on the ground a new
// object goes when it meets none.
inline constexpr float kPlacingReach = 100;
inline constexpr float kPlacingAhead = 4;

// Where the main camera looks: the first solid its centre ray meets within the reach, else the
// point a few metres ahead of it along its heading, on the ground plane (y = 0). False, saying
// why, when there is no camera to look from. To the millimetre.
bool looked_at(Vec3& point, std::string& why);

// The template's name with the first number from 1 that no root of a loaded scene has, nor
// any root of the scene's file (an object the game removed while playing is still there).
std::string fresh_name(const World& world, const SceneRecord& scene, const std::string& base);

// A copy of the template in the active scene at `at`, under a fresh name, noted in `unsaved`.
// The new object's handle, or an empty one with why nothing was placed.
Id place_template(Engine& engine, const std::string& name, Vec3 at, UnsavedEdits& unsaved,
                  std::string& why);

}  // namespace inspect
}  // namespace pt::engine
