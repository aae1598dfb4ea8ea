#include "platform/core/math.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/runtime.h"

namespace sortie {
namespace {

MATCHER_P2(NearVec, expected, tolerance, "") {
    return glm::length(arg - expected) <= tolerance;
}
// Two quaternions are the same rotation when they agree up to sign.
MATCHER_P(SameRotation, expected, "") {
    return std::fabs(std::fabs(glm::dot(arg, expected)) - 1.0f) < 1e-5f;
}

TEST(Math, EulerAnglesTurnYawPitchRollTheEngineWay) {
    // x right, y up, z forward: yaw turns forward to the right, pitch turns it down, roll turns
    // right up.
    EXPECT_THAT(euler_to_quat({0, 90, 0}) * kForward, NearVec(kRight, 1e-5f));
    EXPECT_THAT(euler_to_quat({90, 0, 0}) * kForward, NearVec(-kUp, 1e-5f));
    EXPECT_THAT(euler_to_quat({0, 0, 90}) * kRight, NearVec(kUp, 1e-5f));
    // Applied z, then x, then y.
    const Vec3 e{30, 50, 70};
    const Quat composed =
        angle_axis(e.y, kUp) * angle_axis(e.x, kRight) * angle_axis(e.z, kForward);
    EXPECT_THAT(euler_to_quat(e), SameRotation(composed));
}

TEST(Math, EulerRoundTripInZeroTo360) {
    const Vec3 cases[] = {{0, 0, 0},     {10, 20, 30},  {-10, -20, -30}, {80, 170, 260},
                          {300, 5, 359}, {45, 270, 90}, {89.5f, 10, 0}};
    for (Vec3 e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << ", " << e.y << ", " << e.z);
        const Vec3 back = quat_to_euler(euler_to_quat(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0);
            EXPECT_LT(back[i], 360);
            EXPECT_NEAR(std::fabs(delta_angle(back[i], e[i])), 0, 1e-2f);
        }
    }
    // Straight up or down the yaw and roll share one axis: the rotation survives, roll is 0.
    for (Vec3 e : {Vec3{90, 30, 20}, Vec3{-90, 200, 10}}) {
        const Vec3 back = quat_to_euler(euler_to_quat(e));
        EXPECT_THAT(euler_to_quat(back), SameRotation(euler_to_quat(e)));
        EXPECT_NEAR(back.z, 0, 1e-3f);
    }
}

// The shortcuts for a turn about a single axis and for the yaw alone must give what the whole
// conversion gives, to the last bit: the game's motion is replayed from these numbers.
TEST(Math, SingleAxisEulerAndYawMatchTheFullConversionBitForBit) {
    auto same_bits = [](const Quat& a, const Quat& b) {
        return std::memcmp(&a, &b, sizeof(Quat)) == 0;
    };
    auto composed = [](Vec3 e) {
        return glm::normalize(angle_axis(e.y, kUp) * angle_axis(e.x, kRight) *
                              angle_axis(e.z, kForward));
    };
    Random rng(5);
    std::vector<Vec3> cases = {{0, 0, 0},   {-0.0f, 0, 0}, {0, -0.0f, 0},        {0, 0, -0.0f},
                               {0, 180, 0}, {90, 0, 0},    {-90, 0, 0},          {0, -360, 0},
                               {90, 45, 0}, {-90, 10, 0},  {1e-40f, 0, -1e-40f}, {0, 1e-30f, 0}};
    // A turn about one axis, with the other two zeros of every sign: the short way for such
    // turns rests on how those zeros add up.
    std::vector<float> angles = {90,    -90,    180,     -180,   270,   360,  720,
                                 -1080, 1e-30f, -1e-30f, 1e-44f, 1e20f, -3e7f};
    for (int i = 0; i < 200; ++i)
        angles.push_back(rng.range(-720.0f, 720.0f));
    for (int signs = 0; signs < 8; ++signs)
        cases.push_back(
            {signs & 1 ? -0.0f : 0.0f, signs & 2 ? -0.0f : 0.0f, signs & 4 ? -0.0f : 0.0f});
    for (float a : angles) {
        for (int signs = 0; signs < 4; ++signs) {
            const float u = signs & 1 ? -0.0f : 0.0f;
            const float v = signs & 2 ? -0.0f : 0.0f;
            cases.push_back({u, a, v});
            cases.push_back({a, u, v});
            cases.push_back({u, v, a});
        }
        cases.push_back({a, rng.range(-720.0f, 720.0f), rng.range(-720.0f, 720.0f)});
    }
    for (Vec3 e : cases) {
        SCOPED_TRACE(testing::Message() << e.x << ", " << e.y << ", " << e.z);
        const Quat q = euler_to_quat(e);
        EXPECT_TRUE(same_bits(q, composed(e)));
        const float yaw = quat_to_yaw(q);
        const float full = quat_to_euler(q).y;
        EXPECT_EQ(std::memcmp(&yaw, &full, sizeof(float)), 0) << yaw << " vs " << full;
    }
}

// The named unit axes skip normalising the axis; the turn must be the one the normalised axis
// gives, to the bit, and other axes still get normalised.
TEST(Math, AngleAxisAboutAUnitAxisIsTheNormalisedTurnToTheBit) {
    const Vec3 axes[] = {kUp, kRight, kForward, -kUp, {0, 2, 0}, {1, 1, 0}, {0.6f, 0, 0.8f}};
    Random rng(9);
    for (const Vec3& axis : axes) {
        for (int i = 0; i < 50; ++i) {
            const float degrees = i == 0 ? 0.0f : rng.range(-720.0f, 720.0f);
            const Quat got = angle_axis(degrees, axis);
            const Quat want = glm::angleAxis(degrees * kRadiansPerDegree, axis / glm::length(axis));
            EXPECT_EQ(std::memcmp(&got, &want, sizeof(Quat)), 0)
                << degrees << " about " << axis.x << ", " << axis.y << ", " << axis.z;
        }
    }
}

// The memo must hand back exactly what the conversion gives: a change of any one angle after a
// repeat is seen, and so are zeros of either sign and a NaN.
TEST(Math, EulerMemoAnswersWhatTheConversionGivesToTheBit) {
    const float nan = std::nanf("");
    const std::vector<Vec3> inputs = {{0, 30, 0},    {0, 30, 0},    {0, -0.0f, 0}, {0, 0, 0},
                                      {0, -0.0f, 0}, {-0.0f, 0, 0}, {12, 0, 0},    {12, 0, 0},
                                      {12, 0, 1},    {nan, 0, 0},   {nan, 0, 0},   {0, 30, 0}};
    EulerMemo memo;
    for (Vec3 e : inputs) {
        SCOPED_TRACE(testing::Message() << e.x << ", " << e.y << ", " << e.z);
        const Quat got = memo(e);
        const Quat want = euler_to_quat(e);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof(Quat)), 0);
    }
}

