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
    // With two or three limited axes the limit is a distance, held by PreStep; Bullet only knows boxes.
    const bool shared = SharedLinearLimit();
    for (int i = 0; i < 3; ++i) {
        switch (linear[i]) {
            case ConfigurableJointMotion::Locked: c->setLimit(i, 0, 0); break;
            case ConfigurableJointMotion::Limited:
                if (shared) c->setLimit(i, 1, -1);
                else c->setLimit(i, -L, L);
                break;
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

bool ConfigurableJoint::SharedLinearLimit() const {
    const int limited = (xMotion == ConfigurableJointMotion::Limited) + (yMotion == ConfigurableJointMotion::Limited) +
                        (zMotion == ConfigurableJointMotion::Limited);
    return limited >= 2;
}

// A round limit on the limited axes: a circle in their plane for two, a sphere for three. One impulse along the
// offset, taken as a force for this step, keeps the predicted relative velocity from carrying the anchor past the
// limit (it only ever pulls inwards). Past the limit it draws the anchor back over a few steps; a bouncy limit
// sends back that share of the speed it is met with.
void ConfigurableJoint::ApplySharedLinearLimit(float dt) {
    const ConfigurableJointMotion motion[3] = {xMotion, yMotion, zMotion};
    const Vec3 pa = detail::WorldAnchor(bodyA(), localAnchorA_);
    const Vec3 pb = detail::WorldAnchor(bodyB(), localAnchorB_);
    const Quat basis = bt::Q(bodyA()->getWorldTransform().getRotation()) * frameA_;
    Vec3 offset = glm::conjugate(basis) * (pa - pb);
    for (int i = 0; i < 3; ++i)
        if (motion[i] != ConfigurableJointMotion::Limited) offset[i] = 0;
    const float r = Magnitude(offset);
    if (r < 1e-6f) return;
    const float L = std::fabs(linearLimit.limit);
    const Vec3 n = basis * (offset / r);  // outwards, world
    const float vn = glm::dot(PredictedPointVelocity(true, pa, dt) - PredictedPointVelocity(false, pb, dt), n);
    // Acting only on a predicted crossing leaves no band in which it could chatter, so contactDistance needs no
    // part here.
    if (r + std::max(0.0f, vn) * dt <= L) return;
    const float inv = detail::InverseMassAlong(bodyA(), pa, n) + detail::InverseMassAlong(bodyB(), pb, n);
    if (inv <= 0) return;
    constexpr float kRecovery = 0.2f;  // share of an overshoot taken back per step
    float target = r < L ? (L - r) / dt : -kRecovery * (r - L) / dt;
    const float bounce = Mathf::Clamp01(linearLimit.bounciness);
    if (bounce > 0 && r + vn * dt >= L) {
        const float arriving = glm::dot(detail::PointVelocity(bodyA(), pa) - detail::PointVelocity(bodyB(), pb), n);
        constexpr float kRestingSpeed = 0.2f;  // slower arrivals just stop, so a body held at the limit rests
        if (arriving > kRestingSpeed) target = std::min(target, -bounce * arriving);
    }
    if (vn <= target) return;
    const float f = (vn - target) / (inv * dt);
    AddForcePair(-n * f, pa, pb);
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
    // After the drives, so the limit sees what they add this step.
    if (SharedLinearLimit()) ApplySharedLinearLimit(dt);
}

}  // namespace engine
