#pragma once
// Springs, drives and round limits as rows of Bullet's own solver; internal to the physics layer. A spring
// turned into a force before the step sees only the two bodies it joins, so a load arriving through another
// joint bends it far past its law. As a row it is solved together with every joint and contact of the island.
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolverMt.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace engine::detail {

// One row: the Jacobian (what the row measures: the own body's motion relative to the other's along it) and
// the law it holds.
struct SoftRow {
    btVector3 linearA{0, 0, 0}, angularA{0, 0, 0}, linearB{0, 0, 0}, angularB{0, 0, 0};
    // A spring-damper, F = stiffness * error + damping * (targetSpeed - speed), within +-maxForce; solved
    // implicitly (soft constraint form), so any stiffness is stable.
    float stiffness = 0, damping = 0, error = 0, targetSpeed = 0, maxForce = SIMD_INFINITY;
    // A hard row instead: speed held at targetSpeed by a force within [lowerForce, upperForce].
    bool hard = false;
    float lowerForce = -SIMD_INFINITY, upperForce = SIMD_INFINITY;

    static SoftRow Angular(const btVector3& axis);
    // Along n between a point of A and a point of B (both relative to their centres of mass).
    static SoftRow Linear(const btVector3& n, const btVector3& armA, const btVector3& armB);
};

// The rows a constraint adds after its own, set before each step; the solver finds them through the
// constraint's user pointer.
struct SoftRows {
    static constexpr int kUserType = 0x736f6674;
    static constexpr int kMax = 4;
    SoftRow rows[kMax];
    float softness[kMax] = {};  // the mixing term of each row this step, 0 for hard rows
    int count = 0;
    int first = 0;  // the constraint's own rows come first

    void Clear() { count = 0; }
    void Add(const SoftRow& r) {
        if (count < kMax) rows[count++] = r;
    }
    void Write(btTypedConstraint::btConstraintInfo2* info);
};

// A Bullet constraint with our rows after its own.
template <class Base>
class WithSoftRows final : public Base {
public:
    template <class... A>
    explicit WithSoftRows(A&&... args) : Base(std::forward<A>(args)...) {
        this->setUserConstraintType(SoftRows::kUserType);
        this->setUserConstraintPtr(&soft);
    }
    SoftRows soft;

    void getInfo1(btTypedConstraint::btConstraintInfo1* info) override {
        Base::getInfo1(info);
        soft.first = info->m_numConstraintRows;
        info->m_numConstraintRows += soft.count;
    }
    void getInfo2(btTypedConstraint::btConstraintInfo2* info) override {
        Base::getInfo2(info);
        soft.Write(info);
    }
};

// Bullet divides a joint row by its effective mass alone and leaves the mixing term out of that divisor, so a
// row softer than its bodies are light diverges; after the set-up each of our solvers puts the rows of SoftRows
// into the exact soft form. `sizes` and `rows` are the solver's pools, constraint by constraint in the given order.
void SoftenRows(btTypedConstraint** constraints, int numConstraints,
                const btAlignedObjectArray<btTypedConstraint::btConstraintInfo1>& sizes, btConstraintArray& rows);

// A Bullet solver with that set-up: the sequential one for small islands, the batching one (its rows solved in
// batches of disjoint bodies, spread over the threads) for a machine's large island.
template <class Base>
class SoftRowSolverOf : public Base {
public:
    int groupsSolved = 0;  // counted for the world's statistics

protected:
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                          int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                          const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override {
        const btScalar result = Base::solveGroupCacheFriendlySetup(bodies, numBodies, manifolds, numManifolds,
                                                                   constraints, numConstraints, info, debugDrawer);
        SoftenRows(constraints, numConstraints, this->m_tmpConstraintSizesPool,
                   this->m_tmpSolverNonContactConstraintPool);
        ++groupsSolved;
        return result;
    }
};
using SoftRowSolver = SoftRowSolverOf<btSequentialImpulseConstraintSolver>;
class SoftRowSolverMt final : public SoftRowSolverOf<btSequentialImpulseConstraintSolverMt> {
protected:
    // The contacts of a machine with the ground are few beside its joints: split into batches they would cost
    // the threads a meeting per batch phase and iteration for little work. One batch, solved by the calling
    // thread, in their own order.
    void setupBatchedContactConstraints() override;

    // The joint rows, fifty passes a step over some seven thousand of them in a large machine, are what the step
    // costs, and Bullet solves them one after another, each waiting on the one before. After the set-up they are
    // copied into blocks of four independent rows (PackedRows.cpp); the passes run over those, and the impulses
    // go back before the finish.
    btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                          int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                          const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;
    btScalar resolveAllJointConstraints(int iteration) override;
    btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                           const btContactSolverInfo& info) override;

public:
    bool packRows = true;  // off: Bullet's own passes over its rows

    // Four joint rows side by side, one in each lane of the processor's vector registers: the Jacobian, the
    // velocity change a unit impulse makes in each body, the law and the impulse so far. The four touch no
    // moving body twice, so they are solved at once, each lane by the same arithmetic as Bullet's scalar row.
    struct alignas(16) RowBlock {
        float normalA[3][4], armA[3][4], normalB[3][4], armB[3][4];
        float linearA[3][4], angularA[3][4], linearB[3][4], angularB[3][4];
        float rhs[4], cfm[4], jacobianInverse[4], lower[4], upper[4], applied[4];
        double residualScale[4];       // 1 / jacobianInverse, by which Bullet turns an impulse into a residual
        int32_t iterations[4];         // the passes each row takes part in (0 in a lane left empty)
        int32_t bodyA[4], bodyB[4];    // solver bodies; -1 in a lane left empty
        uint8_t movesA[4], movesB[4];  // the body takes impulses (not the world's fixed body)
        uint8_t angular;               // every lane's normals are zero: the linear velocities are left alone
    };
    struct Span {
        int begin, end;
    };
    // One pass over the blocks of groups [begin, end); the sum of the squared residuals.
    btScalar SolvePacked(int groupBegin, int groupEnd, int iteration);
    // What Bullet's write-back of joints does, from the blocks of groups [begin, end): each joint's last impulse,
    // its feedback and its breaking. A joint's rows are in one group, in Bullet's order.
    void WriteBackPacked(int groupBegin, int groupEnd, btScalar timeStep);

private:
    void Pack();
    btScalar SolveBlock(RowBlock& b, int iteration);
    template <bool kAngular>
    btScalar SolveBlockOf(RowBlock& b, int iteration);
    bool packed_ = false;  // the island being solved has its joint rows in blocks_
    btAlignedObjectArray<RowBlock> blocks_;
    // Each lane's joint, by block and lane: read once a step, at the write-back, so kept out of the blocks.
    std::vector<btTypedConstraint*> laneJoint_;
    btAlignedObjectArray<Span> groups_;  // blocks, group by group (a thread's share of a phase's batches)
    btAlignedObjectArray<Span> phases_;  // groups, phase by phase
    // Pack's scratch: a group's rows, the wave after each body's last row (offset by waveBase_, which grows group
    // by group so the array is cleared once a step, not once a group), each row's wave, the rows by wave, and each
    // row's block and lane.
    std::vector<int> groupRows_, bodyWave_, rowWave_, waveStart_, byWave_, slot_;
    std::vector<uint8_t> rowAngular_;  // each row of the group has no linear part
    int waveBase_ = 0;
    btSolverBody emptyLane_;  // what a lane left empty reads
};

}  // namespace engine::detail
