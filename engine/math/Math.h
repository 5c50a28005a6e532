/*
 * Defines the vocabulary the engine's geometry is written in: short names for glm types, a colour
 * type, axis constants, and free functions for scalars, vectors and rotations. Vectors and
 * quaternions are plain glm values, so glm operators and functions mix freely with these helpers.
 * The functions take their input by value or const reference and return a new value. Overloads
 * such as Lerp and Angle are picked by argument type.
 */
#pragma once
// The game's math conventions on glm: left-handed, +Y up, +Z forward, degrees at the API.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Starts as opaque white, and the three-value constructor leaves alpha at 1. Nothing clamps the
// channels to 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // Exact comparison of all four channels, with no tolerance.
    bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Grey() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

namespace Vec {
inline constexpr Vec3 zero{0, 0, 0};
inline constexpr Vec3 one{1, 1, 1};
inline constexpr Vec3 right{1, 0, 0};
inline constexpr Vec3 left{-1, 0, 0};
inline constexpr Vec3 up{0, 1, 0};
inline constexpr Vec3 down{0, -1, 0};
// With X right and Y up, cross(up, forward) equals right; LookRotation builds its basis on that.
inline constexpr Vec3 forward{0, 0, 1};
inline constexpr Vec3 back{0, 0, -1};
}  // namespace Vec

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// A compiler builtin of GCC and Clang, usable in a constant expression.
inline constexpr float Infinity = __builtin_huge_valf();

float Clamp(float v, float a, float b);
// Both overloads expect a <= b; they do not swap the limits.
int Clamp(int v, int a, int b);
float Clamp01(float t);
float Lerp(float a, float b, float t);
// Lets t leave 0..1 and extrapolates: from 0 to 10 at t = 1.5 gives 15.
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float v);
float Repeat(float t, float length);
float PingPong(float t, float length);
float DeltaAngle(float current, float target);
// The result is not wrapped: halfway from 350 to 10 is 360, not 0.
float LerpAngle(float a, float b, float t);
float MoveTowards(float current, float target, float maxDelta);
float MoveTowardsAngle(float current, float target, float maxDelta);
float Sign(float f);  // Sign(0) = +1
float Round(float x);  // halves to even
int RoundToInt(float x);
bool Approximately(float a, float b);
float SmoothStep(float from, float to, float t);
}  // namespace Mathf

// Vector helpers that glm spells differently.
float Magnitude(const Vec3& v);
float SqrMagnitude(const Vec3& v);
Vec3 Normalized(const Vec3& v);  // zero for tiny vectors
float Distance(const Vec3& a, const Vec3& b);
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);
Vec3 ClampMagnitude(const Vec3& v, float maxLength);
// normal need not be unit length, since its squared length is divided out; a near-zero one returns
// v unchanged.
Vec3 ProjectOnPlane(const Vec3& v, const Vec3& normal);
float Angle(const Vec3& from, const Vec3& to);  // degrees, unsigned
// Positive when axis points to the same side as cross(from, to): forward to right about up is +90.
float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis);
Vec3 Scale(const Vec3& a, const Vec3& b);
Color Lerp(const Color& a, const Color& b, float t);

// Quaternion constructions. Turning order of Euler angles: Z, then X, then Y.
Quat AngleAxis(float degrees, const Vec3& axis);
Quat Euler(float x, float y, float z);
Quat Euler(const Vec3& degrees);
Vec3 EulerAngles(const Quat& q);  // each in [0,360)
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec::up);
Quat FromToRotation(const Vec3& from, const Vec3& to);
Quat QLerp(const Quat& a, const Quat& b, float t);
Quat QSlerp(const Quat& a, const Quat& b, float t);
// Never overshoots; a negative maxDegrees leaves the rotation at `from`, because QSlerp clamps its
// parameter.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float Angle(const Quat& a, const Quat& b);  // degrees
Quat Inverse(const Quat& q);
// glm's constructor takes w first, so this is w = 1 with no vector part.
inline constexpr Quat QuatIdentity() { return Quat(1, 0, 0, 0); }
bool SameRotation(const Quat& a, const Quat& b, float eps = 1e-4f);

// "mm':'ss": minutes modulo 60 and whole seconds, no sign.
std::string TimeText(double seconds);

}  // namespace engine
