#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Joint.h"
#include "engine/physics/JointDetail.h"
#include "engine/physics/SoftRows.h"

namespace engine {

namespace {
// The six axes with the drives and the round limit as further rows of the solver.
using DrivenSixDof = detail::WithSoftRows<btGeneric6DofSpring2Constraint>;
}  // namespace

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

std::unique_ptr<btTypedConstraint> ConfigurableJoint::Build(btRigidBody& a, btRigidBody& b, const Frames&) {
    return std::make_unique<DrivenSixDof>(a, b, btTransform(bt::Q(frameA_), bt::V(localAnchorA_)),
                            btTransform(bt::Q(frameB_), bt::V(localAnchorB_)), RO_XYZ);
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

// A round limit on the limited axes: a circle in their plane for two, a sphere for three. One row along the
// offset that only ever pulls inwards keeps the anchor from crossing the limit within the step (inside the
// limit it allows exactly the speed that reaches it). Past the limit it draws the anchor back over a few steps;
// a bouncy limit sends back that share of the speed it is met with.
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
    constexpr float kRecovery = 0.2f;  // share of an overshoot taken back per step
    float target = r < L ? (L - r) / dt : -kRecovery * (r - L) / dt;
    const float bounce = Mathf::Clamp01(linearLimit.bounciness);
    const float arriving = glm::dot(detail::PointVelocity(bodyA(), pa) - detail::PointVelocity(bodyB(), pb), n);
    if (bounce > 0 && r + arriving * dt >= L) {
        constexpr float kRestingSpeed = 0.2f;  // slower arrivals just stop, so a body held at the limit rests
        if (arriving > kRestingSpeed) target = std::min(target, -bounce * arriving);
    }
    detail::SoftRow row = detail::SoftRow::Linear(bt::V(n), bt::V(pa) - bodyA()->getCenterOfMassPosition(),
                                                  bt::V(pb) - bodyB()->getCenterOfMassPosition());
    row.hard = true;
    row.targetSpeed = target;
    row.upperForce = 0;  // inwards only
    static_cast<DrivenSixDof*>(constraint())->soft.Add(row);
}

void ConfigurableJoint::PreStep(float dt) {
    ApplyLimits();
    auto* c = static_cast<DrivenSixDof*>(constraint());
    c->soft.Clear();
    const ConfigurableJointMotion motion[3] = {xMotion, yMotion, zMotion};
    const JointDrive* drive[3] = {&xDrive, &yDrive, &zDrive};
    const Vec3 pa = detail::WorldAnchor(bodyA(), localAnchorA_);
    const Vec3 pb = detail::WorldAnchor(bodyB(), localAnchorB_);
    const btVector3 armA = bt::V(pa) - bodyA()->getCenterOfMassPosition();
    const btVector3 armB = bt::V(pb) - bodyB()->getCenterOfMassPosition();
    const Quat basis = bt::Q(bodyA()->getWorldTransform().getRotation()) * frameA_;
    const Vec3 offset = glm::conjugate(basis) * (pa - pb);
    const Vec3 relVel = detail::PointVelocity(bodyA(), pa) - detail::PointVelocity(bodyB(), pb);
    bool wake = false;
    for (int i = 0; i < 3; ++i) {
        const JointDrive& d = *drive[i];
        if (motion[i] == ConfigurableJointMotion::Locked || (d.positionSpring <= 0 && d.positionDamper <= 0)) continue;
        Vec3 e(0.0f);
        e[i] = 1;
        const Vec3 n = basis * e;
        // The own anchor settles at -targetPosition from the connected one; the damper pulls towards
        // -targetVelocity. Held by the solver with every other load on the two bodies.
        detail::SoftRow row = detail::SoftRow::Linear(bt::V(n), armA, armB);
        row.stiffness = d.positionSpring;
        row.damping = d.positionDamper;
        row.error = -targetPosition[i] - offset[i];
        row.targetSpeed = -targetVelocity[i];
        row.maxForce = std::fabs(d.maximumForce);
        c->soft.Add(row);
        const float pull = row.stiffness * row.error + row.damping * (row.targetSpeed - glm::dot(relVel, n));
        wake = wake || (std::fabs(pull) > 1e-6f && row.maxForce > 0);
    }
    if (wake) {
        bodyA()->activate(true);
        if (bodyB()->getInvMass() > 0) bodyB()->activate(true);
    }
    // After the drives, so the limit row comes last.
    if (SharedLinearLimit()) ApplySharedLinearLimit(dt);
}

}  // namespace engine
