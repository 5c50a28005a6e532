/*
 * Builds a fixed grid of jointed blocks in the constructor and advances it one fixed step per
 * Step() call. The grid helpers share one numbering: bodies are created in index order, so the
 * pairs from the neighbour walk index straight into the block list. The world holds raw pointers
 * to bodies and joints that the struct owns, which the destructor detaches first.
 */
#pragma once
// A 300-block slab (10 x 10 x 3 unit blocks) joined by 740 fixed joints, resting on a floor, 50 solver iterations,
// 0.02 s steps, written against Bullet directly: what the physics benchmark races our layer against, and the
// yardstick the frame benchmark compares machines by.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace bench {

inline constexpr int kX = 10, kY = 3, kZ = 10;
inline constexpr float kDt = 0.02f;
inline constexpr int kIterations = 50;
inline constexpr float kBreakForce = 1500;

// x runs fastest, then z, then y: (1, 2, 3) gives (2 * 10 + 3) * 10 + 1 = 231.
inline int Index(int x, int y, int z) { return (y * kZ + z) * kX + x; }

// Looks only in the positive directions, so each pair comes once: 270 along x, 270 along z and 200
// along y.
template <class F>
void ForEachNeighbourPair(F&& f) {
    for (int y = 0; y < kY; ++y)
        for (int z = 0; z < kZ; ++z)
            for (int x = 0; x < kX; ++x) {
                if (x + 1 < kX) f(Index(x, y, z), Index(x + 1, y, z));
                if (z + 1 < kZ) f(Index(x, y, z), Index(x, y, z + 1));
                if (y + 1 < kY) f(Index(x, y, z), Index(x, y + 1, z));
            }
}

// Inverse of Index: 231 gives x 1, z 3, y 2, hence the centre (-4, 2.5, -2).
inline btVector3 BlockPosition(int i) {
    const int x = i % kX, z = (i / kX) % kZ, y = i / (kX * kZ);
    return btVector3(x - kX / 2.0f, 0.5f + y, z - kZ / 2.0f);
}

// The slab in a default Bullet world.
struct PlainSlab {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Declared after the parts it points to, so it is built after them and destroyed before them.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape floorShape{btVector3(50, 0.5f, 50)};
    btBoxShape blockShape{btVector3(0.5f, 0.5f, 0.5f)};
    std::unique_ptr<btRigidBody> floor;
    std::vector<std::unique_ptr<btRigidBody>> blocks;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    PlainSlab() {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = kIterations;
        floor = std::make_unique<btRigidBody>(0.0f, nullptr, &floorShape);
        floor->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        floor->setFriction(0.6f);
        world.addRigidBody(floor.get());
        btVector3 inertia;
        blockShape.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kX * kY * kZ; ++i) {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &blockShape, inertia);
            info.m_friction = 0.6f;
            info.m_angularDamping = 0.05f;
            auto body = std::make_unique<btRigidBody>(info);
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), BlockPosition(i)));
            // Zero thresholds keep resting blocks from falling asleep, so every step carries the
            // full load.
            body->setSleepingThresholds(0, 0);
            world.addRigidBody(body.get());
            blocks.push_back(std::move(body));
        }
        ForEachNeighbourPair([&](int a, int b) {
            btRigidBody& rb = *blocks[static_cast<size_t>(b)];
            btRigidBody& ra = *blocks[static_cast<size_t>(a)];
            const btTransform frameB = btTransform::getIdentity();
            // b's pose seen from a, so both joint frames coincide at b's centre and the joint
            // starts without error.
            const btTransform frameA = ra.getWorldTransform().inverse() * rb.getWorldTransform();
            auto c = std::make_unique<btFixedConstraint>(rb, ra, frameB, frameA);
            // Bullet compares impulses, not forces: 1500 * 0.02 = 30 per step.
            c->setBreakingImpulseThreshold(kBreakForce * kDt);
            world.addConstraint(c.get(), true);
            joints.push_back(std::move(c));
        });
        world.stepSimulation(kDt, 0, kDt);
    }
    ~PlainSlab() {
        // Joints go before the bodies they refer to.
        for (auto& c : joints) world.removeConstraint(c.get());
        for (auto& b : blocks) world.removeRigidBody(b.get());
        world.removeRigidBody(floor.get());
    }
    // Zero substeps makes Bullet take one step of exactly kDt, without interpolation.
    void Step() { world.stepSimulation(kDt, 0, kDt); }
};

}  // namespace bench
