#pragma once
// The physics world's settings and queries as the game calls them. Layer masks select layers by bit
// (1 << layer); every query hits triggers unless told otherwise.
#include <vector>

#include "engine/math/Math.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class Collider;

struct Physics {
    static constexpr int kAllLayers = ~0;
    static constexpr int DefaultRaycastLayers = ~0;

    static Vec3 gravity();
    static void SetGravity(const Vec3& g);
    static int defaultSolverIterations();
    static void SetDefaultSolverIterations(int iterations);

    // Threads the physics step may use, for the whole process (Bullet has one task scheduler). 1, the default,
    // steps on the calling thread alone; any count gives the same results. Clamped to 1..maxThreadCount().
    static constexpr int kMaxThreads = 16;
    static int threadCount();
    static void SetThreadCount(int threads);
    // kMaxThreads, or 1 when the engine runs on a Bullet built without thread safety.
    static int maxThreadCount();
    // The cores this process may run on (its CPU affinity), at least 1.
    static int availableCores();
    // Which Bullet the engine runs on, for logs and benches.
    static const char* bulletBuild();

    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    // Closest hit; a collider that contains the origin is never hit.
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                        float maxDistance = Mathf::Infinity, int layerMask = kAllLayers, bool hitTriggers = true);
    static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = Mathf::Infinity,
                        int layerMask = kAllLayers, bool hitTriggers = true);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        int layerMask = kAllLayers, bool hitTriggers = true);
    // Every hit, nearest first, one per collider.
    static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction,
                                              float maxDistance = Mathf::Infinity, int layerMask = kAllLayers,
                                              bool hitTriggers = true);

    // Colliders touching or inside the shape.
    static std::vector<Collider*> OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                             const Quat& orientation = QuatIdentity(), int layerMask = kAllLayers,
                                             bool hitTriggers = true);
    static std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, int layerMask = kAllLayers,
                                                bool hitTriggers = true);

    // Box sweeps: colliders overlapping the box where it starts are hits at distance 0 (so a sweep of length 0
    // is an overlap test with hit records); the rest nearest first.
    static bool BoxCast(const Vec3& center, const Vec3& halfExtents, const Vec3& direction, RaycastHit& hit,
                        const Quat& orientation = QuatIdentity(), float maxDistance = Mathf::Infinity,
                        int layerMask = kAllLayers, bool hitTriggers = true);
    static bool BoxCast(const Vec3& center, const Vec3& halfExtents, const Vec3& direction,
                        const Quat& orientation = QuatIdentity(), float maxDistance = Mathf::Infinity,
                        int layerMask = kAllLayers, bool hitTriggers = true);
    static std::vector<RaycastHit> BoxCastAll(const Vec3& center, const Vec3& halfExtents, const Vec3& direction,
                                              const Quat& orientation = QuatIdentity(),
                                              float maxDistance = Mathf::Infinity, int layerMask = kAllLayers,
                                              bool hitTriggers = true);

    // Moves bodies and colliders to where code put their transforms now (queries do this themselves).
    static void SyncTransforms();
};

}  // namespace engine
