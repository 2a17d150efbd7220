// Vectors, rotations and colours of the game, on glm.
// Y is up, Z forward, X right; Euler angles are in degrees and apply Z, then X, then Y.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace pt {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
};

// Rotation from Euler angles in degrees (Z first, then X, then Y).
Quat euler(Vec3 degrees);
// Euler angles in degrees, each in [0, 360), of a rotation.
Vec3 euler_angles(Quat rotation);

}  // namespace pt
