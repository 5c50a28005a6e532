#pragma once
// Joints live on the object whose Rigidbody they hold (one is added when missing) and connect it to
// `connectedBody`, or to the world when that is null. `anchor` and `axis` are in the owner's local frame. The
// constraint is made from the poses at the next physics step after the joint appears or its layout changes,
// so every joint angle starts at zero. Motors, springs, limits and drives may change at any time.
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

class btTypedConstraint;
class btRigidBody;
class btTransform;

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Joint : public Component {
public:
    ~Joint() override;

    Ref<Rigidbody> connectedBody;                 // null: the world
    Vec3 anchor{0.0f};                            // owner-local
    Vec3 axis{1, 0, 0};                           // owner-local
    bool autoConfigureConnectedAnchor = true;     // connectedAnchor follows the anchor when the joint is made
    Vec3 connectedAnchor{0.0f};                   // connected-body local (world point without a body)
    float breakForce = Mathf::Infinity;           // N
    float breakTorque = Mathf::Infinity;          // N*m
    bool enableCollision = false;                 // let the two bodies collide

    // What the joint applied to its own body in the last step (the torque about the anchor).
    Vec3 currentForce() const;
    Vec3 currentTorque() const;
    // Whether a constraint exists now (both bodies are in the world).
    bool IsActive() const { return constraint_ != nullptr; }

    void Reflect(Reflector& r) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    // The joint frame in world space at creation: the anchor point and the basis (X = axis).
    struct Frames {
        Vec3 anchorA{0.0f};   // world
        Vec3 anchorB{0.0f};   // world
        Quat basis{1, 0, 0, 0};
    };
    virtual std::unique_ptr<btTypedConstraint> Build(btRigidBody& a, btRigidBody& b, const Frames& f) = 0;
    virtual Vec3 SecondaryAxis() const;  // owner-local, orthogonalised against `axis`
    virtual uint64_t LayoutSignature() const;
    // Every step before the solver: motor and limit settings, and the rows of our own (springs, drives, round
    // limits) that the solver holds with every other load on the bodies.
    virtual void PreStep(float /*dt*/) {}
    // The owner and connected bodies' Bullet bodies and the constraint; valid while IsActive().
    btTypedConstraint* constraint() const { return constraint_; }
    btRigidBody* bodyA() const { return a_; }
    btRigidBody* bodyB() const { return b_; }
    Quat frameA_{1, 0, 0, 0};         // joint basis in A's body frame
    Quat frameB_{1, 0, 0, 0};         // joint basis in B's body frame
    Vec3 localAnchorA_{0.0f}, localAnchorB_{0.0f};  // in the Bullet bodies' frames (centre of mass origin)

private:
    friend class PhysicsWorld;
    friend class Rigidbody;
    PhysicsWorld* world_ = nullptr;
    btTypedConstraint* constraint_ = nullptr;  // the world's, while it holds one for this joint
    btRigidBody* a_ = nullptr;
    btRigidBody* b_ = nullptr;
    Rigidbody* ownBody_ = nullptr;
    Rigidbody* otherBody_ = nullptr;
    size_t worldIndex_ = 0;
    uint64_t layout_ = 0;
    bool dirty_ = true;
};

class FixedJoint final : public Joint {
    RIGSMITH_COMPONENT(FixedJoint)
protected:
    std::unique_ptr<btTypedConstraint> Build(btRigidBody& a, btRigidBody& b, const Frames& f) override;
};

struct JointMotor {
    float targetVelocity = 0;  // deg/s
    float force = 0;           // N*m, the largest torque; 0 switches it off
    bool freeSpin = false;     // only accelerates, never brakes
    void Reflect(Reflector& r);
};

struct JointSpring {
    float spring = 0;          // N*m per radian
    float damper = 0;          // N*m*s per radian
    float targetPosition = 0;  // deg
    void Reflect(Reflector& r);
};

struct JointLimits {
    float min = 0;         // deg
    float max = 0;         // deg
    float bounciness = 0;  // 0..1
    void Reflect(Reflector& r);
};

// Turns about `axis` through `anchor`.
class HingeJoint final : public Joint {
    RIGSMITH_COMPONENT(HingeJoint)
public:
    bool useMotor = false;
    JointMotor motor;
    bool useSpring = false;
    JointSpring spring;
    bool useLimits = false;
    JointLimits limits;

    float angle() const;     // deg in [-180, 180], own body relative to the connected one about the axis
    float velocity() const;  // deg/s

    void Reflect(Reflector& r) override;

protected:
    std::unique_ptr<btTypedConstraint> Build(btRigidBody& a, btRigidBody& b, const Frames& f) override;
    void PreStep(float dt) override;

private:
    Vec3 WorldAxis() const;
};

// Pulls the two anchors together when their distance leaves [minDistance, maxDistance]; rotation is free.
class SpringJoint final : public Joint {
    RIGSMITH_COMPONENT(SpringJoint)
public:
    float spring = 10;       // N/m
    float damper = 0.2f;     // N*s/m
    float minDistance = 0;   // m
    float maxDistance = 0;   // m
    float tolerance = 0.025f;

    float currentDistance() const;
    void Reflect(Reflector& r) override;

protected:
    std::unique_ptr<btTypedConstraint> Build(btRigidBody& a, btRigidBody& b, const Frames& f) override;
    void PreStep(float dt) override;
};

enum class ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 };

struct SoftJointLimit {
    float limit = 0;            // m for linear limits, deg for angular ones
    float bounciness = 0;       // 0..1
    float contactDistance = 0;  // m or deg
    void Reflect(Reflector& r);
};

struct JointDrive {
    float positionSpring = 0;                  // N/m
    float positionDamper = 0;                  // N*s/m
    float maximumForce = Mathf::Infinity;      // N
    void Reflect(Reflector& r);
};

// Six axes, each locked, limited or free. Frame: X = axis, Y = secondaryAxis, Z = X x Y. Drive targets
// describe the connected anchor as seen from the own body, so the own body settles at -targetPosition from it.
class ConfigurableJoint final : public Joint {
    RIGSMITH_COMPONENT(ConfigurableJoint)
public:
    Vec3 secondaryAxis{0, 1, 0};
    ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
    SoftJointLimit linearLimit;  // one limited axis: +-limit; two: a circle in their plane; three: a sphere
    SoftJointLimit lowAngularXLimit;
    SoftJointLimit highAngularXLimit;
    SoftJointLimit angularYLimit;
    SoftJointLimit angularZLimit;
    JointDrive xDrive, yDrive, zDrive;
    Vec3 targetPosition{0.0f};   // joint frame, m
    Vec3 targetVelocity{0.0f};   // joint frame, m/s

    // Own anchor relative to the connected anchor, in the joint frame.
    Vec3 currentOffset() const;

    void Reflect(Reflector& r) override;

protected:
    std::unique_ptr<btTypedConstraint> Build(btRigidBody& a, btRigidBody& b, const Frames& f) override;
    Vec3 SecondaryAxis() const override;
    uint64_t LayoutSignature() const override;
    void PreStep(float dt) override;

private:
    void ApplyLimits();
    bool SharedLinearLimit() const;
    void ApplySharedLinearLimit(float dt);
};

}  // namespace engine
