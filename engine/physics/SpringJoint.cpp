#include <btBulletDynamicsCommon.h>

#include "engine/core/Reflection.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/Joint.h"
#include "engine/physics/JointDetail.h"
#include "engine/physics/SoftRows.h"

namespace engine {

namespace {
// Holds no rows of its own: it links the two bodies so they skip each other's contacts, keeps the joint's place
// and carries the spring's row while the anchors are out of range.
class LinkConstraint : public btTypedConstraint {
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
using SpringLink = detail::WithSoftRows<LinkConstraint>;
}  // namespace

void SpringJoint::Reflect(Reflector& r) {
    Joint::Reflect(r);
    r("spring", spring)("damper", damper)("minDistance", minDistance)("maxDistance", maxDistance);
    r("tolerance", tolerance);
}

std::unique_ptr<btTypedConstraint> SpringJoint::Build(btRigidBody& a, btRigidBody& b, const Frames&) {
    return std::make_unique<SpringLink>(a, b);
}

float SpringJoint::currentDistance() const {
    if (!bodyA() || !bodyB()) return 0;
    return Distance(detail::WorldAnchor(bodyA(), localAnchorA_), detail::WorldAnchor(bodyB(), localAnchorB_));
}

void SpringJoint::PreStep(float) {
    auto* link = static_cast<SpringLink*>(constraint());
    link->soft.Clear();
    const Vec3 pa = detail::WorldAnchor(bodyA(), localAnchorA_);
    const Vec3 pb = detail::WorldAnchor(bodyB(), localAnchorB_);
    const float d = Distance(pa, pb);
    float lo = minDistance, hi = maxDistance;
    if (lo > hi) std::swap(lo, hi);
    const float e = d > hi ? d - hi : d < lo ? d - lo : 0.0f;
    if (e == 0 || d < 1e-6f) return;
    // The row measures the distance: along the offset from the other anchor to the own one. The spring pulls
    // it back by spring * e and the damper against its rate of change.
    const Vec3 n = (pa - pb) / d;
    detail::SoftRow row = detail::SoftRow::Linear(bt::V(n), bt::V(pa) - bodyA()->getCenterOfMassPosition(),
                                                  bt::V(pb) - bodyB()->getCenterOfMassPosition());
    row.stiffness = spring;
    row.damping = damper;
    row.error = -e;
    link->soft.Add(row);
    bodyA()->activate(true);
    if (bodyB()->getInvMass() > 0) bodyB()->activate(true);
}

}  // namespace engine
