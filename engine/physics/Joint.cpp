#include "engine/physics/Joint.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/JointDetail.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

template <>
struct FieldIO<detail::Unbounded> {
    static Json Save(const detail::Unbounded& v, Reflector&) {
        if (std::isinf(v.value)) return v.value > 0 ? "Infinity" : "-Infinity";
        return v.value;
    }
    static bool Load(const Json& j, detail::Unbounded& v, Reflector&, std::string& why) {
        if (j.is_number()) {
            // A force beyond what a float holds is as good as unbounded.
            const double d = j.get<double>();
            v.value = std::fabs(d) > std::numeric_limits<float>::max() ? (d > 0 ? Mathf::Infinity : -Mathf::Infinity)
                                                                        : static_cast<float>(d);
        } else if (j.is_null() || (j.is_string() && j.get<std::string>() == "Infinity")) v.value = Mathf::Infinity;
        else if (j.is_string() && j.get<std::string>() == "-Infinity") v.value = -Mathf::Infinity;
        else return why = "expected a number or \"Infinity\"", false;
        return true;
    }
};

void detail::ReflectUnbounded(Reflector& r, const char* name, float& value) {
    Unbounded u{value};
    r(name, u);
    value = u.value;
}

uint64_t detail::HashFloats(std::initializer_list<float> values, uint64_t h) {
    for (float f : values) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    }
    return h;
}

Joint::~Joint() {
    if (world_) world_->RemoveJoint(this);
}

void Joint::Reflect(Reflector& r) {
    r("connectedBody", connectedBody)("anchor", anchor)("axis", axis);
    r("autoConfigureConnectedAnchor", autoConfigureConnectedAnchor)("connectedAnchor", connectedAnchor);
    detail::ReflectUnbounded(r, "breakForce", breakForce);
    detail::ReflectUnbounded(r, "breakTorque", breakTorque);
    r("enableCollision", enableCollision);
}

void Joint::Awake() {
    // A joint holds its object's body; an object without one gets one, as joints require.
    if (!GetComponent<Rigidbody>()) gameObject()->AddComponent<Rigidbody>();
}

void Joint::OnEnable() { PhysicsWorld::Get().AddJoint(this); }

void Joint::OnDisable() {
    if (world_) world_->RemoveJoint(this);
}

Vec3 Joint::SecondaryAxis() const { return Vec3(0.0f); }

Vec3 Joint::currentForce() const {
    if (!feedback_) return Vec3(0.0f);
    return bt::V(feedback_->m_appliedForceBodyA) + extraForce_;
}

Vec3 Joint::currentTorque() const {
    if (!feedback_ || !a_) return Vec3(0.0f);
    const btVector3 arm = a_->getWorldTransform()(bt::V(localAnchorA_)) - a_->getCenterOfMassPosition();
    return bt::V(feedback_->m_appliedTorqueBodyA - arm.cross(feedback_->m_appliedForceBodyA)) + extraTorque_;
}

uint64_t Joint::LayoutSignature() const {
    const ObjectId id = connectedBody.Id();
    uint64_t h = detail::HashFloats({anchor.x, anchor.y, anchor.z, axis.x, axis.y, axis.z,
                                     autoConfigureConnectedAnchor ? 1.0f : 0.0f, enableCollision ? 1.0f : 0.0f});
    h = (h ^ id.index) * 1099511628211ull;
    h = (h ^ id.generation) * 1099511628211ull;
    if (!autoConfigureConnectedAnchor) h = detail::HashFloats({connectedAnchor.x, connectedAnchor.y, connectedAnchor.z}, h);
    const Vec3 s = SecondaryAxis();
    return detail::HashFloats({s.x, s.y, s.z}, h);
}

// --- shared helpers for the joints' own forces ---------------------------------------------------------------

