#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Joint.h"
#include "engine/physics/JointDetail.h"

namespace engine {

void ConfigurableJoint::Reflect(Reflector& r) {
    Joint::Reflect(r);
    r("secondaryAxis", secondaryAxis);
    r("xMotion", xMotion)("yMotion", yMotion)("zMotion", zMotion);
    r("angularXMotion", angularXMotion)("angularYMotion", angularYMotion)("angularZMotion", angularZMotion);
    r("linearLimit", linearLimit)("lowAngularXLimit", lowAngularXLimit)("highAngularXLimit", highAngularXLimit);
    r("angularYLimit", angularYLimit)("angularZLimit", angularZLimit);
    r("xDrive", xDrive)("yDrive", yDrive)("zDrive", zDrive);
    r("targetPosition", targetPosition)("targetVelocity", targetVelocity);
}

Vec3 ConfigurableJoint::SecondaryAxis() const { return secondaryAxis; }

uint64_t ConfigurableJoint::LayoutSignature() const { return Joint::LayoutSignature(); }

btTypedConstraint* ConfigurableJoint::Build(btRigidBody& a, btRigidBody& b, const Frames&) {
    auto* c = new btGeneric6DofSpring2Constraint(a, b, btTransform(bt::Q(frameA_), bt::V(localAnchorA_)),
                                                 btTransform(bt::Q(frameB_), bt::V(localAnchorB_)), RO_XYZ);
    return c;
}

Vec3 ConfigurableJoint::currentOffset() const {
    if (!bodyA() || !bodyB()) return Vec3(0.0f);
    const Vec3 pa = detail::WorldAnchor(bodyA(), localAnchorA_);
    const Vec3 pb = detail::WorldAnchor(bodyB(), localAnchorB_);
    const Quat basis = bt::Q(bodyA()->getWorldTransform().getRotation()) * frameA_;
    return glm::conjugate(basis) * (pa - pb);
}

void ConfigurableJoint::ApplyLimits() {
    auto* c = static_cast<btGeneric6DofSpring2Constraint*>(constraint());
    const ConfigurableJointMotion linear[3] = {xMotion, yMotion, zMotion};
    const float L = std::fabs(linearLimit.limit);
    for (int i = 0; i < 3; ++i) {
        switch (linear[i]) {
            case ConfigurableJointMotion::Locked: c->setLimit(i, 0, 0); break;
            case ConfigurableJointMotion::Limited: c->setLimit(i, -L, L); break;
            case ConfigurableJointMotion::Free: c->setLimit(i, 1, -1); break;
        }
        c->setBounce(i, Mathf::Clamp01(linearLimit.bounciness));
    }
    // Bullet measures the connected frame against the own one: the opposite sense of our angles.
    const float d2r = Mathf::Deg2Rad;
    struct Angular {
        ConfigurableJointMotion motion;
        float lo, hi, bounce;
    } angular[3] = {
        {angularXMotion, -highAngularXLimit.limit * d2r, -lowAngularXLimit.limit * d2r,
         std::max(lowAngularXLimit.bounciness, highAngularXLimit.bounciness)},
        {angularYMotion, -std::fabs(angularYLimit.limit) * d2r, std::fabs(angularYLimit.limit) * d2r, angularYLimit.bounciness},
        {angularZMotion, -std::fabs(angularZLimit.limit) * d2r, std::fabs(angularZLimit.limit) * d2r, angularZLimit.bounciness},
    };
    for (int i = 0; i < 3; ++i) {
        const Angular& a = angular[i];
        switch (a.motion) {
            case ConfigurableJointMotion::Locked: c->setLimit(3 + i, 0, 0); break;
            case ConfigurableJointMotion::Limited: c->setLimit(3 + i, std::min(a.lo, a.hi), std::max(a.lo, a.hi)); break;
            case ConfigurableJointMotion::Free: c->setLimit(3 + i, 1, -1); break;
        }
        c->setBounce(3 + i, Mathf::Clamp01(a.bounce));
    }
}

void ConfigurableJoint::PreStep(float dt) {
    ApplyLimits();
    const ConfigurableJointMotion motion[3] = {xMotion, yMotion, zMotion};
    const JointDrive* drive[3] = {&xDrive, &yDrive, &zDrive};
    const Vec3 pa = detail::WorldAnchor(bodyA(), localAnchorA_);
    const Vec3 pb = detail::WorldAnchor(bodyB(), localAnchorB_);
    const Quat basis = bt::Q(bodyA()->getWorldTransform().getRotation()) * frameA_;
    const Vec3 offset = glm::conjugate(basis) * (pa - pb);
    const Vec3 relVel = PredictedPointVelocity(true, pa, dt) - PredictedPointVelocity(false, pb, dt);
    for (int i = 0; i < 3; ++i) {
        const JointDrive& d = *drive[i];
        if (motion[i] == ConfigurableJointMotion::Locked || (d.positionSpring == 0 && d.positionDamper == 0)) continue;
        Vec3 e(0.0f);
        e[i] = 1;
        const Vec3 n = basis * e;
        const float inv = detail::InverseMassAlong(bodyA(), pa, n) + detail::InverseMassAlong(bodyB(), pb, n);
        if (inv <= 0) continue;
        // The own anchor settles at -targetPosition from the connected one; the damper pulls towards
        // -targetVelocity.
        const float error = -targetPosition[i] - offset[i];
        const float speed = glm::dot(relVel, n) + targetVelocity[i];
        float f = detail::ImplicitSpring(d.positionSpring, d.positionDamper, error, speed, inv, dt);
        const float cap = std::fabs(d.maximumForce);
        f = std::max(-cap, std::min(cap, f));
        AddForcePair(n * f, pa, pb);
    }
}

}  // namespace engine
