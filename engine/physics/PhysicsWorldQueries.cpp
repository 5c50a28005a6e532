/*
 * Answers ray, overlap and box-sweep questions by running Bullet's own tests and turning the
 * callback results into collider or RaycastHit lists. A query calls Flush before it asks Bullet,
 * so poses and settings changed by code since the last step count. Filtering has two stages:
 * ObjectInMask drops whole Bullet objects early, then Filtered judges the single collider that
 * ColliderOf finds from a child index, since one body can carry colliders on several layers.
 * Raycast takes the first entry of RaycastAll, and BoxCastAll starts from the result of
 * OverlapBox. ShapeOf and ShapeClosest serve the ray query, which leaves out colliders the ray
 * starts inside.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorldDetail.h"
#include "engine/physics/Rigidbody.h"

// Queries: rays, overlaps and box sweeps with layer masks, and the nearest point of a shape.

namespace engine {

using namespace detail;

// Returns whether p lies in the shape and sets closest, in world space, to the nearest point, or
// to p itself when inside. Boxes, spheres and capsules are solved directly in the shape's local
// space; other convex shapes go through GJK. With strict set, a point exactly on the surface of
// one of those three does not count as inside; the GJK branch does not look at strict.
bool bt::ShapeClosest(const btConvexShape* s, const btTransform& xf, const btVector3& p, btVector3& closest,
                      bool strict) {
    const btVector3 lp = xf.invXform(p);
    btVector3 lc;
    bool inside = false;
    switch (s->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            // Clamping each coordinate to the half extents gives the nearest point: for half
            // extents (1, 1, 1), the local point (3, 0.5, 0) becomes (1, 0.5, 0).
            btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
            const btVector3 a = lp.absolute();
            inside = strict ? (a.x() < h.x() && a.y() < h.y() && a.z() < h.z())
                            : (a.x() <= h.x() && a.y() <= h.y() && a.z() <= h.z());
            lc = btVector3(btClamped(lp.x(), -h.x(), h.x()), btClamped(lp.y(), -h.y(), h.y()),
                           btClamped(lp.z(), -h.z(), h.z()));
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            float r = static_cast<const btSphereShape*>(s)->getRadius();
            float len = lp.length();
            inside = strict ? len < r : len <= r;
            // An outside point is pulled back along its own direction to the radius: with r = 2,
            // (0, 0, 5) is scaled by 0.4 to (0, 0, 2). The len == 0 test guards the division for a
            // sphere of radius 0.
            lc = inside || len == 0 ? lp : lp * (r / len);
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* c = static_cast<const btCapsuleShape*>(s);
            int up = c->getUpAxis();
            float hh = c->getHalfHeight(), r = c->getRadius();
            btVector3 seg(0, 0, 0);
            // The capsule is a sphere swept along a segment, so the nearest segment point comes
            // first and the sphere rule is applied around it. With up = 1, hh = 1 and r = 0.5, the
            // point (2, 0.4, 0) gives seg (0, 0.4, 0) and the result (0.5, 0.4, 0).
            seg[up] = btClamped(lp[up], -hh, hh);
            btVector3 d = lp - seg;
            float len = d.length();
            inside = strict ? len < r : len <= r;
            lc = inside || len == 0 ? lp : seg + d * (r / len);
            break;
        }
        default: {
            btSphereShape point(0);
            point.setMargin(0);
            btGjkEpaSolver2::sResults res;
            btTransform at(btQuaternion::getIdentity(), p);
            // The point is posed as a sphere of zero radius and zero margin. Distance returns
            // false when it finds no separation, and that is taken as p being inside.
            if (!btGjkEpaSolver2::Distance(s, xf, &point, at, btVector3(1, 0, 0), res)) {
                closest = p;
                return true;
            }
            // The witness is already in world space, so this branch returns here instead of
            // passing through xf(lc) below.
            closest = res.witnesses[0];
            return false;
        }
    }
    closest = inside ? p : xf(lc);
    return inside;
}


// Coarse test on a whole Bullet object. A body passes when at least one of its solid colliders is
// on a layer in the mask; which collider was really hit is settled later by Filtered. Objects with
// a user index other than these two kinds, such as the overlap probe, are refused.
bool PhysicsWorld::ObjectInMask(const btCollisionObject* obj, int mask, bool hitTriggers) {
    if (obj->getUserIndex() == kColliderObject) {
        auto* c = static_cast<const Collider*>(obj->getUserPointer());
        if (c->trigger_ && !hitTriggers) return false;
        // The mask is shifted as unsigned and the layer is cut to 0..31, which keeps the shift
        // defined. Mask 5 accepts layer 2 (5 >> 2 = 1) and refuses layer 1 (5 >> 1 = 2, whose
        // lowest bit is 0).
        return (static_cast<uint32_t>(mask) >> (c->gameObject()->layer() & 31)) & 1u;
    }
    if (obj->getUserIndex() != kBodyObject) return false;
    auto* rb = static_cast<const Rigidbody*>(obj->getUserPointer());
    // Slots can be null: DetachCollider blanks them and they stay so until the body's shape is
    // rebuilt.
    for (const Collider* c : rb->children_)
        if (c && ((static_cast<uint32_t>(mask) >> (c->gameObject()->layer() & 31)) & 1u)) return true;
    return false;
}

// Finds the Bullet shape and world pose of one collider, either from its own collision object or
// as a part of its body. It returns false while the collider has no built shape, for example when
// childIndex_ is still -1. The shape pointer is borrowed and goes stale when the shape is rebuilt.
bool PhysicsWorld::ShapeOf(const Collider* c, const btConvexShape*& shape, btTransform& xf) const {
    if (c->staticObject_) {
        shape = static_cast<const btConvexShape*>(c->staticObject_->getCollisionShape());
        xf = c->staticObject_->getWorldTransform();
        return shape != nullptr;
    }
    Rigidbody* rb = c->body_;
    if (!rb || !rb->body_ || !rb->shape_ || c->childIndex_ < 0 ||
        c->childIndex_ >= static_cast<int>(rb->children_.size()))
        return false;
    xf = rb->body_->getWorldTransform();
    // Without a compound the body's shape is the collider's shape, and RebuildBodyShape picks that
    // form only when the two poses coincide, so the body's pose needs no offset.
    if (!rb->compound_) {
        shape = static_cast<const btConvexShape*>(rb->shape_);
        return true;
    }
    const auto* compound = static_cast<const btCompoundShape*>(rb->shape_);
    if (c->childIndex_ >= compound->getNumChildShapes()) return false;
    shape = static_cast<const btConvexShape*>(compound->getChildShape(c->childIndex_));
    xf = xf * compound->getChildTransform(c->childIndex_);
    return true;
}

namespace {
// Fine filter for one collider. It reads the current isTrigger, layer and enabled state from the
// component, while ObjectInMask reads the trigger_ copy taken at the last sync.
struct Filtered {
    int mask;
    bool triggers;
    bool Accept(const Collider* c) const {
        if (!c || !c->isActiveAndEnabled()) return false;
        if (c->isTrigger && !triggers) return false;
        return (static_cast<uint32_t>(mask) >> (c->gameObject()->layer() & 31)) & 1u;
    }
};
}  // namespace

// Gathers raw hits in the callback, reduces them to the nearest per collider and sorts them by
// distance. Bullet is kept from shortening the ray, so colliders behind the first one are reported
// too.
std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 int layerMask, bool hitTriggers) {
    std::vector<RaycastHit> hits;
    const Vec3 dir = Normalized(direction);
    // Written as !(maxDistance > 0) so that NaN is refused along with zero and negative lengths.
    if (SqrMagnitude(dir) == 0 || !(maxDistance > 0)) return hits;
    Flush();
    // An infinite distance has to become finite, because hit distances are computed as fraction
    // times len.
    const float len = std::min(maxDistance, 1e6f);
    const btVector3 from = bt::V(origin), to = bt::V(origin + dir * len);
    struct Cb final : btCollisionWorld::RayResultCallback {
        PhysicsWorld* w;
        Filtered f;
        btVector3 from;
        std::vector<std::pair<Collider*, btCollisionWorld::LocalRayResult>> raw;
        std::vector<btVector3> normals;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return PhysicsWorld::ObjectInMask(static_cast<btCollisionObject*>(proxy->m_clientObject), f.mask, f.triggers);
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            // For a compound body Bullet puts the child's index in m_triangleIndex; -1 stands for
            // a hit without part information.
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider* c = w->ColliderOf(r.m_collisionObject, child);
            // The returned value becomes the length limit for the rest of the test. Handing back
            // the unchanged m_closestHitFraction keeps the ray at full length; returning the hit's
            // own fraction would hide farther colliders.
            if (!f.Accept(c)) return m_closestHitFraction;
            const btConvexShape* s;
            btTransform xf;
            btVector3 closest;
            // The strict test lets a ray that starts exactly on the surface of a box, sphere or
            // capsule still hit it.
            if (w->ShapeOf(c, s, xf) && bt::ShapeClosest(s, xf, from, closest, true)) return m_closestHitFraction;  // starts inside
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                             : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // Later code reads just the fraction from this copy. Its m_localShapeInfo pointer
            // refers to data that lives only during the callback and must not be followed
            // afterwards.
            raw.emplace_back(c, r);
            normals.push_back(n);
            m_collisionObject = r.m_collisionObject;
            return m_closestHitFraction;
        }
    } cb;
    cb.w = this;
    cb.f = {layerMask, hitTriggers};
    cb.from = from;
    world_->rayTest(from, to, cb);
    // Several hits on one collider (shape parts) count once, at the nearest.
    for (size_t i = 0; i < cb.raw.size(); ++i) {
        Collider* c = cb.raw[i].first;
        // Fractions run from 0 to 1 over the ray: with len = 50, a fraction of 0.2 is a distance
        // of 10.
        const float d = cb.raw[i].second.m_hitFraction * len;
        auto same = std::find_if(hits.begin(), hits.end(), [c](const RaycastHit& h) { return h.collider == c; });
        if (same != hits.end() && same->distance <= d) continue;
        RaycastHit h;
        h.collider = c;
        h.distance = d;
        h.point = origin + dir * d;
        h.normal = Normalized(bt::V(cb.normals[i]));
        h.rigidbody = c->body_;
        h.transform = c->body_ ? c->body_->transform() : c->transform();
        if (same != hits.end()) *same = h;
        else hits.push_back(h);
    }
    // The stable sort leaves hits at equal distance in the order Bullet reported them.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

// Does the full work of RaycastAll and keeps the nearest hit. hit may be null, and on a miss it is
// left untouched.
bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance, int layerMask,
                           bool hitTriggers) {
    std::vector<RaycastHit> all = RaycastAll(origin, direction, maxDistance, layerMask, hitTriggers);
    if (all.empty()) return false;
    if (hit) *hit = all.front();
    return true;
}

namespace {
// Receives contact points between the probe and the world's objects and collects the colliders
// behind them in out. The query object, out and the two function pointers must be set before
// contactTest runs.
struct OverlapCb final : btCollisionWorld::ContactResultCallback {
    PhysicsWorld* w;
    const btCollisionObject* query;
    Filtered f;
    std::vector<Collider*>* out;
    Collider* (PhysicsWorld::*colliderOf)(const btCollisionObject*, int) const;
    bool (*inMask)(const btCollisionObject*, int, bool);
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return inMask(static_cast<btCollisionObject*>(proxy->m_clientObject), f.mask, f.triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Bullet may report near pairs that do not touch; a positive distance is a gap and a
        // negative one is penetration.
        if (cp.getDistance() > kTouchDistance) return 0;
        // The probe can arrive on either side of the pair, so the other side supplies both the
        // object and the child index.
        const bool first = w0->getCollisionObject() == query;
        const btCollisionObject* o = first ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = (w->*colliderOf)(o, first ? i1 : i0);
        if (!f.Accept(c)) return 0;
        // One collider can yield several contact points, but it is listed once.
        if (std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
        return 0;
    }
};
}  // namespace

// Runs one contact test with a temporary object that is never added to the world. Probe, shape and
// callback live on the stack, so nothing here needs cleaning up.
static std::vector<Collider*> Overlap(PhysicsWorld* pw, btDiscreteDynamicsWorld* world, btConvexShape* shape,
                                      const btTransform& xf, int mask, bool triggers,
                                      Collider* (PhysicsWorld::*colliderOf)(const btCollisionObject*, int) const,
                                      bool (*inMask)(const btCollisionObject*, int, bool)) {
    std::vector<Collider*> out;
    btCollisionObject probe;
    probe.setCollisionShape(shape);
    probe.setWorldTransform(xf);
    probe.setUserIndex(kQueryObject);
    OverlapCb cb;
    cb.w = pw;
    cb.query = &probe;
    cb.f = {mask, triggers};
    cb.out = &out;
    cb.colliderOf = colliderOf;
    cb.inMask = inMask;
    world->contactTest(&probe, cb);
    return out;
}

std::vector<Collider*> PhysicsWorld::OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                                                int layerMask, bool hitTriggers) {
    Flush();
    // Abs lets negative half extents describe the same box as positive ones.
    btBoxShape box(bt::V(Abs(halfExtents)));
    return Overlap(this, world_.get(), &box, bt::T(center, rotation), layerMask, hitTriggers, &PhysicsWorld::ColliderOf,
                   &PhysicsWorld::ObjectInMask);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, int layerMask, bool hitTriggers) {
    Flush();
    btSphereShape sphere(std::max(radius, 0.0f));
    return Overlap(this, world_.get(), &sphere, bt::T(center, QuatIdentity()), layerMask, hitTriggers,
                   &PhysicsWorld::ColliderOf, &PhysicsWorld::ObjectInMask);
}

// Combines an overlap test at the start with a sweep along the direction, giving one entry per
// collider, nearest first.
std::vector<RaycastHit> PhysicsWorld::BoxCastAll(const Vec3& center, const Vec3& halfExtents, const Vec3& direction,
                                                 const Quat& orientation, float maxDistance, int layerMask,
                                                 bool hitTriggers) {
    std::vector<RaycastHit> hits;
    const Vec3 dir = Normalized(direction);
    // Shapes overlapping the box where it starts are hits at distance 0, whatever the sweep's length.
    for (Collider* c : OverlapBox(center, halfExtents, orientation, layerMask, hitTriggers)) {
        RaycastHit h;
        h.collider = c;
        h.distance = 0;
        // An overlap test yields no contact point or surface normal, so the box centre and the
        // reversed direction stand in for them.
        h.point = center;
        h.normal = -dir;
        h.rigidbody = c->body_;
        h.transform = c->body_ ? c->body_->transform() : c->transform();
        hits.push_back(h);
    }
    // Checked only after the overlaps are in, so a cast with no direction or no length still
    // returns them.
    if (SqrMagnitude(dir) == 0 || !(maxDistance > 0)) return hits;
    const float len = std::min(maxDistance, 1e5f);
    btBoxShape box(bt::V(Abs(halfExtents)));
    struct Cb final : btCollisionWorld::ConvexResultCallback {
        PhysicsWorld* w;
        Filtered f;
        std::vector<RaycastHit>* hits;
        // Entries below this index are the overlaps found at the start, which the sweep must not
        // move away from distance 0.
        size_t initial;
        float len;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return PhysicsWorld::ObjectInMask(static_cast<btCollisionObject*>(proxy->m_clientObject), f.mask, f.triggers);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            Collider* c = w->ColliderOf(r.m_hitCollisionObject, child);
            if (!f.Accept(c)) return m_closestHitFraction;
            for (size_t i = 0; i < hits->size(); ++i) {
                RaycastHit& h = (*hits)[i];
                if (h.collider != c) continue;
                // The first hit on a collider sits in the list already; a later one matters only
                // if it is nearer and the collider was not overlapped at the start.
                if (i < initial || h.distance <= r.m_hitFraction * len) return m_closestHitFraction;
                h.distance = r.m_hitFraction * len;
                h.point = bt::V(r.m_hitPointLocal);
                return m_closestHitFraction;
            }
            RaycastHit h;
            h.collider = c;
            h.distance = r.m_hitFraction * len;
            h.point = bt::V(r.m_hitPointLocal);
            btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                             : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            h.normal = Normalized(bt::V(n));
            h.rigidbody = c->body_;
            h.transform = c->body_ ? c->body_->transform() : c->transform();
            hits->push_back(h);
            return m_closestHitFraction;
        }
    } cb;
    cb.w = this;
    cb.f = {layerMask, hitTriggers};
    cb.hits = &hits;
    cb.initial = hits.size();
    cb.len = len;
    // Both ends use the same orientation, so the box slides without turning.
    world_->convexSweepTest(&box, bt::T(center, orientation), bt::T(center + dir * len, orientation), cb);
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

}  // namespace engine
