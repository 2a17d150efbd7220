// Vectors, rotations and colours of the game, on glm.
// Y is up, Z forward, X right; Euler angles are in degrees and apply Z, then X, then Y.
// A positive X angle (pitch) tilts the forward axis down; a positive Y angle (yaw) turns it
// toward +X.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>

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
// Euler angles in degrees, each in [0, 360), of a rotation. Looking straight up or down the
// roll is folded into the yaw, so euler(euler_angles(q)) is q again, as a rotation.
Vec3 euler_angles(Quat rotation);

// The rotation whose forward axis points along `forward` and whose up axis is as close to
// `up` as it can be. A zero forward gives no rotation; a forward along `up` keeps a heading
// of its own rather than giving not-a-number.
Quat look_rotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));

// Spherical interpolation from a to b the short way round; t is kept between 0 and 1.
Quat slerp(Quat a, Quat b, float t);

// Linear interpolation; t is kept between 0 and 1, so a blend factor k * dt never overshoots.
float lerp(float a, float b, float t);
Vec3 lerp(Vec3 a, Vec3 b, float t);

// From current toward target by at most max_delta, never past it.
float move_towards(float current, float target, float max_delta);
// The shortest turn from angle `from` to angle `to`, in degrees, in (-180, 180].
float delta_angle(float from, float to);

// The decimal a float was written as: the double nearest to the shortest decimal that reads
// back as that float. 0.4f is 0.4, not 0.400000006; 0.003f added up 150 times this way is 0.45,
// where float sums drift below it. Scene values are floats that stand for such decimals.
double as_written(float value);

// Critically damped smoothing of a float toward a target: reaches it in about smooth_time
// seconds without overshooting. `velocity` carries the state from one call to the next
// (start it at 0). A speed above max_speed is cut back. A step of dt <= 0 changes nothing.
float smooth_damp(float current, float target, float& velocity, float smooth_time, float dt,
                  float max_speed = std::numeric_limits<float>::infinity());

}  // namespace pt
