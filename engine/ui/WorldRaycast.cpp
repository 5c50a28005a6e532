#include "engine/ui/WorldRaycast.h"

#include <algorithm>

#ifdef RIGSMITH_UI_WITH_PHYSICS
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#endif

namespace engine {

std::vector<WorldRayHit> RaycastWorld(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask) {
    std::vector<WorldRayHit> out;
#ifndef RIGSMITH_UI_WITH_PHYSICS
    // A build without the physics layer has no colliders to hit.
    (void)origin, (void)direction, (void)maxDistance, (void)layerMask;
    return out;
#else
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world) return out;
    for (const RaycastHit& h : world->RaycastAll(origin, direction, maxDistance, layerMask, true)) {
        if (!h.collider) continue;
        out.push_back({h.collider->gameObject(), h.distance, h.point, h.normal});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const WorldRayHit& a, const WorldRayHit& b) { return a.distance < b.distance; });
    return out;
#endif
}

}  // namespace engine
