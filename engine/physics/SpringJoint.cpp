#include <btBulletDynamicsCommon.h>

#include "engine/core/Reflection.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Joint.h"
#include "engine/physics/JointDetail.h"

namespace engine {

namespace {
// Holds no rows: it links the two bodies so they skip each other's contacts, and keeps the joint's place.
class LinkConstraint final : public btTypedConstraint {
public:
    LinkConstraint(btRigidBody& a, btRigidBody& b) : btTypedConstraint(D6_CONSTRAINT_TYPE, a, b) {}
    void getInfo1(btConstraintInfo1* info) override {
        info->m_numConstraintRows = 0;
        info->nub = 0;
    }
    void getInfo2(btConstraintInfo2*) override {}
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0; }
};
}  // namespace

void SpringJoint::Reflect(Reflector& r) {
    Joint::Reflect(r);
    r("spring", spring)("damper", damper)("minDistance", minDistance)("maxDistance", maxDistance);
    r("tolerance", tolerance);
}

btTypedConstraint* SpringJoint::Build(btRigidBody& a, btRigidBody& b, const Frames&) { return new LinkConstraint(a, b); }

float SpringJoint::currentDistance() const {
    if (!bodyA() || !bodyB()) return 0;
    return Distance(detail::WorldAnchor(bodyA(), localAnchorA_), detail::WorldAnchor(bodyB(), localAnchorB_));
}

void SpringJoint::PreStep(float dt) {
    const Vec3 pa = detail::WorldAnchor(bodyA(), localAnchorA_);
    const Vec3 pb = detail::WorldAnchor(bodyB(), localAnchorB_);
    const float d = Distance(pa, pb);
    float lo = minDistance, hi = maxDistance;
    if (lo > hi) std::swap(lo, hi);
    const float e = d > hi ? d - hi : d < lo ? d - lo : 0.0f;
    if (e == 0 || d < 1e-6f) return;
    const Vec3 n = (pb - pa) / d;
    const float opening = glm::dot(PredictedPointVelocity(false, pb, dt) - PredictedPointVelocity(true, pa, dt), n);
    const float inv = detail::InverseMassAlong(bodyA(), pa, n) + detail::InverseMassAlong(bodyB(), pb, n);
    // Positive pulls the anchors together; the implicit step counts the opening speed against the spring.
    const float f = detail::ImplicitSpring(spring, damper, e, -opening, inv, dt);
    AddForcePair(n * f, pa, pb);
}

}  // namespace engine
