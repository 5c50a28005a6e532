#pragma once
// Collision shapes. A collider on an object (or a child of it) with a Rigidbody moves with that body; a collider
// with no body up its parent chain is static. A disabled collider, or one on an inactive object, is not in the
// world at all.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/physics/PhysicsTypes.h"

class btCollisionObject;
class btCollisionShape;
class btConvexShape;
class btTransform;

namespace engine {

class PhysicsWorld;
class Rigidbody;

struct Bounds {
    Vec3 center{0.0f};
    Vec3 extents{0.0f};  // half the size
    Vec3 size() const { return extents * 2.0f; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    bool Contains(const Vec3& p) const;
    bool Intersects(const Bounds& o) const;
};

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger = false;

    // The nearest Rigidbody in the parent chain that is in the world (null for a static collider).
    Rigidbody* attachedRigidbody() const;
    // World-space box around the shape; empty (zero extents at the position) while not in the world.
    Bounds bounds() const;
    // The point of the shape nearest to `position`; `position` itself when it lies inside.
    Vec3 ClosestPoint(const Vec3& position) const;
    // Whether a world point lies inside the shape.
    bool ContainsPoint(const Vec3& position) const;

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

    // The shape in the collider's own frame, `scale` being the collider transform's world scale; centred on
    // the local point LocalCenter(). Null when there is nothing to collide with.
    virtual std::unique_ptr<btConvexShape> MakeShape(const Vec3& scale) const = 0;
    virtual Vec3 LocalCenter() const { return Vec3(0.0f); }
    // Changes whenever a setting that shapes the collider changes.
    virtual uint64_t ShapeSignature() const = 0;

private:
    friend class PhysicsWorld;
    friend class Rigidbody;
    bool InsideShape(const Vec3& p, float* distance, Vec3* closest) const;

    PhysicsWorld* world_ = nullptr;
    Rigidbody* body_ = nullptr;             // attached body, kept by the world
    int childIndex_ = -1;                   // this collider's child in the body's shape
    btCollisionObject* staticObject_ = nullptr;  // the world's, when static or a trigger of a body
    size_t worldIndex_ = 0;
    uint64_t poseStamp_ = 0;   // transforms between this collider and its body (or the root when static)
    uint64_t chainStamp_ = 0;  // the parent chain itself, to notice a new nearest body
    uint64_t shapeSig_ = 0;
    Vec3 scale_{1.0f};
    Vec3 localPos_{0.0f};        // shape centre in the body transform's frame (own objects of body triggers)
    Quat localRot_{1, 0, 0, 0};
    int layer_ = -1;
    bool trigger_ = false;
    bool attachDirty_ = true;
    uint64_t listenKey_ = 0;  // components of this object and its body's when `listens_` was worked out
    bool listens_ = false;
};

class BoxCollider final : public Collider {
    RIGSMITH_COMPONENT(BoxCollider)
public:
    Vec3 center{0.0f};
    Vec3 size{1.0f};
    void Reflect(Reflector& r) override;
    std::unique_ptr<btConvexShape> MakeShape(const Vec3& scale) const override;
    Vec3 LocalCenter() const override { return center; }
    uint64_t ShapeSignature() const override;
};

class SphereCollider final : public Collider {
    RIGSMITH_COMPONENT(SphereCollider)
public:
    Vec3 center{0.0f};
    float radius = 0.5f;
    void Reflect(Reflector& r) override;
    std::unique_ptr<btConvexShape> MakeShape(const Vec3& scale) const override;
    Vec3 LocalCenter() const override { return center; }
    uint64_t ShapeSignature() const override;
};

class CapsuleCollider final : public Collider {
    RIGSMITH_COMPONENT(CapsuleCollider)
public:
    Vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    int direction = 1;    // 0 = X, 1 = Y, 2 = Z
    void Reflect(Reflector& r) override;
    std::unique_ptr<btConvexShape> MakeShape(const Vec3& scale) const override;
    Vec3 LocalCenter() const override { return center; }
    uint64_t ShapeSignature() const override;
};

// The convex hull of `points` (collider-local). When `points` is empty the hull is read through
// `pointsProvider`, which the render layer sets to return the object's mesh vertices.
class MeshCollider final : public Collider {
    RIGSMITH_COMPONENT(MeshCollider)
public:
    std::vector<Vec3> points;
    bool convex = true;  // always treated as convex
    static inline std::function<std::vector<Vec3>(GameObject*)> pointsProvider;
    void Reflect(Reflector& r) override;
    std::unique_ptr<btConvexShape> MakeShape(const Vec3& scale) const override;
    uint64_t ShapeSignature() const override;

private:
    mutable std::vector<Vec3> provided_;
};

}  // namespace engine
