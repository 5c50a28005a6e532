/*
 * Turns collider settings into Bullet convex shapes and answers point and bounds queries about
 * them. Enabling a collider hands it to PhysicsWorld; disabling or destroying it takes it out
 * again through world_, which is null while it is not registered. Queries flush the world first so
 * that pending changes count, then ask it for the shape and its pose. Each concrete collider
 * supplies MakeShape, which bakes in the world scale, and ShapeSignature, a hash of the settings
 * that shape it.
 */
#include "engine/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
// Hashes the raw bits of each float in order, so any change of bits counts, even 0 to -0. Passing
// an earlier result as h chains calls over a longer list.
uint64_t HashFloats(std::initializer_list<float> values, uint64_t h = 1469598103934665603ull) {
    for (float f : values) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    }
    return h;
}
float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }
}  // namespace

// Faces count as inside, so a box with zero extents still contains its own centre.
bool Bounds::Contains(const Vec3& p) const {
    const Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x && p.y <= hi.y && p.z <= hi.z;
}

// The boxes must overlap on all three axes, and touching is enough: 0..1 and 1..2 intersect.
bool Bounds::Intersects(const Bounds& o) const {
    const Vec3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

Collider::~Collider() {
    // A collider destroyed while registered has to leave the world, which would otherwise keep a
    // pointer to it.
    if (world_) world_->RemoveCollider(this);
}

void Collider::Reflect(Reflector& r) { r("isTrigger", isTrigger); }

void Collider::OnEnable() { PhysicsWorld::Get().AddCollider(this); }

void Collider::OnDisable() {
    if (world_) world_->RemoveCollider(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (world_) {
        // Flushes only when the structure or this attachment is out of date. body_ is read
        // afterwards because the flush may change it.
        if (world_->structureDirty_ || attachDirty_) world_->Flush();
        return body_;
    }
    return nullptr;
}

// Common core of the point queries; either output may be null. Outside the world it returns false
// and leaves both outputs untouched, so callers must preset them.
bool Collider::InsideShape(const Vec3& p, float* distance, Vec3* closest) const {
    if (!world_) return false;
    world_->Flush();
    const btConvexShape* shape = nullptr;
    btTransform xf;
    if (!world_->ShapeOf(this, shape, xf)) {
        // Registered but without a shape: the transform's position stands in for the closest
        // point.
        if (closest) *closest = transform()->position();
        if (distance) *distance = Distance(p, transform()->position());
        return false;
    }
    btVector3 wc;
    const bool inside = bt::ShapeClosest(shape, xf, bt::V(p), wc, false);
    // An inside point is its own closest point, at distance 0, rather than being pushed to the
    // surface.
    if (closest) *closest = inside ? p : bt::V(wc);
    if (distance) *distance = inside ? 0.0f : Distance(p, bt::V(wc));
    return inside;
}
Vec3 Collider::ClosestPoint(const Vec3& position) const {
    // Preset, so a collider outside the world returns the query point itself.
    Vec3 c = position;
    InsideShape(position, nullptr, &c);
    return c;
}

bool Collider::ContainsPoint(const Vec3& position) const { return InsideShape(position, nullptr, nullptr); }

Bounds Collider::bounds() const {
    Bounds b;
    // The early returns below hand back this empty box at the transform's position.
    b.center = transform()->position();
    if (!world_) return b;
    world_->Flush();
    const btConvexShape* shape = nullptr;
    btTransform xf;
    if (!world_->ShapeOf(this, shape, xf)) return b;
    btVector3 lo, hi;
    shape->getAabb(xf, lo, hi);
    // Bullet pads boxes by the collision margin; the box we report is the shape's own.
    const btScalar m = shape->getMargin();
    // Only other shapes, such as the mesh hull, are shrunk; its margin of 0.01 comes off every
    // side. Bullet reports a sphere's radius as its margin, so shrinking a sphere would collapse
    // its box to a point.
    if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE && shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE &&
        shape->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) {
        lo += btVector3(m, m, m);
        hi -= btVector3(m, m, m);
    }
    b.center = bt::V((lo + hi) * 0.5f);
    b.extents = bt::V((hi - lo) * 0.5f);
    return b;
}

// --- Box -------------------------------------------------------------------------------------------------------

void BoxCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r("center", center)("size", size);
}