namespace detail {

Vec3 WorldAnchor(const btRigidBody* b, const Vec3& local) { return bt::V(b->getWorldTransform()(bt::V(local))); }

Vec3 PointVelocity(const btRigidBody* b, const Vec3& p) {
    return bt::V(b->getLinearVelocity() + b->getAngularVelocity().cross(bt::V(p) - b->getCenterOfMassPosition()));
}

float InverseMassAlong(const btRigidBody* b, const Vec3& p, const Vec3& n) {
    if (b->getInvMass() == 0) return 0;
    const btVector3 r = (bt::V(p) - b->getCenterOfMassPosition()).cross(bt::V(n));
    return b->getInvMass() + r.dot(b->getInvInertiaTensorWorld() * r);
}

float InverseInertiaAbout(const btRigidBody* b, const Vec3& a) {
    return bt::V(a).dot(b->getInvInertiaTensorWorld() * bt::V(a));
}

// One backward-Euler step of a spring-damper along a direction whose effective inverse mass is k: stable at any
// stiffness, and at rest it gives exactly spring * error.
float ImplicitSpring(float spring, float damper, float error, float speed, float inverseMass, float dt) {
    const float soft = spring * dt + damper;
    return (spring * error - soft * speed) / (1.0f + soft * inverseMass * dt);
}

}  // namespace detail

void Joint::AddForcePair(const Vec3& force, const Vec3& pointA, const Vec3& pointB) {
    if (ownBody_ && !ownBody_->kinematic_) {
        ownBody_->force_ += force;
        ownBody_->torque_ += glm::cross(pointA - bt::V(a_->getCenterOfMassPosition()), force);
        if (SqrMagnitude(force) > 1e-12f) a_->activate(true);
    }
    if (otherBody_ && !otherBody_->kinematic_) {
        otherBody_->force_ -= force;
        otherBody_->torque_ -= glm::cross(pointB - bt::V(b_->getCenterOfMassPosition()), force);
        if (SqrMagnitude(force) > 1e-12f) b_->activate(true);
    }
    extraForce_ += force;
}

void Joint::AddTorquePair(const Vec3& torque) {
    if (ownBody_ && !ownBody_->kinematic_) {
        ownBody_->torque_ += torque;
        if (SqrMagnitude(torque) > 1e-12f) a_->activate(true);
    }
    if (otherBody_ && !otherBody_->kinematic_) {
        otherBody_->torque_ -= torque;
        if (SqrMagnitude(torque) > 1e-12f) b_->activate(true);
    }
    extraTorque_ += torque;
}

Vec3 Joint::PredictedAngularVelocity(bool own, float dt) const {
    const btRigidBody* b = own ? a_ : b_;
    const Rigidbody* rb = own ? ownBody_ : otherBody_;
    Vec3 w = bt::V(b->getAngularVelocity());
    if (rb && !rb->kinematic_)
        w += bt::V(b->getInvInertiaTensorWorld() * bt::V(rb->torque_)) * dt + rb->angAccel_ * dt + rb->dw_;
    return w;
}

Vec3 Joint::PredictedPointVelocity(bool own, const Vec3& point, float dt) const {
    const btRigidBody* b = own ? a_ : b_;
    const Rigidbody* rb = own ? ownBody_ : otherBody_;
    Vec3 v = bt::V(b->getLinearVelocity());
    if (rb && !rb->kinematic_) {
        v += (rb->force_ * b->getInvMass() + rb->accel_ + (rb->useGravity && world_ ? world_->gravity : Vec3(0.0f))) * dt +
             rb->dv_;
    }
    return v + glm::cross(PredictedAngularVelocity(own, dt), point - bt::V(b->getCenterOfMassPosition()));
}

// --- Fixed -----------------------------------------------------------------------------------------------------

btTypedConstraint* FixedJoint::Build(btRigidBody& a, btRigidBody& b, const Frames&) {
    return new btFixedConstraint(a, b, btTransform(bt::Q(frameA_), bt::V(localAnchorA_)),
                                 btTransform(bt::Q(frameB_), bt::V(localAnchorB_)));
}

// --- Structs ---------------------------------------------------------------------------------------------------

void JointMotor::Reflect(Reflector& r) { r("targetVelocity", targetVelocity)("force", force)("freeSpin", freeSpin); }
void JointSpring::Reflect(Reflector& r) { r("spring", spring)("damper", damper)("targetPosition", targetPosition); }
void JointLimits::Reflect(Reflector& r) { r("min", min)("max", max)("bounciness", bounciness); }
void SoftJointLimit::Reflect(Reflector& r) {
    r("limit", limit)("bounciness", bounciness)("contactDistance", contactDistance);
}
void JointDrive::Reflect(Reflector& r) {
    r("positionSpring", positionSpring)("positionDamper", positionDamper);
    detail::ReflectUnbounded(r, "maximumForce", maximumForce);
}

}  // namespace engine
