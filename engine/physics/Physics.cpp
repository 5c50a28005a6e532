/*
 * Static front for physics settings, layer rules and queries: each call fetches the current world
 * through PhysicsWorld::Get and forwards to it, so no state is kept here. Get makes a fallback
 * world when none is current, so calls work before StartPhysics, but a setting stays with the
 * world that received it.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

Vec3 Physics::gravity() { return PhysicsWorld::Get().gravity; }
void Physics::SetGravity(const Vec3& g) { PhysicsWorld::Get().gravity = g; }
int Physics::defaultSolverIterations() { return PhysicsWorld::Get().solverIterations; }
// Counts below 1 are raised to 1: 0 or -5 stores 1, while 8 stores 8.
void Physics::SetDefaultSolverIterations(int n) { PhysicsWorld::Get().solverIterations = n < 1 ? 1 : n; }

// Symmetric: for layers 3 and 5 the world clears bit 5 of row 3 and bit 3 of row 5, or sets both
// when ignore is false. Without asserts, a bad layer is logged there and changes nothing.
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    RIGSMITH_ASSERT(IsLayer(a) && IsLayer(b), "IgnoreLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
                                                  "); layers are 0..31");
    PhysicsWorld::Get().IgnoreLayerCollision(a, b, ignore);
}
// Without asserts, a layer out of range reads as not ignored.
bool Physics::GetIgnoreLayerCollision(int a, int b) {
    RIGSMITH_ASSERT(IsLayer(a) && IsLayer(b), "GetIgnoreLayerCollision(" + std::to_string(a) + ", " +
                                                  std::to_string(b) + "); layers are 0..31");
    return PhysicsWorld::Get().GetIgnoreLayerCollision(a, b);
}

bool Physics::Raycast(const Vec3& o, const Vec3& d, RaycastHit& hit, float maxDistance, int mask, bool triggers) {
    return PhysicsWorld::Get().Raycast(o, d, &hit, maxDistance, mask, triggers);
}
bool Physics::Raycast(const Vec3& o, const Vec3& d, float maxDistance, int mask, bool triggers) {
    // The null hit asks for a yes or no only.
    return PhysicsWorld::Get().Raycast(o, d, nullptr, maxDistance, mask, triggers);
}
bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int mask, bool triggers) {
    return PhysicsWorld::Get().Raycast(ray.origin, ray.direction, &hit, maxDistance, mask, triggers);
}
std::vector<RaycastHit> Physics::RaycastAll(const Vec3& o, const Vec3& d, float maxDistance, int mask, bool triggers) {
    return PhysicsWorld::Get().RaycastAll(o, d, maxDistance, mask, triggers);
}

std::vector<Collider*> Physics::OverlapBox(const Vec3& c, const Vec3& h, const Quat& q, int mask, bool triggers) {
    return PhysicsWorld::Get().OverlapBox(c, h, q, mask, triggers);
}
std::vector<Collider*> Physics::OverlapSphere(const Vec3& c, float r, int mask, bool triggers) {
    return PhysicsWorld::Get().OverlapSphere(c, r, mask, triggers);
}

bool Physics::BoxCast(const Vec3& c, const Vec3& h, const Vec3& d, RaycastHit& hit, const Quat& q, float maxDistance,
                      int mask, bool triggers) {
    // The sweep gathers every hit, nearest first, so the front is the closest; an overlap at the
    // start counts as distance 0. On a miss, hit keeps its old contents.
    auto all = PhysicsWorld::Get().BoxCastAll(c, h, d, q, maxDistance, mask, triggers);
    if (all.empty()) return false;
    hit = all.front();
    return true;
}
bool Physics::BoxCast(const Vec3& c, const Vec3& h, const Vec3& d, const Quat& q, float maxDistance, int mask,
                      bool triggers) {
    return !PhysicsWorld::Get().BoxCastAll(c, h, d, q, maxDistance, mask, triggers).empty();
}
std::vector<RaycastHit> Physics::BoxCastAll(const Vec3& c, const Vec3& h, const Vec3& d, const Quat& q,
                                            float maxDistance, int mask, bool triggers) {
    return PhysicsWorld::Get().BoxCastAll(c, h, d, q, maxDistance, mask, triggers);
}

void Physics::SyncTransforms() { PhysicsWorld::Get().SyncTransforms(); }

}  // namespace engine