std::unique_ptr<btConvexShape> BoxCollider::MakeShape(const Vec3& scale) const {
    // btBoxShape takes half sizes. The floor keeps a flat box from having zero thickness: size (1,
    // 2, 0) at scale 1 gives (0.5, 1, 0.0001).
    const Vec3 h = glm::max(glm::abs(size) * scale * 0.5f, Vec3(1e-4f));
    auto box = std::make_unique<btBoxShape>(bt::V(h));
    // Bullet keeps a box's margin inside its faces; thin boxes get a thinner one.
    box->setMargin(std::min(0.04f, std::min(h.x, std::min(h.y, h.z)) * 0.5f));
    return box;
}

// A new setting that affects the shape must be added to this list, or changing it leaves the
// signature the same. Scale is not part of it, since it reaches MakeShape as an argument.
uint64_t BoxCollider::ShapeSignature() const {
    return HashFloats({center.x, center.y, center.z, size.x, size.y, size.z});
}

// --- Sphere ----------------------------------------------------------------------------------------------------

void SphereCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r("center", center)("radius", radius);
}

std::unique_ptr<btConvexShape> SphereCollider::MakeShape(const Vec3& scale) const {
    // A sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 3, 2)
    // becomes 1.5.
    const float s = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    return std::make_unique<btSphereShape>(std::max(1e-4f, std::fabs(radius) * s));
}

uint64_t SphereCollider::ShapeSignature() const { return HashFloats({center.x, center.y, center.z, radius}); }

// --- Capsule ---------------------------------------------------------------------------------------------------

void CapsuleCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r("center", center)("radius", radius)("height", height)("direction", direction);
}

std::unique_ptr<btConvexShape> CapsuleCollider::MakeShape(const Vec3& scale) const {
    const int axis = std::clamp(direction, 0, 2);
    const float along = std::fabs(scale[axis]);
    // The cross-section stays round, so the larger of the two scales across the axis is used.
    const float across = MaxAbs(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    const float r = std::max(1e-4f, std::fabs(radius) * across);
    // height includes both caps while Bullet wants the straight part only: height 2 with radius
    // 0.5 leaves 1. A capsule shorter than its diameter gets 0 and acts as a sphere.
    const float cylinder = std::max(0.0f, std::fabs(height) * along - 2.0f * r);
    switch (axis) {
        case 0: return std::make_unique<btCapsuleShapeX>(r, cylinder);
        case 2: return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        default: return std::make_unique<btCapsuleShape>(r, cylinder);
    }
}

uint64_t CapsuleCollider::ShapeSignature() const {
    return HashFloats({center.x, center.y, center.z, radius, height, static_cast<float>(direction)});
}

// --- Convex mesh -----------------------------------------------------------------------------------------------

void MeshCollider::Reflect(Reflector& r) {
    Collider::Reflect(r);
    r("points", points)("convex", convex);
}

std::unique_ptr<btConvexShape> MeshCollider::MakeShape(const Vec3& scale) const {
    const std::vector<Vec3>* src = &points;
    if (points.empty()) {
        // Stored in a mutable member because src points at it for the rest of this const method.
        // Points set on the collider take precedence, and the provider is then not asked.
        if (pointsProvider) provided_ = pointsProvider(gameObject());
        src = &provided_;
    }
    // Fewer than four points cannot enclose a volume. Callers must expect the null result.
    if (src->size() < 4) {
        Log::Warning("Physics", "MeshCollider on \"" + name() + "\" has no mesh points; it collides with nothing");
        return nullptr;
    }
    auto hull = std::make_unique<btConvexHullShape>();
    // Scale is baked into each point. The false argument postpones the bounding box update, which
    // then runs once below instead of for every point.
    for (const Vec3& p : *src) hull->addPoint(bt::V(p * scale), false);
    hull->recalcLocalAabb();
    hull->setMargin(0.01f);
    return hull;
}

uint64_t MeshCollider::ShapeSignature() const {
    // Starts from the number of points, then chains each point's hash into the next, so reordering
    // them also changes the result.
    uint64_t h = HashFloats({static_cast<float>(points.size())});
    for (const Vec3& p : points) h = HashFloats({p.x, p.y, p.z}, h);
    return h;
}

}  // namespace engine
