/*
 * Shared ground for the joints: enabling one hands it to the physics world, and disabling or
 * destroying it takes it out again. While the world holds a constraint for it, the force and
 * torque getters read the feedback Bullet stored there, and a hash of the fields that shape the
 * constraint serves as its layout signature. The rest saves and loads the settings, including
 * floats that may be infinite, and gives the derived joints their anchor positions and point
 * velocities in world space.
 */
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
#include "engine/physics/Weld.h"

namespace engine {

template <>
struct FieldIO<detail::Unbounded> {
    // JSON numbers cannot express infinity, so it goes out as a string.
    static Json Save(const detail::Unbounded& v, Reflector&) {
        if (std::isinf(v.value)) return v.value > 0 ? "Infinity" : "-Infinity";
        return v.value;
    }
    // Null loads as positive infinity. Anything else unreadable sets `why`, returns false and
    // leaves `v` as it was.
    static bool Load(const Json& j, detail::Unbounded& v, Reflector&, std::string& why) {
        if (j.is_number()) {
            // A force beyond what a float holds is as good as unbounded.
            const double d = j.get<double>();
            // Compared as a double, because casting an out-of-range double to float is undefined:
            // 1e39 becomes Infinity, -1e39 becomes -Infinity.
            v.value = std::fabs(d) > std::numeric_limits<float>::max() ? (d > 0 ? Mathf::Infinity : -Mathf::Infinity)
                                                                        : static_cast<float>(d);
        } else if (j.is_null() || (j.is_string() && j.get<std::string>() == "Infinity")) v.value = Mathf::Infinity;
        else if (j.is_string() && j.get<std::string>() == "-Infinity") v.value = -Mathf::Infinity;
        else return why = "expected a number or \"Infinity\"", false;
        return true;
    }
};

// The wrapper type selects the FieldIO above for a plain float; copying back afterwards is what
// brings a loaded value into the field.
void detail::ReflectUnbounded(Reflector& r, const char* name, float& value) {
    Unbounded u{value};
    r(name, u);
    value = u.value;
}

// Folds in the raw bits of each float, so order matters and 0.0 and -0.0 hash differently. Passing
// an earlier result as `h` continues that hash.
uint64_t detail::HashFloats(std::initializer_list<float> values, uint64_t h) {
    for (float f : values) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    }
    return h;
}

Joint::~Joint() {
    // The world was given a raw pointer to this joint, so it must let go before the memory does.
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
    const btJointFeedback* fb = constraint_ ? constraint_->getJointFeedback() : nullptr;
    if (!fb) return Vec3(0.0f);
    return bt::V(fb->m_appliedForceBodyA);
}

Vec3 Joint::currentTorque() const {
    const btJointFeedback* fb = constraint_ ? constraint_->getJointFeedback() : nullptr;
    if (!fb || !a_) return Vec3(0.0f);
    // Bullet's torque is about the centre of mass and includes arm x force; subtracting that
    // leaves the torque about the anchor. With arm (1,0,0), force (0,10,0) and torque (0,0,10),
    // the result is zero.
    const btVector3 arm = a_->getWorldTransform()(bt::V(localAnchorA_)) - a_->getCenterOfMassPosition();
    return bt::V(fb->m_appliedTorqueBodyA - arm.cross(fb->m_appliedForceBodyA));
}

// Motors, springs, limits, drives and break thresholds stay out, so changing them leaves the
// signature alone.
uint64_t Joint::LayoutSignature() const {
    const ObjectId id = connectedBody.Id();
    uint64_t h = detail::HashFloats({anchor.x, anchor.y, anchor.z, axis.x, axis.y, axis.z,
                                     autoConfigureConnectedAnchor ? 1.0f : 0.0f, enableCollision ? 1.0f : 0.0f});
    h = (h ^ id.index) * 1099511628211ull;
    h = (h ^ id.generation) * 1099511628211ull;
    // An automatic connected anchor is not an input, so edits to it count only when it is set by
    // hand.
    if (!autoConfigureConnectedAnchor) h = detail::HashFloats({connectedAnchor.x, connectedAnchor.y, connectedAnchor.z}, h);
    const Vec3 s = SecondaryAxis();
    return detail::HashFloats({s.x, s.y, s.z}, h);
}

// --- shared helpers for the joints' rows -------------------------------------------------------------------

namespace detail {

Vec3 WorldAnchor(const btRigidBody* b, const Vec3& local) { return bt::V(b->getWorldTransform()(bt::V(local))); }

// `p` is a world point: linear velocity plus spin x arm from the centre of mass. Spin (0,0,2) with
// arm (1,0,0) adds (0,2,0).
Vec3 PointVelocity(const btRigidBody* b, const Vec3& p) {
    return bt::V(b->getLinearVelocity() + b->getAngularVelocity().cross(bt::V(p) - b->getCenterOfMassPosition()));
}

}  // namespace detail

// --- Fixed -----------------------------------------------------------------------------------------------------

std::unique_ptr<btTypedConstraint> FixedJoint::Build(btRigidBody& a, btRigidBody& b, const Frames&) {
    // Built from the stored body-local frames, so the world-space Frames argument goes unused.
    return std::make_unique<detail::Weld>(a, b, btTransform(bt::Q(frameA_), bt::V(localAnchorA_)),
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
    // The default is infinite, which a plain float field could not write as a JSON number.
    detail::ReflectUnbounded(r, "maximumForce", maximumForce);
}

}  // namespace engine
