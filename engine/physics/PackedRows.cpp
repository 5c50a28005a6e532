// The batching solver's joint passes over blocks of four rows. Each lane does what Bullet's scalar row does,
// operation for operation and without fused multiply-adds (this file is built with contraction off), and the
// rows of a block share no moving body, so a step gives the same bits as Bullet's own passes.
#include <LinearMath/btThreads.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "engine/physics/SoftRows.h"

namespace engine::detail {

namespace {

// Four floats, or four lane masks, in one vector register (SSE on a PC, NEON on a phone).
using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));

inline F4 Load(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline I4 Load(const int32_t* p) {
    I4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }
using D2 = double __attribute__((vector_size(16)));
inline D2 LoadD2(const double* p) {
    D2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// Lanes of `yes` where the mask is set, else of `no`.
inline F4 Select(I4 mask, F4 yes, F4 no) {
    I4 y, n;
    std::memcpy(&y, &yes, sizeof y);
    std::memcpy(&n, &no, sizeof n);
    const I4 r = (mask & y) | (~mask & n);
    F4 out;
    std::memcpy(&out, &r, sizeof out);
    return out;
}

// A body's velocity change, lane by lane, and the padding float of each body's vector, which is written back
// as it was.
struct Lanes3 {
    F4 x, y, z, pad;
};
#if defined(__SSE2__)
// Each body's vector loaded whole and turned on its side: loads of single floats into a register would stall
// on every one.
inline Lanes3 Gather(btSolverBody* const* body, btVector3 btSolverBody::*member) {
    __m128 r0 = _mm_loadu_ps(((*body[0]).*member).m_floats), r1 = _mm_loadu_ps(((*body[1]).*member).m_floats);
    __m128 r2 = _mm_loadu_ps(((*body[2]).*member).m_floats), r3 = _mm_loadu_ps(((*body[3]).*member).m_floats);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    return {r0, r1, r2, r3};
}
inline void Scatter(btSolverBody* const* body, btVector3 btSolverBody::*member, const Lanes3& v, const bool* write) {
    __m128 r0 = v.x, r1 = v.y, r2 = v.z, r3 = v.pad;
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    if (write[0]) _mm_storeu_ps(((*body[0]).*member).m_floats, r0);
    if (write[1]) _mm_storeu_ps(((*body[1]).*member).m_floats, r1);
    if (write[2]) _mm_storeu_ps(((*body[2]).*member).m_floats, r2);
    if (write[3]) _mm_storeu_ps(((*body[3]).*member).m_floats, r3);
}
#else
inline Lanes3 Gather(btSolverBody* const* body, btVector3 btSolverBody::*member) {
    Lanes3 v{};
    for (int l = 0; l < 4; ++l) {
        const btScalar* f = ((*body[l]).*member).m_floats;
        v.x[l] = f[0];
        v.y[l] = f[1];
        v.z[l] = f[2];
    }
    return v;
}
inline void Scatter(btSolverBody* const* body, btVector3 btSolverBody::*member, const Lanes3& v, const bool* write) {
    for (int l = 0; l < 4; ++l) {
        if (!write[l]) continue;
        btScalar* f = ((*body[l]).*member).m_floats;
        f[0] = v.x[l];
        f[1] = v.y[l];
        f[2] = v.z[l];
    }
}
#endif
inline F4 Dot(const float (*a)[4], const Lanes3& v) {
    return Load(a[0]) * v.x + Load(a[1]) * v.y + Load(a[2]) * v.z;  // (x + y) + z, as btVector3::dot
}
inline Lanes3 Add(const Lanes3& v, const float (*a)[4], F4 impulse) {
    return {v.x + Load(a[0]) * impulse, v.y + Load(a[1]) * impulse, v.z + Load(a[2]) * impulse, v.pad};
}

// Factors of one on every axis: Bullet's ((n * m) * impulse) * factor and angular * (impulse * factor) are then
// (n * m) * impulse and angular * impulse to the bit, which the lanes compute.
bool PlainBody(const btSolverBody& b) {
    return b.m_linearFactor == btVector3(1, 1, 1) && b.m_angularFactor == btVector3(1, 1, 1);
}

void Put(float (*to)[4], int lane, const btVector3& v) {
    for (int k = 0; k < 3; ++k) to[k][lane] = v.m_floats[k];
}

struct PackedJointLoop final : btIParallelSumBody {
    SoftRowSolverMt* solver;
    int iteration;
    btScalar sumLoop(int begin, int end) const override { return solver->SolvePacked(begin, end, iteration); }
};
struct PackedWriteBackLoop final : btIParallelForBody {
    SoftRowSolverMt* solver;
    btScalar timeStep;
    void forLoop(int begin, int end) const override { solver->WriteBackPacked(begin, end, timeStep); }
};

}  // namespace

btScalar SoftRowSolverMt::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                                       btPersistentManifold** manifolds, int numManifolds,
                                                       btTypedConstraint** constraints, int numConstraints,
                                                       const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
    const btScalar result = SoftRowSolverOf::solveGroupCacheFriendlySetup(
        bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    blocks_.resizeNoInitialize(0);
    // A shuffled order is Bullet's to keep, and so are bodies with locked axes (the game locks none).
    packed_ = packRows && !(info.m_solverMode & SOLVER_RANDMIZE_ORDER);
    for (int i = 0; packed_ && i < m_tmpSolverBodyPool.size(); ++i)
        packed_ = !m_tmpSolverBodyPool[i].m_originalBody || PlainBody(m_tmpSolverBodyPool[i]);
    if (packed_) Pack();
    return result;
}

// Within a group, Bullet's order makes one long chain: each row reads what the one before wrote into the same
// two bodies. Rows on different bodies commute, bit for bit, so the rows are put in waves: a row goes one wave
// after the last row before it on either of its moving bodies. The rows of a wave touch no moving body twice and
// are cut into blocks of four; each body still sees its rows in Bullet's order.
void SoftRowSolverMt::Pack() {
    const btBatchedConstraints& bc = m_batchedJointConstraints;
    groups_.resizeNoInitialize(0);
    phases_.resizeNoInitialize(0);
    bodyWave_.assign(m_tmpSolverBodyPool.size(), 0);
    waveBase_ = 0;
    std::memset(static_cast<void*>(&emptyLane_), 0, sizeof emptyLane_);
    // The batches of a phase share no moving body either, so each thread's share of a phase is packed as one
    // group: wider waves, and fuller blocks, than batch by batch.
    const int threads = std::max(1, btGetTaskScheduler() ? btGetTaskScheduler()->getNumThreads() : 1);
    for (int ip = 0; ip < bc.m_phases.size(); ++ip) {
        const btBatchedConstraints::Range& phase = bc.m_phases[bc.m_phaseOrder[ip]];
        const int count = phase.end - phase.begin, groups = std::min(threads, count);
        phases_.push_back({groups_.size(), groups_.size() + groups});
        for (int g = 0; g < groups; ++g) {
            // The rows of batches [begin, end) of the phase, in Bullet's order.
            const int begin = phase.begin + count * g / groups, end = phase.begin + count * (g + 1) / groups;
            groupRows_.resize(0);
            for (int ib = begin; ib < end; ++ib)
                for (int ii = bc.m_batches[ib].begin; ii < bc.m_batches[ib].end; ++ii)
                    groupRows_.push_back(bc.m_constraintIndices[ii]);
            const int n = static_cast<int>(groupRows_.size());
            auto row = [&](int i) -> const btSolverConstraint& {
                return m_tmpSolverNonContactConstraintPool[groupRows_[i]];
            };
            auto moves = [&](int body) { return m_tmpSolverBodyPool[body].m_originalBody != nullptr; };
            // Waves counted from this group's start: bodyWave_ holds base + the wave after a body's last row.
            const int base = waveBase_;
            int waves = 0;
            rowWave_.resize(n);
            rowAngular_.resize(n);
            for (int i = 0; i < n; ++i) {
                const btSolverConstraint& c = row(i);
                int wave = 0;
                for (int body : {c.m_solverBodyIdA, c.m_solverBodyIdB})
                    if (moves(body)) wave = std::max(wave, bodyWave_[body] - base);
                for (int body : {c.m_solverBodyIdA, c.m_solverBodyIdB})
                    if (moves(body)) bodyWave_[body] = base + wave + 1;
                rowWave_[i] = wave;
                rowAngular_[i] = c.m_contactNormal1.isZero() && c.m_contactNormal2.isZero();
                waves = std::max(waves, wave + 1);
            }
            waveBase_ += waves + 1;
            // The rows wave by wave, each wave in Bullet's order (a counting sort).
            waveStart_.assign(waves + 1, 0);
            for (int i = 0; i < n; ++i) ++waveStart_[rowWave_[i] + 1];
            for (int w = 0; w < waves; ++w) waveStart_[w + 1] += waveStart_[w];
            byWave_.resize(n);
            slot_.resize(n);
            for (int i = 0; i < n; ++i) byWave_[waveStart_[rowWave_[i]]++] = i;
            // Each row's block and lane, wave by wave, angular rows in blocks of their own (half a weld's rows); then
            // the rows copied in, in Bullet's order, which reads its pool front to back.
            const int first = blocks_.size();
            int open[2] = {-1, -1}, lanes[2] = {4, 4}, openWave = -1;
            for (int k = 0; k < n; ++k) {
                const int i = byWave_[k];
                const int kind = rowAngular_[i] ? 1 : 0;
                if (rowWave_[i] != openWave) {
                    lanes[0] = lanes[1] = 4;
                    openWave = rowWave_[i];
                }
                if (lanes[kind] == 4) {
                    // Made in place: a push_back of a temporary would clear one and copy it.
                    RowBlock& fresh = blocks_.expandNonInitializing();
                    std::memset(static_cast<void*>(&fresh), 0, sizeof fresh);
                    for (int l = 0; l < 4; ++l) fresh.bodyA[l] = fresh.bodyB[l] = -1;
                    fresh.angular = static_cast<uint8_t>(kind);
                    open[kind] = blocks_.size() - 1;
                    lanes[kind] = 0;
                }
                slot_[i] = open[kind] * 4 + lanes[kind]++;
            }
            laneJoint_.resize(blocks_.size() * 4);
            for (int i = 0; i < n; ++i) {
                const btSolverConstraint& c = row(i);
                const btSolverBody& A = m_tmpSolverBodyPool[c.m_solverBodyIdA];
                const btSolverBody& B = m_tmpSolverBodyPool[c.m_solverBodyIdB];
                RowBlock& b = blocks_[slot_[i] / 4];
                const int l = slot_[i] % 4;
                laneJoint_[slot_[i]] = static_cast<btTypedConstraint*>(c.m_originalContactPoint);
                b.iterations[l] = c.m_overrideNumSolverIterations;
                b.bodyA[l] = c.m_solverBodyIdA;
                b.bodyB[l] = c.m_solverBodyIdB;
                b.movesA[l] = A.m_originalBody != nullptr;
                b.movesB[l] = B.m_originalBody != nullptr;
                Put(b.normalA, l, c.m_contactNormal1);
                Put(b.armA, l, c.m_relpos1CrossNormal);
                Put(b.normalB, l, c.m_contactNormal2);
                Put(b.armB, l, c.m_relpos2CrossNormal);
                Put(b.linearA, l, c.m_contactNormal1 * A.m_invMass);
                Put(b.angularA, l, c.m_angularComponentA);
                Put(b.linearB, l, c.m_contactNormal2 * B.m_invMass);
                Put(b.angularB, l, c.m_angularComponentB);
                b.rhs[l] = c.m_rhs;
                b.cfm[l] = c.m_cfm;
                b.jacobianInverse[l] = c.m_jacDiagABInv;
                b.residualScale[l] = 1. / c.m_jacDiagABInv;
                b.lower[l] = c.m_lowerLimit;
                b.upper[l] = c.m_upperLimit;
                b.applied[l] = c.m_appliedImpulse;
            }
            groups_.push_back({first, blocks_.size()});
        }
    }
}

// A block of angular rows (no linear part: each lane's normals are zero) skips the linear velocities: a zero
// normal's products add only a zero to the speed, and a zero to a velocity, which never holds a negative zero.
btScalar SoftRowSolverMt::SolveBlock(RowBlock& b, int iteration) {
    return b.angular ? SolveBlockOf<true>(b, iteration) : SolveBlockOf<false>(b, iteration);
}

template <bool kAngular>
btScalar SoftRowSolverMt::SolveBlockOf(RowBlock& b, int iteration) {
    btSolverBody* A[4];
    btSolverBody* B[4];
    for (int l = 0; l < 4; ++l) {
        A[l] = b.bodyA[l] >= 0 ? &m_tmpSolverBodyPool[b.bodyA[l]] : &emptyLane_;
        B[l] = b.bodyB[l] >= 0 ? &m_tmpSolverBodyPool[b.bodyB[l]] : &emptyLane_;
    }
    const I4 active = I4{iteration, iteration, iteration, iteration} < Load(b.iterations);
    Lanes3 vA{}, vB{};
    if constexpr (!kAngular) {
        vA = Gather(A, &btSolverBody::m_deltaLinearVelocity);
        vB = Gather(B, &btSolverBody::m_deltaLinearVelocity);
    }
    const Lanes3 wA = Gather(A, &btSolverBody::m_deltaAngularVelocity);
    const Lanes3 wB = Gather(B, &btSolverBody::m_deltaAngularVelocity);
    const F4 applied = Load(b.applied), jacobianInverse = Load(b.jacobianInverse);
    const F4 lower = Load(b.lower), upper = Load(b.upper);
    F4 delta = Load(b.rhs) - applied * Load(b.cfm);
    F4 speedA = Dot(b.armA, wA), speedB = Dot(b.armB, wB);
    if constexpr (!kAngular) {
        speedA = Dot(b.normalA, vA) + speedA;
        speedB = Dot(b.normalB, vB) + speedB;
    }
    delta = delta - speedA * jacobianInverse;
    delta = delta - speedB * jacobianInverse;
    const F4 sum = applied + delta;
    const I4 below = sum < lower;
    const I4 above = ~below & (sum > upper);
    delta = Select(below, lower - applied, Select(above, upper - applied, delta));
    delta = Select(active, delta, F4{0, 0, 0, 0});
    Store(b.applied, Select(active, Select(below, lower, Select(above, upper, sum)), applied));
    bool writeA[4], writeB[4];
    for (int l = 0; l < 4; ++l) {
        writeA[l] = active[l] && b.movesA[l];
        writeB[l] = active[l] && b.movesB[l];
    }
    if constexpr (!kAngular) {
        Scatter(A, &btSolverBody::m_deltaLinearVelocity, Add(vA, b.linearA, delta), writeA);
        Scatter(B, &btSolverBody::m_deltaLinearVelocity, Add(vB, b.linearB, delta), writeB);
    }
    Scatter(A, &btSolverBody::m_deltaAngularVelocity, Add(wA, b.angularA, delta), writeA);
    Scatter(B, &btSolverBody::m_deltaAngularVelocity, Add(wB, b.angularB, delta), writeB);
    // Bullet's residual, delta * (1. / jacobianInverse) in double, rounded to float; the reciprocal is the pack's.
    const D2 low = D2{delta[0], delta[1]} * LoadD2(b.residualScale);
    const D2 high = D2{delta[2], delta[3]} * LoadD2(b.residualScale + 2);
    const F4 residual = {static_cast<float>(low[0]), static_cast<float>(low[1]), static_cast<float>(high[0]),
                         static_cast<float>(high[1])};
    const F4 square = Select(active, residual * residual, F4{0, 0, 0, 0});
    return ((square[0] + square[1]) + square[2]) + square[3];
}

btScalar SoftRowSolverMt::SolvePacked(int groupBegin, int groupEnd, int iteration) {
    btScalar squares = 0;
    for (int ib = groupBegin; ib < groupEnd; ++ib) {
        btScalar groupSquares = 0;
        for (int i = groups_[ib].begin; i < groups_[ib].end; ++i) groupSquares += SolveBlock(blocks_[i], iteration);
        squares += groupSquares;
    }
    return squares;
}

btScalar SoftRowSolverMt::resolveAllJointConstraints(int iteration) {
    if (!packed_) return SoftRowSolverOf::resolveAllJointConstraints(iteration);
    PackedJointLoop loop;
    loop.solver = this;
    loop.iteration = iteration;
    btScalar squares = 0;
    for (int ip = 0; ip < phases_.size(); ++ip) squares += btParallelSum(phases_[ip].begin, phases_[ip].end, 1, loop);
    return squares;
}

void SoftRowSolverMt::WriteBackPacked(int groupBegin, int groupEnd, btScalar timeStep) {
    auto vec = [](const float (*v)[4], int l) { return btVector3(v[0][l], v[1][l], v[2][l]); };
    for (int ig = groupBegin; ig < groupEnd; ++ig)
        for (int i = groups_[ig].begin; i < groups_[ig].end; ++i) {
            const RowBlock& b = blocks_[i];
            for (int l = 0; l < 4 && b.bodyA[l] >= 0; ++l) {
                btTypedConstraint* joint = laneJoint_[i * 4 + l];
                const btScalar applied = b.applied[l];
                // Bullet's expressions, term for term.
                if (btJointFeedback* fb = joint->getJointFeedback()) {
                    const btRigidBody& a = joint->getRigidBodyA();
                    const btRigidBody& c = joint->getRigidBodyB();
                    fb->m_appliedForceBodyA += vec(b.normalA, l) * applied * a.getLinearFactor() / timeStep;
                    fb->m_appliedForceBodyB += vec(b.normalB, l) * applied * c.getLinearFactor() / timeStep;
                    fb->m_appliedTorqueBodyA += vec(b.armA, l) * a.getAngularFactor() * applied / timeStep;
                    fb->m_appliedTorqueBodyB += vec(b.armB, l) * c.getAngularFactor() * applied / timeStep;
                }
                joint->internalSetAppliedImpulse(applied);
                if (btFabs(applied) >= joint->getBreakingImpulseThreshold()) joint->setEnabled(false);
            }
        }
}

// The joints are written back from the blocks, which the passes just read, rather than from Bullet's pool of rows,
// twice their size and cold by now; Bullet's own write-back then finds no joint rows and does the rest.
btScalar SoftRowSolverMt::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                        const btContactSolverInfo& info) {
    if (packed_) {
        PackedWriteBackLoop loop;
        loop.solver = this;
        loop.timeStep = info.m_timeStep;
        btParallelFor(0, groups_.size(), 1, loop);
        m_tmpSolverNonContactConstraintPool.resizeNoInitialize(0);
    }
    return SoftRowSolverOf::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
}

}  // namespace engine::detail
