#pragma once
// Colliders under a ray, for the event system's physics raycaster. Kept apart from the camera code so the
// physics and render headers never meet in one file.
#include <vector>

#include "engine/math/Math.h"

namespace engine {
class GameObject;

struct WorldRayHit {
    GameObject* gameObject = nullptr;
    float distance = 0;
    Vec3 point{0}, normal{0};
};

// Nearest first; empty when there is no physics world.
std::vector<WorldRayHit> RaycastWorld(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask);
}  // namespace engine
