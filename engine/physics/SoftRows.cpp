#include "engine/physics/SoftRows.h"

#include <algorithm>

namespace engine::detail {

SoftRow SoftRow::Angular(const btVector3& axis) {
    SoftRow r;
    r.angularA = axis;
    r.angularB = -axis;
    return r;
}

SoftRow SoftRow::Linear(const btVector3& n, const btVector3& armA, const btVector3& armB) {
    SoftRow r;
    r.linearA = n;
    r.angularA = armA.cross(n);
    r.linearB = -n;
    r.angularB = -armB.cross(n);
    return r;
}

// A spring-damper taken over the step by backward Euler, with the impulse lambda = F * h, reads
//   J v' + gamma * lambda = b,   gamma = 1 / (h (h k + c)),   b = (k e + c v_target) / (h k + c)
// so at rest under a steady load it carries exactly k * e, whatever else the solver passes through the bodies.
void SoftRows::Write(btTypedConstraint::btConstraintInfo2* info) {
    const btScalar h = info->fps > 0 ? 1 / info->fps : 0;
    for (int j = 0; j < count; ++j) {
        const SoftRow& r = rows[j];
        const int s = info->rowskip * (first + j);
        for (int k = 0; k < 3; ++k) {
            info->m_J1linearAxis[s + k] = r.linearA[k];
            info->m_J1angularAxis[s + k] = r.angularA[k];
            info->m_J2linearAxis[s + k] = r.linearB[k];
            info->m_J2angularAxis[s + k] = r.angularB[k];
        }
        info->cfm[s] = 0;
        softness[j] = 0;
        if (r.hard) {
            info->m_constraintError[s] = r.targetSpeed;
            info->m_lowerLimit[s] = r.lowerForce * h;
            info->m_upperLimit[s] = r.upperForce * h;
            continue;
        }
        const float k = std::max(0.0f, r.stiffness), c = std::max(0.0f, r.damping);
        const float soft = h * k + c;
        if (!(soft > 0) || h <= 0) {  // no law to hold: a free row
            info->m_constraintError[s] = 0;
            info->m_lowerLimit[s] = info->m_upperLimit[s] = 0;
            continue;
        }
        info->m_constraintError[s] = (k * r.error + c * r.targetSpeed) / soft;
        softness[j] = 1 / (h * soft);
        info->m_lowerLimit[s] = -r.maxForce * h;
        info->m_upperLimit[s] = r.maxForce * h;
    }
}

void SoftenRows(btTypedConstraint** constraints, int numConstraints,
                const btAlignedObjectArray<btTypedConstraint::btConstraintInfo1>& sizes, btConstraintArray& rows) {
    // The rows lie in the pool constraint by constraint, in the order given.
    int row = 0;
    for (int i = 0; i < numConstraints && i < sizes.size(); ++i) {
        const int n = sizes[i].m_numConstraintRows;
        btTypedConstraint* c = constraints[i];
        if (n > 0 && c->getUserConstraintType() == SoftRows::kUserType) {
            const auto* soft = static_cast<const SoftRows*>(c->getUserConstraintPtr());
            for (int j = 0; j < soft->count && soft->first + j < n; ++j) {
                const float gamma = soft->softness[j];
                btSolverConstraint& sc = rows[row + soft->first + j];
                if (gamma <= 0 || sc.m_jacDiagABInv <= 0) continue;
                // Bullet left rhs = (b - J v) / K and a divisor of 1 / K; the soft row wants 1 / (K + gamma) for
                // both and gamma times it as the mixing term: each pass then solves J v + gamma * lambda = b.
                const btScalar K = 1 / sc.m_jacDiagABInv;
                const btScalar inv = 1 / (K + gamma);
                sc.m_rhs *= K * inv;
                sc.m_cfm = gamma * inv;
                sc.m_jacDiagABInv = inv;
            }
        }
        row += n;
    }
}

void SoftRowSolverMt::setupBatchedContactConstraints() {
    constexpr int kOneBatch = 1 << 24;  // more rows than any island has
    m_batchedContactConstraints.setup(&m_tmpSolverContactConstraintPool, m_tmpSolverBodyPool, s_contactBatchingMethod,
                                      kOneBatch, kOneBatch, &m_scratchMemory);
}

}  // namespace engine::detail
