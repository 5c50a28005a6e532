// The weld is Bullet's fixed constraint worked out directly: two plain Bullet worlds, one joined by each, must
// step to the same bits, joints to a static body and bent joints included.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/physics/Weld.h"

namespace {

using engine::detail::Weld;

struct World {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    std::vector<btJointFeedback> feedback;

    // A 4 x 3 x 2 block of unit boxes in the air, each joined to the boxes beside, behind and below it, the ones
    // of the bottom corner also to the world; every box starts a little turned and moving, so the joints start
    // bent (some by more than the six-axis joint's threshold for arms at full length).
    explicit World(bool weld) {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 20;
        constexpr int nx = 4, ny = 3, nz = 2;
        feedback.resize(nx * ny * nz * 4);
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z)
                for (int x = 0; x < nx; ++x) {
                    const int n = static_cast<int>(bodies.size());
                    btVector3 inertia;
                    box.calculateLocalInertia(1.0f + 0.25f * float(n % 3), inertia);
                    btRigidBody::btRigidBodyConstructionInfo info(1.0f + 0.25f * float(n % 3), nullptr, &box, inertia);
                    info.m_startWorldTransform.setOrigin(btVector3(float(x), 3.0f + float(y), float(z)));
                    info.m_startWorldTransform.setRotation(
                        btQuaternion(btVector3(float(n % 2), 1.0f, float(n % 3)).normalized(), 0.002f * float(n % 5)));
                    bodies.push_back(std::make_unique<btRigidBody>(info));
                    bodies.back()->setLinearVelocity(btVector3(0.1f * float(n % 4), 0, -0.05f * float(n % 3)));
                    bodies.back()->setAngularVelocity(btVector3(0, 0.3f * float(n % 2), 0.2f));
                    bodies.back()->setActivationState(DISABLE_DEACTIVATION);
                    world.addRigidBody(bodies.back().get());
                }
        auto at = [&](int x, int y, int z) -> btRigidBody& { return *bodies[(y * nz + z) * nx + x]; };
        auto join = [&](btRigidBody& a, btRigidBody& b, const btVector3& midpointInA) {
            btTransform fa(btQuaternion(btVector3(0, 1, 0), 0.3f), midpointInA);
            // B's frame where A's lies now, bent a little further.
            btTransform fb = b.getWorldTransform().inverse() * a.getWorldTransform() * fa;
            fb.setOrigin(fb.getOrigin() + btVector3(0.004f, -0.003f, 0.002f));
            joints.push_back(weld ? std::unique_ptr<btTypedConstraint>(std::make_unique<Weld>(a, b, fa, fb))
                                  : std::make_unique<btFixedConstraint>(a, b, fa, fb));
            joints.back()->setJointFeedback(&feedback[joints.size() - 1]);
            world.addConstraint(joints.back().get(), true);
        };
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z)
                for (int x = 0; x < nx; ++x) {
                    if (x > 0) join(at(x, y, z), at(x - 1, y, z), btVector3(-0.5f, 0, 0));
                    if (z > 0) join(at(x, y, z), at(x, y, z - 1), btVector3(0, 0, -0.5f));
                    if (y > 0) join(at(x, y, z), at(x, y - 1, z), btVector3(0, -0.5f, 0));
                }
        join(at(0, 0, 0), btTypedConstraint::getFixedBody(), btVector3(0, -0.5f, 0));
        join(btTypedConstraint::getFixedBody(), at(nx - 1, 0, nz - 1), btVector3(float(nx - 1), 2.5f, float(nz - 1)));
    }
    ~World() {
        for (auto& c : joints) world.removeConstraint(c.get());
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }

    // Poses, velocities and what each joint applied, after a second with a push on one corner.
    std::vector<float> Run() {
        for (int i = 0; i < 60; ++i) {
            bodies.back()->applyCentralForce(btVector3(30, 0, i < 30 ? 20.0f : -20.0f));
            world.stepSimulation(1.0f / 60, 0, 1.0f / 60);
        }
        std::vector<float> out;
        auto put = [&](const btVector3& v) { out.insert(out.end(), {v.x(), v.y(), v.z()}); };
        for (auto& b : bodies) {
            put(b->getWorldTransform().getOrigin());
            const btQuaternion q = b->getWorldTransform().getRotation();
            out.insert(out.end(), {q.x(), q.y(), q.z(), q.w()});
            put(b->getLinearVelocity());
            put(b->getAngularVelocity());
        }
        for (size_t i = 0; i < joints.size(); ++i) {
            out.push_back(joints[i]->getAppliedImpulse());
            put(feedback[i].m_appliedForceBodyA);
            put(feedback[i].m_appliedTorqueBodyB);
        }
        return out;
    }
};

TEST(Weld, StepsToTheBitsOfBulletsFixedConstraint) {
    World fixed(false), weld(true);
    const std::vector<float> a = fixed.Run(), b = weld.Run();
    ASSERT_EQ(a.size(), b.size());
    size_t differ = 0;
    for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i] ? 1 : 0;
    EXPECT_EQ(differ, 0u) << "of " << a.size() << " numbers";
    // The run moved: the block sagged and swung on its joints to the world, and they pulled.
    EXPECT_GT(weld.bodies[5]->getWorldTransform().getOrigin().distance(btVector3(1, 3, 1)), 1e-3f);
    EXPECT_GT(weld.feedback[0].m_appliedForceBodyA.length(), 1.0f);
}

}  // namespace
