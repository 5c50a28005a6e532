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
float InverseMassAlong(const btRigidBody* b, const Vec3& p, const Vec3& n);
float InverseInertiaAbout(const btRigidBody* b, const Vec3& axis);
float ImplicitSpring(float spring, float damper, float error, float speed, float inverseMass, float dt);

}  // namespace detail
}  // namespace engine
