#include "engine/physics/SoftRows.h"

#include <LinearMath/btThreads.h>

#include <algorithm>
#include <bit>
#include <cstdint>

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

btScalar SoftRowSolverMt::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                                        btPersistentManifold** manifolds, int numManifolds,
                                                        btTypedConstraint** constraints, int numConstraints,
                                                        const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
    const btScalar result = SoftRowSolverOf::solveGroupCacheFriendlySetup(bodies, numBodies, manifolds, numManifolds,
                                                                          constraints, numConstraints, info,
                                                                          debugDrawer);
    packed_.resizeNoInitialize(0);
    packedFrom_.resizeNoInitialize(0);
    if (packRows) Pack();
    return result;
}

namespace {

void Copy3(btScalar* to, const btVector3& v) {
    to[0] = v.x();
    to[1] = v.y();
    to[2] = v.z();
}

// Factors of one and the same inverse mass along every axis: the impulse then moves the body as n * m * impulse,
// to the bit.
bool Isotropic(const btSolverBody& b) {
    const btVector3& m = b.m_invMass;
    return b.m_linearFactor == btVector3(1, 1, 1) && b.m_angularFactor == btVector3(1, 1, 1) && m.x() == m.y() &&
           m.y() == m.z();
}

// The sign bits where b differs from a, when b is a with some signs flipped (to the bit); -1 otherwise.
int SignFlips(const btVector3& a, const btVector3& b) {
    int flips = 0;
    for (int k = 0; k < 3; ++k) {
        const uint32_t x = std::bit_cast<uint32_t>(a.m_floats[k]), y = std::bit_cast<uint32_t>(b.m_floats[k]);
        if ((x ^ y) & 0x7fffffffu) return -1;
        if (x != y) flips |= 1 << k;
    }
    return flips;
}

}  // namespace

// Within a batch, rows in Bullet's order make one long chain: each reads what the one before wrote into the
// same two bodies, so the processor waits on every row. Rows on different bodies commute, bit for bit, so the
// rows are put in waves: a row goes one wave after the last row before it on either of its moving bodies. Rows
// of one wave touch no body twice and overlap in the processor; each body still sees its rows in Bullet's order,
// so the step gives the same bits.
void SoftRowSolverMt::Pack() {
    const btBatchedConstraints& bc = m_batchedJointConstraints;
    batches_.resizeNoInitialize(0);
    phases_.resizeNoInitialize(0);
    bodyWave_.assign(m_tmpSolverBodyPool.size(), 0);
    waveBase_ = 0;
    for (int ip = 0; ip < bc.m_phases.size(); ++ip) {
        const btBatchedConstraints::Range& phase = bc.m_phases[bc.m_phaseOrder[ip]];
        phases_.push_back({batches_.size(), batches_.size() + (phase.end - phase.begin)});
        for (int ib = phase.begin; ib < phase.end; ++ib) {
            const btBatchedConstraints::Range& batch = bc.m_batches[ib];
            // Waves counted from this batch's start: bodyWave_ holds base + the wave of a body's last row.
            const int base = waveBase_;
            int waves = 0;
            rowWave_.resize(0);
            for (int ii = batch.begin; ii < batch.end; ++ii) {
                const btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[bc.m_constraintIndices[ii]];
                const bool movesA = m_tmpSolverBodyPool[c.m_solverBodyIdA].m_originalBody != nullptr;
                const bool movesB = m_tmpSolverBodyPool[c.m_solverBodyIdB].m_originalBody != nullptr;
                int wave = 0;
                if (movesA) wave = std::max(wave, bodyWave_[c.m_solverBodyIdA] - base);
                if (movesB) wave = std::max(wave, bodyWave_[c.m_solverBodyIdB] - base);
                if (movesA) bodyWave_[c.m_solverBodyIdA] = base + wave + 1;
                if (movesB) bodyWave_[c.m_solverBodyIdB] = base + wave + 1;
                rowWave_.push_back(wave);
                waves = std::max(waves, wave + 1);
            }
            waveBase_ += waves + 1;
            // Counting sort by wave, stable.
            waveStart_.assign(waves + 1, 0);
            for (int w : rowWave_) ++waveStart_[w + 1];
            for (int w = 0; w < waves; ++w) waveStart_[w + 1] += waveStart_[w];
            const int first = packed_.size();
            packed_.resizeNoInitialize(first + (batch.end - batch.begin));
            packedFrom_.resizeNoInitialize(first + (batch.end - batch.begin));
            for (int ii = batch.begin; ii < batch.end; ++ii) {
                const int at = first + waveStart_[rowWave_[ii - batch.begin]]++;
                const int from = bc.m_constraintIndices[ii];
                const btSolverConstraint& c = m_tmpSolverNonContactConstraintPool[from];
                const btSolverBody& A = m_tmpSolverBodyPool[c.m_solverBodyIdA];
                const btSolverBody& B = m_tmpSolverBodyPool[c.m_solverBodyIdB];
                PackedRow& r = packed_[at];
                r.bodyA = c.m_solverBodyIdA;
                r.bodyB = c.m_solverBodyIdB;
                r.flags = (A.m_originalBody ? kMovesA : 0) | (B.m_originalBody ? kMovesB : 0);
                const int flips = SignFlips(c.m_contactNormal1, c.m_contactNormal2);
                if (flips < 0 || (A.m_originalBody && !Isotropic(A)) || (B.m_originalBody && !Isotropic(B)))
                    r.flags |= kPoolRow;
                else
                    r.flags |= flips * kFlipX;
                Copy3(r.normal, c.m_contactNormal1);
                Copy3(r.armA, c.m_relpos1CrossNormal);
                Copy3(r.armB, c.m_relpos2CrossNormal);
                Copy3(r.angularA, c.m_angularComponentA);
                Copy3(r.angularB, c.m_angularComponentB);
                r.rhs = c.m_rhs;
                r.cfm = c.m_cfm;
                r.jacobianInverse = c.m_jacDiagABInv;
                r.lower = c.m_lowerLimit;
                r.upper = c.m_upperLimit;
                r.applied = c.m_appliedImpulse;
                r.iterations = c.m_overrideNumSolverIterations;
                packedFrom_[at] = from;
            }
            batches_.push_back({first, packed_.size()});
        }
    }
}

