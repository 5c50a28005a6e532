#pragma once
// The rigid-body world: an engine system stepped once per fixed step. Each step it brings bodies up to date
// with transforms moved by code, applies forces, gravity and drag (the engine notes' law, exactly), steps
// Bullet once, writes the poses back, breaks overloaded joints, then sends trigger and collision callbacks.
// It alone owns the Bullet objects of the bodies, colliders and joints in it.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/math/Math.h"
#include "engine/physics/PhysicsTypes.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;
class btRigidBody;
class btTransform;
class btConvexShape;

namespace engine {

class Collider;
class Joint;
class Rigidbody;

class PhysicsWorld final : public EngineSystem {
public:
    // A new world becomes the current one and joins the runtime; the previous one returns when it goes.
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The current world; a default one is made on first use when none exists.
    static PhysicsWorld& Get();
    static PhysicsWorld* Current();

    Vec3 gravity{0.0f, -9.81f, 0.0f};
    int solverIterations = 6;
    // A big island (a machine of a hundred blocks and more) is solved by the batching solver, whose rows can
    // share the threads (Physics::SetThreadCount); off, it is solved in the sequential order like the rest.
    bool batchLargeIslands = true;
    // The batching solver's joint rows packed in blocks of four (the same bits, in half to two thirds of the
    // time); off, Bullet's own passes, for comparison.
    bool packJointRows = true;
    // Islands the batching solver took in the last step.
    int batchedIslandCount() const;

    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    uint32_t CollisionMask(int layer) const { return matrix_[CheckedLayer(layer)]; }

    // EngineSystem: the fixed step, interpolated poses for rendering, nothing left over from a scene.
    void OnFixedStep(float dt) override;
    // Wall-clock seconds spent in the runtime's fixed steps so far: what a frame's physics costs, for benchmarks.
    double stepWallSeconds = 0;
    void OnRender() override;
    void OnSceneUnloading() override;

    // One physics step of dt without the runtime's frame (tests and benchmarks).
    void Step(float dt);
    // Brings bodies, colliders and joints up to date with components and transforms now.
    void SyncTransforms();

    // Queries (see Physics.h for the defaults).
    bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance, int layerMask,
                 bool hitTriggers);
    std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                                       bool hitTriggers);
    std::vector<Collider*> OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                                      int layerMask, bool hitTriggers);
    std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, int layerMask, bool hitTriggers);
    std::vector<RaycastHit> BoxCastAll(const Vec3& center, const Vec3& halfExtents, const Vec3& direction,
                                       const Quat& orientation, float maxDistance, int layerMask, bool hitTriggers);

    size_t bodyCount() const { return bodies_.size(); }
    size_t colliderCount() const { return colliders_.size(); }
    size_t jointCount() const { return joints_.size(); }
    // Bullet objects alive now: bodies, collision objects and constraints in the Bullet world.
    int bulletObjectCount() const;
    int bulletConstraintCount() const;
    btDiscreteDynamicsWorld* bulletWorld() { return world_.get(); }

private:
    friend class Rigidbody;
    friend class Collider;
    friend class Joint;
    struct Impl;
    struct PairState;

    // Registration from the components' OnEnable/OnDisable.
    void AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddJoint(Joint* j);
    void RemoveJoint(Joint* j);

    void Flush();
    void RefreshAttachments();
    void RebuildBodyShape(Rigidbody* rb);
    void ApplyBodyType(Rigidbody* rb);
    void ApplyContinuous(Rigidbody* rb);  // the body's swept-motion test, from its collision detection mode
    void PlaceBodyFromTransform(Rigidbody* rb, bool teleport);
    void BuildOwnObject(Collider* c);
    void FreeOwnObject(Collider* c);
    void PlaceOwnObject(Collider* c);
    void DetachCollider(Collider* c);
    void BuildJoint(Joint* j);
    void FreeJoint(Joint* j);
    void FreeBody(Rigidbody* rb);
    void IntegrateVelocities(float dt);
    void WriteBack();
    void BreakJoints(float dt);
    void DispatchContacts();
    // Its parts, in order: this step's touching pairs, their events against the last step's, what the heard
    // pairs carry, and the callbacks.
    void GatherPairs();
    void ComparePairs();
    void MeasurePairs();
    void SendEvents();
    void SendExit(const PairState& s, bool trigger, int side, Collision& col);
    bool SendTouch(const PairState& s, bool trigger, bool enter, int side, Collision& col);
    Collider* AliveCollider(ObjectId id) const;  // in this world and enabled, or null
    void RefreshFilters();
    void SortBodies();
    int FilterGroup(int layer) const { return static_cast<int>(1u << CheckedLayer(layer)); }
    int FilterMask(int layer) const { return static_cast<int>(matrix_[CheckedLayer(layer)]); }
    void AddToWorld(btRigidBody* body, int layer);
    bool ShapeOf(const Collider* c, const btConvexShape*& shape, btTransform& xf) const;
    Collider* ColliderOf(const btCollisionObject* obj, int childIndex) const;
    static bool ObjectInMask(const btCollisionObject* obj, int mask, bool hitTriggers);
    static bool Listens(Collider* c);

    std::unique_ptr<Impl> impl_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Collider*> colliders_;
    std::vector<Joint*> joints_;
    uint32_t matrix_[32];
    PhysicsWorld* previous_ = nullptr;
    bool attachAllDirty_ = true;
    bool orderDirty_ = true;
    bool filtersDirty_ = false;
    bool stepping_ = false;
    bool flushing_ = false;
    bool structureDirty_ = true;  // something registered or left since the last flush
};

}  // namespace engine
