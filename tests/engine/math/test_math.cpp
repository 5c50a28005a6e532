/*
 * Pins down the conventions of the math helpers: Euler order and read-back, look and from-to
 * rotations, angle wrapping, rounding, clamping, interpolation and time text. Most cases sit in
 * tables of inputs and expected results, checked by one loop. Rotations are compared with
 * SameRotation, since different angles or quaternions can describe one rotation; vectors are
 * compared by distance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/Math.h"

using namespace engine;

namespace {
bool Near(const Vec3& a, const Vec3& b, float eps = 1e-3f) { return glm::distance(a, b) < eps; }
}

TEST(Math, EulerReadBackTable) {
    // Read-back angles land in 0 to 360, so -30 becomes 330 and 370 becomes 10. An X beyond 90
    // comes back in another form: 120 reads as (60,180,180), the same rotation.
    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},       {{30, 0, 0}, {30, 0, 0}},       {{120, 0, 0}, {60, 180, 180}},
        {{-30, 0, 0}, {330, 0, 0}},   {{10, 20, 30}, {10, 20, 30}},   {{0, 370, 0}, {0, 10, 0}},
        {{0, -90, 0}, {0, 270, 0}},   {{0, 0, 200}, {0, 0, 200}},     {{90, 0, 0}, {90, 0, 0}},
    };
    for (auto& c : cases) {
        Quat q = Euler(c.in);
        // This compares plain numbers, so 359.99 read back for 0 would fail although the rotation
        // matches.
        EXPECT_TRUE(Near(EulerAngles(q), c.out, 0.05f)) << c.in.x << "," << c.in.y << "," << c.in.z;
        EXPECT_TRUE(SameRotation(Euler(EulerAngles(q)), q)) << "read-back describes the same rotation";
    }
}

TEST(Math, EulerOrderAndHandedness) {
    // Z first, then X, then Y, all about world axes.
    Quat q = Euler(10, 20, 30);
    // The rightmost factor acts first on a vector, so the product reads Y, X, Z for the order Z,
    // X, Y.
    Quat expect = AngleAxis(20, Vec::up) * AngleAxis(10, Vec::right) * AngleAxis(30, Vec::forward);
    EXPECT_TRUE(SameRotation(q, expect));
    EXPECT_TRUE(Near(AngleAxis(90, Vec::up) * Vec::forward, Vec::right));
    EXPECT_TRUE(Near(glm::cross(Vec::right, Vec::up), Vec::forward));
    // Gimbal lock: X = 90 puts everything in Y.
    Vec3 e = EulerAngles(Euler(90, 30, 20));
    EXPECT_NEAR(e.x, 90, 0.05f);
    EXPECT_NEAR(e.z, 0, 0.05f);
    EXPECT_TRUE(SameRotation(Euler(e), Euler(90, 30, 20), 1e-3f));
}

TEST(Math, LookRotationAndFromTo) {
    // A zero direction has no facing and must give the identity, not a division by zero length.
    EXPECT_TRUE(SameRotation(LookRotation({0, 0, 0}), QuatIdentity()));
    EXPECT_TRUE(Near(LookRotation({1, 0, 0}) * Vec::forward, {1, 0, 0}));
    EXPECT_TRUE(Near(LookRotation({1, 0, 0}) * Vec::up, {0, 1, 0}));
    EXPECT_TRUE(Near(LookRotation({0, 1, 0}) * Vec::forward, {0, 1, 0})) << "forward parallel to up";
    // Opposite vectors leave the turning axis open, so only the turned vector is checked, not the
    // rotation itself.
    EXPECT_TRUE(Near(FromToRotation({0, 0, 1}, {0, 0, -1}) * Vec3(0, 0, 1), {0, 0, -1}));
}

TEST(Math, ScalarHelpersTable) {
    // LerpAngle goes the short way without wrapping its result: 350 + 20 * 0.5 = 360, not 0.
    // DeltaAngle maps both half turns to +180. Halves round to the even neighbour, so 10.5 gives
    // 10 and 11.5 gives 12. Clamp with swapped limits returns the lower-limit argument, 10.
    struct Case {
        const char* what;
        float got, want;
    } cases[] = {
        {"LerpAngle(350,10,.5)", Mathf::LerpAngle(350, 10, 0.5f), 360},
        {"LerpAngle(10,350,.5)", Mathf::LerpAngle(10, 350, 0.5f), 0},
        {"DeltaAngle(10,350)", Mathf::DeltaAngle(10, 350), -20},
        {"DeltaAngle(0,180)", Mathf::DeltaAngle(0, 180), 180},
        {"DeltaAngle(0,-180)", Mathf::DeltaAngle(0, -180), 180},
        {"DeltaAngle(1080,90)", Mathf::DeltaAngle(1080, 90), 90},
        {"Round(10.5)", Mathf::Round(10.5f), 10},
        {"Round(11.5)", Mathf::Round(11.5f), 12},
        {"Round(-2.5)", Mathf::Round(-2.5f), -2},
        {"Round(2.4)", Mathf::Round(2.4f), 2},
        {"MoveTowards(0,10,3)", Mathf::MoveTowards(0, 10, 3), 3},
        {"MoveTowards(0,2,3)", Mathf::MoveTowards(0, 2, 3), 2},
        {"MoveTowardsAngle(350,10,5)", Mathf::MoveTowardsAngle(350, 10, 5), 355},
        {"MoveTowardsAngle(350,10,30)", Mathf::MoveTowardsAngle(350, 10, 30), 10},
        {"Sign(0)", Mathf::Sign(0), 1},
        {"Clamp(5,10,0)", Mathf::Clamp(5.0f, 10.0f, 0.0f), 10},
        {"Clamp01(-1)", Mathf::Clamp01(-1), 0},
        {"Lerp(0,10,2)", Mathf::Lerp(0, 10, 2), 10},
        {"Repeat(-1,360)", Mathf::Repeat(-1, 360), 359},
    };
    for (auto& c : cases) EXPECT_NEAR(c.got, c.want, 1e-4f) << c.what;
}

TEST(Math, VectorAndQuaternionHelpers) {
    EXPECT_TRUE(Near(MoveTowards(Vec3(0), Vec3(10, 0, 0), 4), {4, 0, 0}));
    EXPECT_TRUE(Near(MoveTowards(Vec3(0), Vec3(1, 0, 0), 4), {1, 0, 0}));
    Quat a = QuatIdentity(), b = AngleAxis(90, Vec::up);
    EXPECT_TRUE(SameRotation(QSlerp(a, b, 0.5f), AngleAxis(45, Vec::up)));
    EXPECT_TRUE(SameRotation(QLerp(a, b, 2.0f), b)) << "t is clamped";
    // Lerp takes the short way even when the second quaternion is negated.
    EXPECT_TRUE(SameRotation(QLerp(a, -b, 0.5f), AngleAxis(45, Vec::up), 1e-3f));
    EXPECT_NEAR(Angle(a, b), 90, 1e-2f);
}

TEST(Math, TimeTextDropsHoursAndSign) {
    // 59.9996 must carry into the minutes, so cutting off the fraction is not enough. 3725 is 1 h
    // 2 min 5 s and shows as 02:05.
    struct Case {
        double s;
        const char* text;
    } cases[] = {{0, "00:00"}, {59.4, "00:59"}, {59.9996, "01:00"}, {61, "01:01"}, {3725, "02:05"}, {-61, "01:01"}};
    for (auto& c : cases) EXPECT_EQ(TimeText(c.s), c.text) << c.s;
}
