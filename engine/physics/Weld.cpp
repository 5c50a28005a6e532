/*
 * Computes the six solver rows that lock one body to another in all directions and turns. Bullet
 * takes the row count from getInfo1 and then has getInfo2 fill that many rows, so the two must
 * agree. getInfo2 works only from the bodies' current transforms and the two stored frames, and
 * keeps nothing between steps. Rows 0 to 2 hold the angles and rows 3 to 5 the position.
 */
#include "engine/physics/Weld.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include "engine/core/Log.h"

namespace engine::detail {

namespace {
// The six-axis joint lets a linear row of a joint to a static body turn it (its arms at full length) unless the
// two other angles are both off by more than this.
constexpr double kRotationThreshold = 1.0e-3;
bool Off(btScalar angle) { return angle < -kRotationThreshold || angle > kRotationThreshold; }
}  // namespace

Weld::Weld(btRigidBody& a, btRigidBody& b, const btTransform& frameInA, const btTransform& frameInB)
    : btTypedConstraint(FIXED_CONSTRAINT_TYPE, a, b), frameInA_(frameInA), frameInB_(frameInB) {}

void Weld::getInfo1(btConstraintInfo1* info) {
    info->m_numConstraintRows = 6;
    info->nub = 0;
}

// Each step below is the six-axis joint's own, in its order, so the rows round alike: angular rows first, then
// linear, the error of a locked axis its value (both limits are zero).
void Weld::getInfo2(btConstraintInfo2* info) {
    const btTransform& transA = m_rbA.getCenterOfMassTransform();
    const btTransform& transB = m_rbB.getCenterOfMassTransform();
    const btTransform frameA = transA * frameInA_;
    const btTransform frameB = transB * frameInB_;

    // The offset from A's frame to B's is turned into A's axes, because each linear row below
    // reads its error as one component of it.
    btVector3 linearDiff = frameB.getOrigin() - frameA.getOrigin();
    linearDiff = frameA.getBasis().inverse() * linearDiff;
    btVector3 angles;
    btGeneric6DofSpring2Constraint::matrixToEulerXYZ(frameA.getBasis().inverse() * frameB.getBasis(), angles);

    // The turning axes follow the Euler angles: the first comes from B's X, the last from A's Z,
    // and the middle one stands square to both. With the frames aligned, Z x X gives Y, Y x Z
    // gives X and X x Y gives Z, so they are the frame's own axes.
    btVector3 axes[3];
    const btVector3 axis0 = frameB.getBasis().getColumn(0);
    const btVector3 axis2 = frameA.getBasis().getColumn(2);
    axes[1] = axis2.cross(axis0);
    axes[0] = axes[1].cross(axis2);
    axes[2] = axis0.cross(axes[1]);
    axes[0].normalize();
    axes[1].normalize();
    axes[2].normalize();

    const btScalar miA = m_rbA.getInvMass();
    const btScalar miB = m_rbB.getInvMass();
    const bool hasStaticBody = miA < SIMD_EPSILON || miB < SIMD_EPSILON;
    // Each share comes from the other body's inverse mass. With A at 0.5 and B static at 0, factA
    // is 0 and factB is 1, so a scaled row no longer turns the moving body.
    const btScalar miS = miA + miB;
    const btScalar factA = miS > btScalar(0.f) ? miB / miS : btScalar(0.5f);
    const btScalar factB = btScalar(1.0f) - factA;

    const btScalar cfm = info->cfm[0];
    const btScalar erp = info->erp;
    int srow = 0;
    // srow advances by rowskip, the solver's row stride, and carries on into the linear loop,
    // which is why the angular rows must be written first.
    for (int i = 0; i < 3; ++i, srow += info->rowskip) {
        const btVector3& ax = axes[i];
        for (int k = 0; k < 3; ++k) {
            info->m_J1angularAxis[srow + k] = ax[k];
            info->m_J2angularAxis[srow + k] = -ax[k];
        }
        // The error is a target speed: at 60 steps a second and an erp of 0.2, an angle of 0.01
        // gives -0.12. The linear rows take the opposite sign, as linearDiff runs from A to B.
        info->m_constraintError[srow] = info->fps * erp * (angles[i] - btScalar(0)) * btScalar(-1);
        info->m_lowerLimit[srow] = -SIMD_INFINITY;
        info->m_upperLimit[srow] = SIMD_INFINITY;
        info->cfm[srow] = cfm;
    }
    const btVector3 relA = frameA.getOrigin() - transA.getOrigin();
    const btVector3 relB = frameB.getOrigin() - transB.getOrigin();
    for (int i = 0; i < 3; ++i, srow += info->rowskip) {
        const btVector3 ax = frameA.getBasis().getColumn(i);
        // For i = 0 this looks at angles 1 and 2; one of them within the threshold is enough to
        // keep the full arms.
        const bool rotAllowed = !(Off(angles[(i + 1) % 3]) && Off(angles[(i + 2) % 3]));
        btVector3 tmpA = relA.cross(ax);
        btVector3 tmpB = relB.cross(ax);
        if (hasStaticBody && !rotAllowed) {
            tmpA *= factA;
            tmpB *= factB;
        }
        for (int k = 0; k < 3; ++k) {
            info->m_J1linearAxis[srow + k] = ax[k];
            info->m_J2linearAxis[srow + k] = -ax[k];
            info->m_J1angularAxis[srow + k] = tmpA[k];
            info->m_J2angularAxis[srow + k] = -tmpB[k];
        }
        info->m_constraintError[srow] = info->fps * erp * (linearDiff[i] - btScalar(0)) * btScalar(1);
        info->m_lowerLimit[srow] = -SIMD_INFINITY;
        info->m_upperLimit[srow] = SIMD_INFINITY;
        info->cfm[srow] = cfm;
    }
}

void Weld::setParam(int, btScalar, int) {
    Log::Warning("Physics", "a weld takes the world's error reduction and mixing; its own are not set");
}

btScalar Weld::getParam(int, int) const { return 0; }

}  // namespace engine::detail
