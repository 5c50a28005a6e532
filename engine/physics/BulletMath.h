#pragma once
// Conversions between the engine's glm types and Bullet's; internal to the physics layer.
#include <btBulletDynamicsCommon.h>

#include "engine/math/Math.h"

namespace engine::bt {

inline btVector3 V(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 V(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion Q(const Quat& q) {
    Quat n = glm::normalize(q);
    return btQuaternion(n.x, n.y, n.z, n.w);
}
inline Quat Q(const btQuaternion& q) { return glm::normalize(Quat(q.w(), q.x(), q.y(), q.z())); }
inline btTransform T(const Vec3& p, const Quat& q) { return btTransform(Q(q), V(p)); }

// The point of a convex shape (posed at xf) nearest to p; returns whether p lies inside (on the surface counts
// as inside unless `strict`).
bool ShapeClosest(const btConvexShape* shape, const btTransform& xf, const btVector3& p, btVector3& closest,
                  bool strict);

}  // namespace engine::bt
