// The threaded step: a machine of a few hundred joints is one island, and the batching solver spreads its rows
// over the threads. It must hold the joints and the springs as the sequential solver does, and reach the same
// poses, to the bit, on one thread and on several.
#include <cmath>
#include <iostream>
#include <vector>

#include "tests/engine/physics/PhysicsFixture.h"

namespace physics_test {
namespace {

struct PhysicsThreads : PhysicsFixture {
    void SetUp() override {
        PhysicsFixture::SetUp();
        world->solverIterations = 50;  // as the game runs it
    }
    void TearDown() override {
        Physics::SetThreadCount(1);
        PhysicsFixture::TearDown();
    }

    // A 10 x 3 x 6 slab of 1 kg unit blocks on the floor, each fixed to the blocks behind, below and beside it
    // (432 joints). On its front a 0.5 kg arm turns on a stiff hinge spring, and a 3 kg load is fixed one metre
    // out on the arm: a push on the load reaches the spring only through that joint. 182 bodies, one island.
    struct Machine {
        std::vector<Rigidbody*> blocks;
        Rigidbody* arm = nullptr;
        Rigidbody* load = nullptr;
        HingeJoint* hinge = nullptr;
    };
    static constexpr int kX = 10, kY = 3, kZ = 6;
    static constexpr float kSpring = 5000;

    static Machine Build() {
        CreateFloor();
        Machine m;
        auto at = [&](int x, int y, int z) { return m.blocks[(y * kZ + z) * kX + x]; };
        for (int y = 0; y < kY; ++y)
            for (int z = 0; z < kZ; ++z)
                for (int x = 0; x < kX; ++x) {
                    Rigidbody* b = CreateBox({float(x), 0.5f + float(y), -float(z)});
                    b->sleepThreshold = 0;
                    m.blocks.push_back(b);
                    auto fix = [&](Rigidbody* other) {
                        b->gameObject()->AddComponent<FixedJoint>()->connectedBody = other;
                    };
                    if (x > 0) fix(at(x - 1, y, z));
                    if (y > 0) fix(at(x, y - 1, z));
                    if (z > 0) fix(at(x, y, z - 1));
                }
        // The arm stands off the middle of the front face, the load one metre further out.
        m.arm = CreateFreeBox({4.5f, 1.5f, 1.0f}, 0.5f);
        m.hinge = m.arm->gameObject()->AddComponent<HingeJoint>();
        m.hinge->axis = {0, 0, 1};
        m.hinge->anchor = {0, 0, -0.5f};
        m.hinge->connectedBody = at(4, 1, 0);
        m.hinge->useSpring = true;
        m.hinge->spring = {kSpring, 0, 0};
        m.load = CreateFreeBox({4.5f, 1.5f, 2.0f}, 3);
        m.load->gameObject()->AddComponent<FixedJoint>()->connectedBody = m.arm;
        return m;
    }

    // Where every block lies from the first one: what a joint that gave would change.
    static std::vector<Vec3> Shape(const Machine& m) {
        std::vector<Vec3> out;
        const Transform* first = m.blocks[0]->transform();
        for (Rigidbody* b : m.blocks) out.push_back(first->InverseTransformPoint(b->transform()->position()));
        return out;
    }

