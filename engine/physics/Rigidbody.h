#pragma once
// A rigid body: the object's transform follows it after every physics step, and code that moves the transform
// moves the body. Colliders on the object and on children without a body of their own make up its shape; the
// centre of mass and inertia follow from them (uniform density).
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/physics/PhysicsTypes.h"

class btRigidBody;
class btCollisionShape;

namespace engine {

class Collider;
class Joint;
class PhysicsWorld;

class Rigidbody final : public Component {
    RIGSMITH_COMPONENT(Rigidbody)
public:
    ~Rigidbody() override;

    float mass = 1.0f;                 // kg
    float drag = 0.0f;                 // 1/s: v *= max(0, 1 - drag*dt) each step
    float angularDrag = 0.05f;         // 1/s, the same law for the angular velocity
    bool useGravity = true;
    bool isKinematic = false;          // moved only by code; pushes dynamic bodies
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
    float maxAngularVelocity = 7.0f;   // rad/s
    float sleepThreshold = 0.005f;     // mass-normalised kinetic energy below which the body may sleep; 0: never
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;

    Vec3 velocity() const;             // m/s at the centre of mass
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;      // rad/s, world axes
    void SetAngularVelocity(const Vec3& w);
    Vec3 GetPointVelocity(const Vec3& worldPoint) const;

    // The body's own pose (the transform's, unless interpolation is showing an in-between pose).
    Vec3 position() const;
    Quat rotation() const;
    // Kinematic motion over the next step, with the velocity that implies (pushes what it meets); a dynamic
    // body is moved there at once.
    void MovePosition(const Vec3& p);
    void MoveRotation(const Quat& q);

    Vec3 worldCenterOfMass() const;
    Vec3 centerOfMass() const;         // in the transform's frame (unscaled)
    Vec3 inertiaTensor() const;        // kg*m^2, diagonal in the transform's frame

    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vec3& force, const Vec3& position, ForceMode mode = ForceMode::Force);
    // Linear falloff over `radius` from the collider point nearest to `position`; nothing beyond it.
    void AddExplosionForce(float explosionForce, const Vec3& explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

    // The colliders that make up the body now (its shape's children, then its triggers).
    std::vector<Collider*> attachedColliders() const;

private:
    friend class PhysicsWorld;
    friend class Collider;
    friend class Joint;
    void Flush() const;  // brings the world up to date before a read that needs the shape

    PhysicsWorld* world_ = nullptr;
    // The world's Bullet objects for this body, while it is in a world.
    btRigidBody* body_ = nullptr;
    btCollisionShape* shape_ = nullptr;            // compound, or the single child when it sits at the origin
    std::vector<Collider*> children_;              // child index -> collider (null once it left)
    std::vector<Collider*> colliders_;             // every collider attached, triggers included
    std::vector<Joint*> joints_;                   // joints whose constraint uses this body
    size_t worldIndex_ = 0;
    int depth_ = 0;
    Vec3 com_{0.0f};           // centre of mass in the transform's frame
    Vec3 inertia_{1.0f / 6.0f};  // per unit mass
    Vec3 scale_{1.0f};
    uint64_t poseStamp_ = 0;
    float appliedMass_ = -1;
    float appliedSleep_ = -1;
    int appliedCcd_ = -1;
    int layer_ = -1;
    bool kinematic_ = false;
    bool shapeDirty_ = true;
    bool compound_ = false;

    // Accumulated until the next step (world frame).
    Vec3 force_{0.0f}, torque_{0.0f}, accel_{0.0f}, angAccel_{0.0f};
    Vec3 dv_{0.0f}, dw_{0.0f};
    bool pendingMove_ = false;
    Vec3 movePos_{0.0f};
    Quat moveRot_{1, 0, 0, 0};
    // Before the solver (relative velocity of contacts) and the last two poses (interpolation).
    Vec3 preVel_{0.0f}, preAngVel_{0.0f};
    Vec3 prevPos_{0.0f}, curPos_{0.0f};
    Quat prevRot_{1, 0, 0, 0}, curRot_{1, 0, 0, 0};
    bool showingInterpolated_ = false;
    // Velocity set while the body is not in the world.
    Vec3 pendingVel_{0.0f}, pendingAngVel_{0.0f};
};

}  // namespace engine
