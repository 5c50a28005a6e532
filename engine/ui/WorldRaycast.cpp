/*
 * Asks the current physics world for the hits along a ray and hands them on as plain records with
 * the game object in place of the collider.
 */
#include "engine/ui/WorldRaycast.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

std::vector<WorldRayHit> RaycastWorld(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask) {
    std::vector<WorldRayHit> out;
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world) return out;
    for (const RaycastHit& h : world->RaycastAll(origin, direction, maxDistance, layerMask, true)) {
        if (!h.collider) continue;
        out.push_back({h.collider->gameObject(), h.distance, h.point, h.normal});
    }
    // Stable, so hits at equal distance keep the order in which RaycastAll gave them.
    std::stable_sort(out.begin(), out.end(),
                     [](const WorldRayHit& a, const WorldRayHit& b) { return a.distance < b.distance; });
    return out;
}

}  // namespace engine
