#pragma once
// Camera rays are the rays the physics queries take: one type, defined by the physics layer.
#if __has_include("engine/physics/PhysicsTypes.h")
#include "engine/physics/PhysicsTypes.h"
#else
#include "engine/math/Math.h"

namespace engine {
// A half-line; `direction` has unit length.
struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0, 0, 1};
};
}  // namespace engine
#endif
