#pragma once
// Two bodies welded rigidly: the six rows of Bullet's fixed constraint (its six-axis joint with every axis locked,
// Euler order XYZ), worked out directly, to the same bits. The six-axis joint runs each locked axis through its
// generic limit and motor code and keeps 1.5 KB of state per joint; a machine has thousands of block joints, and
// that walk through memory cost more of each step than solving their rows. Internal to the physics layer.
#include <btBulletDynamicsCommon.h>

namespace engine::detail {

class Weld final : public btTypedConstraint {
public:
    // The frames are each body's, as btFixedConstraint takes them.
    Weld(btRigidBody& a, btRigidBody& b, const btTransform& frameInA, const btTransform& frameInB);

    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;
    // A weld takes the world's error reduction and mixing; nothing sets its own.
    void setParam(int num, btScalar value, int axis = -1) override;
    btScalar getParam(int num, int axis = -1) const override;

    const btTransform& frameInA() const { return frameInA_; }
    const btTransform& frameInB() const { return frameInB_; }

private:
    btTransform frameInA_, frameInB_;
};

}  // namespace engine::detail