namespace {

inline btScalar Dot(const btScalar* a, const btVector3& b) {
    return a[0] * b.m_floats[0] + a[1] * b.m_floats[1] + a[2] * b.m_floats[2];
}

struct PackedJointLoop final : btIParallelSumBody {
    SoftRowSolverMt* solver;
    int iteration;
    btScalar sumLoop(int begin, int end) const override { return solver->SolvePacked(begin, end, iteration); }
};

}  // namespace

// Bullet's scalar row, step for step, so the same bits: B's direction rebuilt from A's by its sign flips.
btScalar SoftRowSolverMt::SolvePacked(int batchBegin, int batchEnd, int iteration) {
    btScalar squares = 0;
    for (int ib = batchBegin; ib < batchEnd; ++ib) {
        btScalar batchSquares = 0;
        for (int i = batches_[ib].begin; i < batches_[ib].end; ++i) {
            PackedRow& r = packed_[i];
            if (iteration >= r.iterations) continue;
            btSolverBody& A = m_tmpSolverBodyPool[r.bodyA];
            btSolverBody& B = m_tmpSolverBodyPool[r.bodyB];
            if (r.flags & kPoolRow) {
                const btScalar residual =
                    resolveSingleConstraintRowGeneric(A, B, m_tmpSolverNonContactConstraintPool[packedFrom_[i]]);
                batchSquares += residual * residual;
                continue;
            }
            btScalar normalB[3];
            for (int k = 0; k < 3; ++k)
                normalB[k] = std::bit_cast<btScalar>(std::bit_cast<uint32_t>(r.normal[k]) ^
                                                     (r.flags & (kFlipX << k) ? 0x80000000u : 0u));
            btScalar delta = r.rhs - r.applied * r.cfm;
            const btScalar speedA = Dot(r.normal, A.m_deltaLinearVelocity) + Dot(r.armA, A.m_deltaAngularVelocity);
            const btScalar speedB = Dot(normalB, B.m_deltaLinearVelocity) + Dot(r.armB, B.m_deltaAngularVelocity);
            delta -= speedA * r.jacobianInverse;
            delta -= speedB * r.jacobianInverse;
            const btScalar sum = r.applied + delta;
            if (sum < r.lower) {
                delta = r.lower - r.applied;
                r.applied = r.lower;
            } else if (sum > r.upper) {
                delta = r.upper - r.applied;
                r.applied = r.upper;
            } else {
                r.applied = sum;
            }
            if (r.flags & kMovesA) {
                const btScalar m = A.m_invMass.m_floats[0];
                for (int k = 0; k < 3; ++k) {
                    A.m_deltaLinearVelocity.m_floats[k] += r.normal[k] * m * delta;
                    A.m_deltaAngularVelocity.m_floats[k] += r.angularA[k] * delta;
                }
            }
            if (r.flags & kMovesB) {
                const btScalar m = B.m_invMass.m_floats[0];
                for (int k = 0; k < 3; ++k) {
                    B.m_deltaLinearVelocity.m_floats[k] += normalB[k] * m * delta;
                    B.m_deltaAngularVelocity.m_floats[k] += r.angularB[k] * delta;
                }
            }
            const btScalar residual = delta * (1. / r.jacobianInverse);
            batchSquares += residual * residual;
        }
        squares += batchSquares;
    }
    return squares;
}

btScalar SoftRowSolverMt::resolveAllJointConstraints(int iteration) {
    if (!packRows) return SoftRowSolverOf::resolveAllJointConstraints(iteration);
    PackedJointLoop loop;
    loop.solver = this;
    loop.iteration = iteration;
    btScalar squares = 0;
    for (int ip = 0; ip < phases_.size(); ++ip)
        squares += btParallelSum(phases_[ip].begin, phases_[ip].end, 1, loop);
    return squares;
}

btScalar SoftRowSolverMt::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                        const btContactSolverInfo& info) {
    for (int i = 0; i < packed_.size(); ++i)
        if (!(packed_[i].flags & kPoolRow))
            m_tmpSolverNonContactConstraintPool[packedFrom_[i]].m_appliedImpulse = packed_[i].applied;
    return SoftRowSolverOf::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
}

}  // namespace engine::detail