    struct Run {
        std::vector<Vec3> shape, rest;  // the shape and the world poses of the blocks after the run
        float deflection = 0;           // mean spring angle over the last second, deg
        int batched = 0;                // steps in which the batching solver took the machine
    };
    // Two seconds of a steady twist of the load about the hinge axis, then one more read.
    Run Twist(float torque) {
        Machine m = Build();
        Run r;
        for (int i = 0; i < 150; ++i) {
            m.load->AddTorque({0, 0, torque});
            Step();
            r.batched += world->batchedIslandCount();
            if (i >= 100) r.deflection += m.hinge->angle() / 50;
        }
        r.shape = Shape(m);
        for (Rigidbody* b : m.blocks) r.rest.push_back(b->transform()->position());
        return r;
    }
    // The machine, and loose boxes dropped beside it (small islands, solved side by side on the threads): the
    // poses of all, and the forces of their joints, after sixty steps of a twist and a push.
    std::vector<float> Poses(int threads) {
        Physics::SetThreadCount(threads);
        EXPECT_EQ(Physics::threadCount(), threads);
        Machine m = Build();
        std::vector<Rigidbody*> all = m.blocks;
        all.push_back(m.arm);
        all.push_back(m.load);
        for (int i = 0; i < 12; ++i)
            all.push_back(CreateBox({-3.0f - 1.5f * float(i % 4), 1.0f + float(i), 0.1f * float(i)}));
        int batched = 0;
        for (int i = 0; i < 60; ++i) {
            m.load->AddTorque({0, 0, 40.0f});
            m.blocks.back()->AddForce({0, 0, i < 30 ? 300.0f : -300.0f});
            Step();
            batched += world->batchedIslandCount();
        }
        EXPECT_EQ(batched, 60);
        std::vector<float> poses;
        for (Rigidbody* b : all) {
            const Vec3 p = b->transform()->position();
            const Quat q = b->transform()->rotation();
            poses.insert(poses.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
            // And what its joints applied, which decides whether they break.
            for (Joint* j : b->gameObject()->GetComponents<Joint>()) {
                const Vec3 f = j->currentForce(), t = j->currentTorque();
                poses.insert(poses.end(), {f.x, f.y, f.z, t.x, t.y, t.z});
            }
        }
        return poses;
    }
    static size_t Differing(const std::vector<float>& a, const std::vector<float>& b) {
        EXPECT_EQ(a.size(), b.size());
        size_t differ = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) differ += a[i] != b[i] ? 1 : 0;
        return differ;
    }
    void Reset() {
        TearDown();
        SetUp();
    }
};

TEST_F(PhysicsThreads, TheBatchingSolverHoldsTheMachineAndItsSpringAsTheSequentialOneDoes) {
    for (float torque : {20.0f, -50.0f}) {
        SCOPED_TRACE(torque);
        world->batchLargeIslands = false;
        const Run sequential = Twist(torque);
        EXPECT_EQ(sequential.batched, 0);
        Reset();
        const Run batched = Twist(torque);
        EXPECT_EQ(batched.batched, 150) << "the machine is one island, big enough for the batching solver";

        const float law = torque / kSpring * Mathf::Rad2Deg;
        std::cout << "[ threads ] spring " << kSpring << ", " << torque << " N*m: batched " << batched.deflection
                  << " deg, sequential " << sequential.deflection << " deg (law " << law << ")" << std::endl;
        EXPECT_GT(batched.deflection / law, 0.8f);
        EXPECT_LT(batched.deflection / law, 1.25f);
        // Fifty passes in another order of rows settle a few percent apart; a spring the batching solver missed
        // would barely bend (a tenth of its law).
        EXPECT_NEAR(batched.deflection, sequential.deflection, 0.05f * std::fabs(law));
        float shape = 0, rest = 0;
        for (size_t i = 0; i < batched.shape.size(); ++i) {
            shape = std::max(shape, Distance(batched.shape[i], sequential.shape[i]));
            rest = std::max(rest, Distance(batched.rest[i], sequential.rest[i]));
        }
        std::cout << "[ threads ] batched against sequential: shape " << shape * 1000 << " mm, rest pose "
                  << rest * 1000 << " mm" << std::endl;
        EXPECT_LT(shape, 1e-3f) << "every joint held";
        EXPECT_LT(rest, 1e-3f);
        Reset();
    }
}

TEST_F(PhysicsThreads, OneThreadAndSeveralStepToTheSamePoses) {
    if (Physics::maxThreadCount() < 2) GTEST_SKIP() << Physics::bulletBuild() << " steps on one thread only";
    const std::vector<float> one = Poses(1);
    Reset();
    const std::vector<float> four = Poses(4);
    EXPECT_EQ(Differing(one, four), 0u) << "of " << one.size() << " pose numbers";
}

// The packed rows in waves are Bullet's passes in another order of rows that share no body: the same bits.
TEST_F(PhysicsThreads, PackedJointRowsStepToBulletsOwnPoses) {
    world->packJointRows = false;
    const std::vector<float> own = Poses(1);
    Reset();
    const std::vector<float> packed = Poses(1);
    EXPECT_EQ(Differing(own, packed), 0u) << "of " << own.size() << " pose numbers";
    if (Physics::maxThreadCount() < 2) return;
    Reset();
    EXPECT_EQ(Differing(own, Poses(3)), 0u) << "on three threads";
}

}  // namespace
}  // namespace physics_test
