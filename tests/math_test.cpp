// The rotation and smoothing helpers the camera and the world behaviours are built on.
#include "platform/math.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pt;

namespace {

// Two quaternions are the same rotation when they agree up to sign.
bool same_rotation(Quat a, Quat b, float tolerance = 1e-4f) {
    // Unit quaternions give the cosine of half the angle between them, and the absolute value
    // makes q and -q count alike. Cosine is flat near 1, so the default tolerance of 1e-4 lets
    // through a difference of about 1.6 degrees.
    return std::abs(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))) - 1.0f) < tolerance;
}

// The tolerance holds for each axis on its own, not for the distance between the two points.
void expect_near(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(EulerAngles, AxesFollowTheSceneConventions) {
    const Vec3 forward(0, 0, 1);
    // A positive yaw turns forward toward +X (right), a positive pitch tilts it down.
    expect_near(euler(Vec3(0, 90, 0)) * forward, Vec3(1, 0, 0));
    // A pitch of 30 moves sin 30 = 0.5 of the vector down and leaves cos 30 = sqrt(3)/2 of it
    // along +Z.
    expect_near(euler(Vec3(30, 0, 0)) * forward, Vec3(0, -0.5f, std::sqrt(3.0f) / 2));
    expect_near(euler(Vec3(0, 0, 90)) * Vec3(1, 0, 0), Vec3(0, 1, 0));
    // Z, then X, then Y: a pitched and yawed forward keeps the yaw as its heading.
    const Vec3 f = euler(Vec3(45, 90, 0)) * forward;
    // Pitch first gives (0, -0.71, 0.71), then the yaw swings the Z part onto +X. The other way
    // round the yaw would lay forward along the pitch axis, the pitch would do nothing and the
    // result would be (1, 0, 0).
    expect_near(f, Vec3(std::sqrt(0.5f), -std::sqrt(0.5f), 0));
}

TEST(EulerAngles, RoundTripGivesTheSameAnglesInZeroTo360) {
    struct Case {
        Vec3 in, out;
    };
    // The pitches stay strictly between -90 and 90, where the angles have a single answer. Out of
    // range input comes back wrapped: -5 as 355, 720 as 0.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},           {{10, 0, 0}, {10, 0, 0}},
        {{-5, 0, 0}, {355, 0, 0}},        {{0, 270, 0}, {0, 270, 0}},
        {{0, -90, 0}, {0, 270, 0}},       {{0, 0, 45}, {0, 0, 45}},
        {{30, 120, -60}, {30, 120, 300}}, {{-80, 359, 179}, {280, 359, 179}},
        {{0, 720, 0}, {0, 0, 0}},         {{60, 45, 10}, {60, 45, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "euler(" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")");
        // The comparison is plain, without wrapping, so 359.999 in place of 0 fails. The wider
        // tolerance is in degrees, where rounding weighs more than on unit vectors.
        expect_near(euler_angles(euler(c.in)), c.out, 2e-3f);
    }
}

TEST(EulerAngles, StraightUpOrDownFoldsRollIntoYawButKeepsTheRotation) {
    // At these pitches yaw and roll turn about the same axis, so only their combination can be
    // recovered. (-90, 10, 40) is the same rotation as (-90, 50, 0), which is why rotations are
    // compared and not angles.
    for (Vec3 in : {Vec3(90, 30, 0), Vec3(-90, 10, 40), Vec3(90, 0, 90)}) {
        const Vec3 out = euler_angles(euler(in));
        EXPECT_NEAR(out.z, 0, 1e-3f);
        EXPECT_TRUE(same_rotation(euler(out), euler(in)))
            << in.x << " " << in.y << " " << in.z << " came back as " << out.x << " " << out.y
            << " " << out.z;
    }
}

TEST(LookRotation, FacesTheDirectionWithUpKeptUp) {
    struct Case {
        Vec3 forward;
        Quat expected;
    };
    // Some directions are longer than 1, so the result must not depend on length. Straight back is
    // expected as a half turn of yaw, which keeps up pointing up, and not as a flip over the
    // pitch.
    const Case cases[] = {
        {{0, 0, 1}, euler(Vec3(0, 0, 0))},    {{1, 0, 0}, euler(Vec3(0, 90, 0))},
        {{0, 0, -3}, euler(Vec3(0, 180, 0))}, {{-1, 0, 1}, euler(Vec3(0, -45, 0))},
        {{0, -1, 1}, euler(Vec3(45, 0, 0))},
    };
    for (const Case& c : cases) {
        const Quat q = look_rotation(c.forward);
        // This also pins the roll, which the check on the forward vector below can't see.
        EXPECT_TRUE(same_rotation(q, c.expected)) << c.forward.x << " " << c.forward.z;
        expect_near(q * Vec3(0, 0, 1), glm::normalize(c.forward));
    }
}

TEST(LookRotation, DegenerateDirectionsGiveAValidRotation) {
    // A zero vector has no direction and can't be normalised, so no turn at all is expected.
    EXPECT_TRUE(same_rotation(look_rotation(Vec3(0, 0, 0)), Quat(1, 0, 0, 0)));
    // Looking along the up axis leaves the heading open, so any roll about the view direction
    // passes.
    for (Vec3 f : {Vec3(0, 1, 0), Vec3(0, -2, 0)}) {
        const Quat q = look_rotation(f);
        EXPECT_FALSE(std::isnan(q.w));
        expect_near(q * Vec3(0, 0, 1), glm::normalize(f));
    }
}

TEST(Slerp, TakesTheShortWayAndKeepsTheFactorBetweenZeroAndOne) {
    // The two yaws are 20 degrees apart through 0 and 340 through 180.
    const Quat a = euler(Vec3(0, 10, 0));
    const Quat b = euler(Vec3(0, 350, 0));
    // Halfway the short way round (through 0), not the long way (through 180).
    EXPECT_TRUE(same_rotation(slerp(a, b, 0.5f), euler(Vec3(0, 0, 0))));
    // Negating b keeps the rotation but flips the sign of the dot product, so one of these two
    // calls has to handle a negative one.
    EXPECT_TRUE(same_rotation(slerp(a, -b, 0.5f), euler(Vec3(0, 0, 0))));
    EXPECT_TRUE(same_rotation(slerp(a, b, 1.7f), b));
    EXPECT_TRUE(same_rotation(slerp(a, b, -1.0f), a));
}

TEST(Blends, LerpMoveTowardsAndDeltaAngle) {
    EXPECT_FLOAT_EQ(lerp(60.0f, 2.0f, 0.5f), 31.0f);
    EXPECT_FLOAT_EQ(lerp(60.0f, 2.0f, 1.25f), 2.0f) << "a factor 5 dt over 1 is capped";
    EXPECT_FLOAT_EQ(lerp(60.0f, 2.0f, -1.0f), 60.0f);
    expect_near(lerp(Vec3(0, 0, 0), Vec3(2, 4, -6), 0.5f), Vec3(1, 2, -3));
    EXPECT_FLOAT_EQ(move_towards(0.0f, 1.0f, 0.25f), 0.25f);
    EXPECT_FLOAT_EQ(move_towards(0.0f, -1.0f, 0.25f), -0.25f);
    // Only 0.1 is left, less than the step of 0.25, so the value lands on the target instead of
    // reaching 1.15.
    EXPECT_FLOAT_EQ(move_towards(0.9f, 1.0f, 0.25f), 1.0f);
    EXPECT_FLOAT_EQ(delta_angle(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(delta_angle(10.0f, 350.0f), -20.0f);
    // At exactly half a turn both ways are equally long, and the positive one is expected.
    EXPECT_FLOAT_EQ(delta_angle(0.0f, 180.0f), 180.0f);
    EXPECT_FLOAT_EQ(delta_angle(0.0f, 540.0f), 180.0f);
}

TEST(SmoothDamp, SettlesOnTheTargetWithoutOvershootInAboutTheSmoothingTime) {
    // The velocity carries the motion from one call to the next, so it belongs to one value and is
    // reset together with it.
    float value = 0, velocity = 0;
    float highest = 0;
    for (int i = 0; i < 60; ++i) {  // one second of frames
        value = smooth_damp(value, 1.0f, velocity, 0.1f, 1.0f / 60.0f);
        // The peak is kept each frame, because an overshoot that swings back would not show in the
        // final value.
        highest = std::max(highest, value);
    }
    EXPECT_NEAR(value, 1.0f, 1e-3f);
    EXPECT_LE(highest, 1.0f);

    // After one smoothing time it is most of the way there, not all of it.
    value = 0, velocity = 0;
    // Six frames of 1/60 s make 0.1 s, exactly the smoothing time.
    for (int i = 0; i < 6; ++i) value = smooth_damp(value, 1.0f, velocity, 0.1f, 1.0f / 60.0f);
    EXPECT_GT(value, 0.4f);
    EXPECT_LT(value, 0.95f);
}

TEST(SmoothDamp, SpeedLimitLongStepsAndZeroSteps) {
    float velocity = 0;
    // At most max_speed * smooth_time of distance is taken into account.
    const float limited = smooth_damp(0.0f, 100.0f, velocity, 0.5f, 0.02f, 1.0f);
    EXPECT_GT(limited, 0.0f);
    // A speed of 1 over 0.02 s allows 0.02 of travel; the extra 1e-6 is for rounding.
    EXPECT_LE(limited, 0.02f * 1.0f + 1e-6f);

    velocity = 0;
    // One step of a hundred smoothing times, where a plain integration step would shoot far beyond
    // the target.
    const float long_step = smooth_damp(0.0f, 1.0f, velocity, 0.1f, 10.0f);
    EXPECT_NEAR(long_step, 1.0f, 1e-3f) << "a long step lands on the target";
    EXPECT_LE(long_step, 1.0f) << "never past it";
    // Starting from a speed other than 0 shows whether a zero step resets it or divides by the
    // step time.
    velocity = 3;
    EXPECT_FLOAT_EQ(smooth_damp(0.5f, 1.0f, velocity, 0.1f, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(velocity, 3.0f) << "a zero step leaves the state alone";
    velocity = 0;
    EXPECT_FLOAT_EQ(smooth_damp(0.0f, 1.0f, velocity, 0.1f, 0.02f, -5.0f), 0.0f)
        << "a negative speed limit is no speed at all";
}

}  // namespace