TEST(Math, LookRotationPointsForwardWithUpAsCloseAsPossible) {
    const Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 2, 3}, {-4, -1, 0.5f}};
    for (Vec3 d : dirs) {
        const Quat q = look_rotation(d);
        EXPECT_THAT(q * kForward, NearVec(glm::normalize(d), 1e-5f));
        EXPECT_NEAR((q * kRight).y, 0, 1e-5f);  // no roll
        EXPECT_GT((q * kUp).y, 0);
    }
    EXPECT_THAT(look_rotation({0, 0, 0}), SameRotation(quat_identity()));
    EXPECT_THAT(look_rotation(kRight, kForward) * kUp, NearVec(kForward, 1e-5f));
}

TEST(Math, LookingStraightUpOrDownOnlyPitches) {
    // The same as looking almost straight up or down from the front: no sudden half turn.
    for (float y : {1.0f, -1.0f}) {
        SCOPED_TRACE(y);
        const Quat q = look_rotation({0, y, 0});
        EXPECT_THAT(q * kForward, NearVec(Vec3(0, y, 0), 1e-5f));
        EXPECT_THAT(q * kRight, NearVec(kRight, 1e-5f));
        EXPECT_THAT(q, SameRotation(euler_to_quat({-90 * y, 0, 0})));
        EXPECT_THAT(look_rotation({0, y, 1e-4f}) * kRight, NearVec(q * kRight, 1e-3f));
    }
}

