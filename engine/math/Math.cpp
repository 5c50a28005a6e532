/*
 * Implements scalar, vector and quaternion helpers on top of glm. Angles enter and leave in
 * degrees and become radians only around the trigonometric and glm calls. Inputs with no usable
 * answer, such as a zero axis or an empty range, get a fixed fallback instead of a division by
 * zero. The rotation builders rest on each other: Euler on AngleAxis, LookRotation on
 * FromToRotation when its up vector is no help, and RotateTowards on Angle and QSlerp.
 */
#include "engine/math/Math.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

namespace engine {
namespace Mathf {

float Clamp(float v, float a, float b) { return v < a ? a : (v > b ? b : v); }
int Clamp(int v, int a, int b) { return v < a ? a : (v > b ? b : v); }
float Clamp01(float t) { return std::min(std::max(t, 0.0f), 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Also works for a falling range: InverseLerp(10, 0, 2.5) is 0.75.
float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
float Repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;  // no period: nothing to wrap into
    // floor makes negative input wrap upwards: Repeat(-30, 360) is 330. The clamp catches rounding
    // that would leave the range, so the result can equal length itself.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}
float PingPong(float t, float length) {
    t = Repeat(t, length * 2.0f);
    // Folds the second half of a doubled period back: with length 3, t = 4 gives 3 - |4 - 3| = 2.
    return length - std::fabs(t - length);
}
// Shortest signed turn, in (-180, 180]: from 350 to 10 is 20, from 10 to 350 is 340 - 360 = -20.
float DeltaAngle(float current, float target) {
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }
float MoveTowards(float c, float t, float m) {
    if (std::fabs(t - c) <= m) return t;
    return c + Sign(t - c) * m;
}
float MoveTowardsAngle(float c, float t, float m) {
    // Within reach the target is returned as given. Otherwise the step heads for c + d, which is
    // not wrapped: from 350 towards 10 by 5 aims at 370 and gives 355.
    float d = DeltaAngle(c, t);
    if (-m < d && d < m) return t;
    return MoveTowards(c, c + d, m);
}
float Round(float x) {
    const int old = std::fegetround();
    // nearbyint obeys the thread's rounding mode, so it is set to nearest for the call and then
    // restored. 2.5 gives 2 and 3.5 gives 4.
    if (old != FE_TONEAREST) std::fesetround(FE_TONEAREST);
    float r = std::nearbyint(x);
    if (old != FE_TONEAREST) std::fesetround(old);
    return r;
}
int RoundToInt(float x) { return static_cast<int>(Round(x)); }
bool Approximately(float a, float b) {
    // The tolerance is relative for large values, about 0.001 at 1000, with a floor near 9.5e-7 so
    // that values around zero can still match.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.1920929e-7f * 8.0f);
}
float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

}  // namespace Mathf

float Magnitude(const Vec3& v) { return std::sqrt(glm::dot(v, v)); }
float SqrMagnitude(const Vec3& v) { return glm::dot(v, v); }
Vec3 Normalized(const Vec3& v) {
    float m = Magnitude(v);
    // Callers such as AngleAxis compare the result with Vec3(0) to detect a missing direction.
    return m > 1e-5f ? v / m : Vec3(0);
}
float Distance(const Vec3& a, const Vec3& b) { return Magnitude(a - b); }
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Mathf::Clamp01(t); }
Vec3 MoveTowards(const Vec3& c, const Vec3& t, float m) {
    Vec3 d = t - c;
    float l = Magnitude(d);
    // The zero test prevents a division by zero below. A negative m skips the arrival test and
    // moves away from the target.
    if (l == 0.0f || (m >= 0.0f && l <= m)) return t;
    return c + d / l * m;
}
Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
    float l = Magnitude(v);
    return l > maxLength ? v / l * maxLength : v;
}
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& n) {
    float nn = glm::dot(n, n);
    if (nn < 1e-12f) return v;
    return v - n * (glm::dot(v, n) / nn);
}
float Angle(const Vec3& from, const Vec3& to) {
    float denom = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the cosine slightly past 1, where acos would return NaN.
    float c = Mathf::Clamp(glm::dot(from, to) / denom, -1.0f, 1.0f);
    return std::acos(c) * Mathf::Rad2Deg;
}
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    float a = Angle(from, to);
    return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -a : a;
}
Vec3 Scale(const Vec3& a, const Vec3& b) { return a * b; }
Color Lerp(const Color& a, const Color& b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Quat AngleAxis(float degrees, const Vec3& axis) {
    Vec3 n = Normalized(axis);
    if (n == Vec3(0)) return QuatIdentity();
    return glm::angleAxis(degrees * Mathf::Deg2Rad, n);
}
Quat Euler(float x, float y, float z) {
    // The rightmost factor acts first, which gives the order Z, X, Y.
    return glm::normalize(AngleAxis(y, Vec::up) * AngleAxis(x, Vec::right) * AngleAxis(z, Vec::forward));
}
Quat Euler(const Vec3& d) { return Euler(d.x, d.y, d.z); }

static float WrapDegrees(float radians) {
    float a = std::fmod(radians * Mathf::Rad2Deg, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360; this brings it back to 0.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

Vec3 EulerAngles(const Quat& qIn) {
    Quat q = glm::normalize(qIn);
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    // This is the sine of the X turn, so X lies within 90 degrees of zero before wrapping.
    // Euler(120, 0, 0) therefore reads back as about (60, 180, 180), the same rotation.
    float s = 2.0f * (w * x - y * z);
    float X = std::asin(Mathf::Clamp(s, -1.0f, 1.0f)), Y, Z;
    if (std::fabs(s) < 0.9999f) {
        Y = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        Z = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    } else {
        // Near straight up or down, beyond roughly 89.2 degrees, Y and Z turn about the same axis.
        // Only their combination is defined, so Y takes all of it.
        Z = 0.0f;
        Y = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    }
    return {WrapDegrees(X), WrapDegrees(Y), WrapDegrees(Z)};
}

Quat FromToRotation(const Vec3& fromIn, const Vec3& toIn) {
    Vec3 from = Normalized(fromIn), to = Normalized(toIn);
    if (from == Vec3(0) || to == Vec3(0)) return QuatIdentity();
    float d = glm::dot(from, to);
    if (d >= 1.0f - 1e-6f) return QuatIdentity();
    if (d <= -1.0f + 1e-6f) {
        // Opposite: any axis perpendicular to `from` serves.
        Vec3 axis = glm::cross(Vec::right, from);
        // The cross product with right vanishes when `from` lies along X, so up takes its place.
        if (SqrMagnitude(axis) < 1e-6f) axis = glm::cross(Vec::up, from);
        return glm::angleAxis(Mathf::PI, Normalized(axis));
    }
    Vec3 c = glm::cross(from, to);
    // 1 + cos and sin of the full angle are in the ratio of cos and sin of half of it, so
    // normalizing gives the quaternion without trigonometry.
    return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    if (SqrMagnitude(forward) < 1e-12f) return QuatIdentity();
    Vec3 f = glm::normalize(forward);
    Vec3 r = glm::cross(up, f);
    // An up vector parallel to forward leaves the roll undefined; the shortest turn from +Z is
    // used.
    if (SqrMagnitude(r) < 1e-12f) return FromToRotation(Vec::forward, f);
    r = glm::normalize(r);
    // Recomputed to be perpendicular to both, so the given up is only a hint.
    Vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Quat QLerp(const Quat& a, const Quat& bIn, float t) {
    t = Mathf::Clamp01(t);
    // q and -q are the same rotation; flipping one makes the blend take the short way.
    Quat b = glm::dot(a, bIn) < 0.0f ? -bIn : bIn;
    return glm::normalize(a * (1.0f - t) + b * t);
}
Quat QSlerp(const Quat& a, const Quat& b, float t) { return glm::normalize(glm::slerp(a, b, Mathf::Clamp01(t))); }
float Angle(const Quat& a, const Quat& b) {
    float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    // Differences below about 0.16 degrees count as zero, which makes RotateTowards finish exactly
    // on its target.
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * Mathf::Rad2Deg;
}
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return QSlerp(from, to, std::min(1.0f, maxDegrees / angle));
}
Quat Inverse(const Quat& q) { return glm::inverse(q); }
bool SameRotation(const Quat& a, const Quat& b, float eps) {
    // eps bounds the dot product, not the angle: 1e-4 accepts about 1.6 degrees.
    return std::fabs(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))) - 1.0f) < eps;
}

std::string TimeText(double seconds) {
    // Rounds to milliseconds before cutting to seconds: 59.9996 shows as 01:00, 59.9 as 00:59.
    long long ms = std::llround(std::fabs(seconds) * 1000.0);
    long long mm = (ms / 60000) % 60, ss = (ms / 1000) % 60;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", mm, ss);
    return buf;
}

}  // namespace engine
