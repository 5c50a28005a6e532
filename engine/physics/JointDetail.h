#pragma once
// Helpers shared by the joint implementations; internal to the physics layer.
#include <cstdint>
#include <initializer_list>

#include "engine/math/Math.h"

class btRigidBody;

namespace engine {
class Reflector;
namespace detail {

// A float field that may hold infinity (written as "Infinity" in templates).
struct Unbounded {
    float value;
};
void ReflectUnbounded(Reflector& r, const char* name, float& value);
uint64_t HashFloats(std::initializer_list<float> values, uint64_t h = 1469598103934665603ull);

Vec3 WorldAnchor(const btRigidBody* b, const Vec3& local);
Vec3 PointVelocity(const btRigidBody* b, const Vec3& p);

}  // namespace detail
}  // namespace engine