TEST(Math, InterpolationClampsItsFraction) {
    EXPECT_EQ(lerp(2.0f, 4.0f, 0.5f), 3.0f);
    EXPECT_EQ(lerp(2.0f, 4.0f, 7.0f), 4.0f);
    EXPECT_EQ(lerp(2.0f, 4.0f, -1.0f), 2.0f);
    EXPECT_EQ(lerp(Vec3(0), Vec3(2, 4, 6), 1.5f), Vec3(2, 4, 6));
    EXPECT_EQ(lerp(Color::black(), Color::white(), -3).r, 0);
    const Quat a = quat_identity(), b = angle_axis(90, kUp);
    EXPECT_THAT(slerp(a, b, 0.5f), SameRotation(angle_axis(45, kUp)));
    EXPECT_THAT(slerp(a, b, 2.0f), SameRotation(b));
    EXPECT_THAT(slerp(a, b, -1.0f), SameRotation(a));
    EXPECT_EQ(move_towards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_EQ(move_towards(9.0f, 10.0f, 3.0f), 10.0f);
    EXPECT_EQ(delta_angle(350, 10), 20);
    EXPECT_EQ(delta_angle(10, 350), -20);
}

TEST(Math, PingPongRisesAndFallsBetweenZeroAndLength) {
    struct Case {
        float t, expected;
    };
    for (Case c : {Case{0, 0}, Case{0.25f, 0.25f}, Case{1, 1}, Case{1.5f, 0.5f}, Case{2, 0},
                   Case{2.75f, 0.75f}, Case{-0.25f, 0.25f}, Case{101.5f, 0.5f}}) {
        EXPECT_NEAR(ping_pong(c.t, 1), c.expected, 1e-5f) << "t = " << c.t;
    }
    EXPECT_NEAR(ping_pong(3, 2), 1, 1e-5f);
    EXPECT_EQ(ping_pong(5, 0), 0);
}

TEST(Math, PerlinNoiseStaysInUnitRangeAndIsContinuous) {
    float lo = 1, hi = 0;
    for (int i = 0; i < 4000; ++i) {
        const float x = -50 + i * 0.0371f, y = 6 - i * 0.0173f;
        const float n = perlin_noise(x, y);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 1);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
        EXPECT_LT(std::fabs(perlin_noise(x + 1e-3f, y) - n), 0.01f);
        EXPECT_LT(std::fabs(perlin_noise(x, y + 1e-3f) - n), 0.01f);
    }
    EXPECT_LT(lo, 0.3f);  // it does vary
    EXPECT_GT(hi, 0.7f);
    EXPECT_EQ(perlin_noise(2.5f, 3.25f), perlin_noise(2.5f, 3.25f));
}

TEST(Math, SameSeedGivesTheSameNumbers) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const float v = a.value();
        EXPECT_EQ(v, b.value());
        differs = differs || v != c.value();
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 1);
        const int r = a.range(1, 4);
        EXPECT_EQ(r, b.range(1, 4));
        c.range(1, 4);
        EXPECT_GE(r, 1);
        EXPECT_LT(r, 4);  // the upper end of an int range is excluded
        const float f = a.range(0.9f, 1.0f);
        EXPECT_EQ(f, b.range(0.9f, 1.0f));
        c.range(0.9f, 1.0f);
        EXPECT_GE(f, 0.9f);
        EXPECT_LE(f, 1.0f);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(a.range(5, 5), 5);
    a.reseed(42);
    Random fresh(42);
    EXPECT_EQ(a.next_u64(), fresh.next_u64());
}

TEST(Math, RotateAroundMovesAndTurnsTheObject) {
    TypeRegistry types;
    RuntimeOptions o;
    o.types = &types;
    Runtime rt(std::move(o));
    Transform& t = rt.create_object("Camera").transform();
    t.set_position({3, 1, 0});
    t.rotate_around({1, 5, 0}, kUp, 90);
    EXPECT_THAT(t.position(), NearVec(Vec3(1, 1, -2), 1e-5f));
    EXPECT_THAT(t.forward(), NearVec(kRight, 1e-5f));
    // A parent's turn carries over, and rotating about a point on the object only turns it.
    Transform& child = rt.create_object("Child").transform();
    child.set_parent(&t, false);
    child.set_local_position({0, 0, 1});
    EXPECT_THAT(child.position(), NearVec(Vec3(2, 1, -2), 1e-5f));
    t.rotate_around(t.position(), kUp, -90);
    EXPECT_THAT(t.position(), NearVec(Vec3(1, 1, -2), 1e-5f));
    EXPECT_THAT(child.position(), NearVec(Vec3(1, 1, -1), 1e-5f));
}

}  // namespace
}  // namespace sortie
