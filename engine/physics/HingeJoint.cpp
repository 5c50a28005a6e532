#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Joint.h"
#include "engine/physics/JointDetail.h"
#include "engine/physics/SoftRows.h"

namespace engine {

namespace {
// Bullet turns a hinge about its frames' Z axis; ours is the joint frame's X axis.
const Quat kXToZ = glm::quat_cast(glm::mat3(Vec3(0, 1, 0), Vec3(0, 0, 1), Vec3(1, 0, 0)));

// The hinge with its spring as one more row of the solver.
using SprungHinge = detail::WithSoftRows<btHingeConstraint>;

float WrapPi(float a) {
    a = std::fmod(a + Mathf::PI, 2.0f * Mathf::PI);
    if (a < 0) a += 2.0f * Mathf::PI;
    return a - Mathf::PI;
}
}  // namespace

void HingeJoint::Reflect(Reflector& r) {
    Joint::Reflect(r);
    r("useMotor", useMotor)("motor", motor)("useSpring", useSpring)("spring", spring);
    r("useLimits", useLimits)("limits", limits);
}

std::unique_ptr<btTypedConstraint> HingeJoint::Build(btRigidBody& a, btRigidBody& b, const Frames&) {
    return std::make_unique<SprungHinge>(a, b, btTransform(bt::Q(frameA_ * kXToZ), bt::V(localAnchorA_)),
                           btTransform(bt::Q(frameB_ * kXToZ), bt::V(localAnchorB_)), false);
}

Vec3 HingeJoint::WorldAxis() const {
    if (!bodyA()) return transform()->TransformDirection(Normalized(axis));
    return bt::Q(bodyA()->getWorldTransform().getRotation()) * (frameA_ * Vec3(1, 0, 0));
}

float HingeJoint::angle() const {
    if (!bodyA() || !bodyB()) return 0;
    // The own frame seen from the connected one, twisted about the joint's X axis.
    const Quat wa = bt::Q(bodyA()->getWorldTransform().getRotation()) * frameA_;
    const Quat wb = bt::Q(bodyB()->getWorldTransform().getRotation()) * frameB_;
    const Vec3 y = glm::conjugate(wb) * wa * Vec3(0, 1, 0);
    return std::atan2(y.z, y.y) * Mathf::Rad2Deg;
}

float HingeJoint::velocity() const {
    if (!bodyA() || !bodyB()) return 0;
    const Vec3 w = bt::V(bodyA()->getAngularVelocity() - bodyB()->getAngularVelocity());
    return glm::dot(w, WorldAxis()) * Mathf::Rad2Deg;
}

void HingeJoint::PreStep(float dt) {
    auto* h = static_cast<SprungHinge*>(constraint());
    const Vec3 a = WorldAxis();
    const float speed = velocity() * Mathf::Deg2Rad;
    if (useMotor && motor.force > 0) {
        const float target = motor.targetVelocity * Mathf::Deg2Rad;
        // A free-spinning motor only pushes towards its target speed; it never holds the hinge back.
        const bool beyond = target >= 0 ? speed >= target : speed <= target;
        if (motor.freeSpin && beyond) h->enableAngularMotor(false, 0, 0);
        else h->enableAngularMotor(true, target, motor.force * dt);
        if (h->getEnableAngularMotor()) {
            bodyA()->activate(true);
            if (bodyB()->getInvMass() > 0) bodyB()->activate(true);
        }
    } else {
        h->enableAngularMotor(false, 0, 0);
    }
    if (useLimits) {
        float lo = limits.min * Mathf::Deg2Rad, hi = limits.max * Mathf::Deg2Rad;
        if (lo > hi) std::swap(lo, hi);
        h->setLimit(lo, hi, 0.9f, 0.3f, Mathf::Clamp01(limits.bounciness));
    } else {
        h->setLimit(1, -1);
    }
    h->soft.Clear();
    if (useSpring && (spring.spring > 0 || spring.damper > 0)) {
        // tau = spring * (target - angle) - damper * angular speed, held by the solver with every other load.
        detail::SoftRow row = detail::SoftRow::Angular(bt::V(a));
        row.stiffness = spring.spring;
        row.damping = spring.damper;
        row.error = WrapPi(spring.targetPosition * Mathf::Deg2Rad - angle() * Mathf::Deg2Rad);
        h->soft.Add(row);
        if (std::fabs(row.stiffness * row.error) + std::fabs(row.damping * speed) > 1e-6f) {
            bodyA()->activate(true);
            if (bodyB()->getInvMass() > 0) bodyB()->activate(true);
        }
    }
}

}  // namespace engine
