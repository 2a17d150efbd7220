#include "platform/math.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/field_codec.h"

namespace pt {

Quat euler(Vec3 d) {
    Vec3 r = glm::radians(d);
    Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return qy * qx * qz;  // Z first, then X, then Y
}

namespace {

float wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f - 1e-4f) a = 0;
    return a;
}

}  // namespace

Vec3 euler_angles(Quat q) {
    // Inverse of euler(): R = Ry * Rx * Rz, so m[2][1] (row 1, column 2) = -sin(x).
    Mat4 m = glm::mat4_cast(glm::normalize(q));
    float sx = -m[2][1];
    sx = sx > 1 ? 1 : (sx < -1 ? -1 : sx);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: fold the roll into the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return Vec3(wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z)));
}

Quat look_rotation(Vec3 forward, Vec3 up) {
    const float length = glm::length(forward);
    if (!(length > 1e-6f)) return Quat(1, 0, 0, 0);
    const Vec3 f = forward / length;
    Vec3 right = glm::cross(up, f);
    if (!(glm::length(right) > 1e-6f)) {
        // Forward along up (or no usable up): keep the heading of the world's forward, or of
        // its right when forward is that axis too.
        right = glm::cross(Vec3(0, 1, 0), f);
        if (!(glm::length(right) > 1e-6f)) right = glm::cross(f, Vec3(0, 0, 1));
        if (!(glm::length(right) > 1e-6f)) right = Vec3(1, 0, 0);
    }
    right = glm::normalize(right);
    const Vec3 u = glm::cross(f, right);
    // Columns are where the rotation sends X, Y and Z.
    glm::mat3 m(right, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quat slerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // glm::slerp takes the short way round (it flips b when the two point apart).
    return glm::normalize(glm::slerp(a, b, t));
}

double as_written(float value) {
    if (!std::isfinite(value)) return value;
    // The float's shortest decimal, read in double precision (also where the library has no
    // floating-point to_chars: the browser build's).
    return std::strtod(engine::shortest_float_text(value).c_str(), nullptr);
}

float lerp(float a, float b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

Vec3 lerp(Vec3 a, Vec3 b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

float move_towards(float current, float target, float max_delta) {
    if (std::abs(target - current) <= max_delta) return target;
    return current + (target > current ? max_delta : -max_delta);
}

float delta_angle(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d <= -180.0f) d += 360.0f;
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float smooth_damp(float current, float target, float& velocity, float smooth_time, float dt,
                  float max_speed) {
    if (!(dt > 0)) return current;
    // A critically damped spring, integrated with a polynomial approximation of exp(-w dt)
    // that is exact enough for frame-sized steps and stable for long ones.
    smooth_time = std::max(0.0001f, smooth_time);
    const float omega = 2.0f / smooth_time;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float goal = target;
    float change = current - target;
    // A negative speed limit would turn the clamp inside out: treat it as standing still.
    const float max_change = std::max(0.0f, max_speed) * smooth_time;
    change = std::clamp(change, -max_change, max_change);
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // Never past the goal: stop on it instead.
    if ((goal - current > 0.0f) == (out > goal)) {
        out = goal;
        velocity = 0;
    }
    return out;
}

}  // namespace pt
