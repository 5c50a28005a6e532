// A 300-block slab (10 x 10 x 3 unit blocks) joined by 740 fixed joints, resting on a floor, 50 solver
// iterations, 0.02 s steps: our physics layer against a plain Bullet program with the same bodies and joints,
// stepped alternately in one run. Prints the ratio of step times and the steps per second of both.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {

constexpr int kX = 10, kY = 3, kZ = 10;
constexpr float kDt = 0.02f;
constexpr int kIterations = 50;
constexpr float kBreakForce = 1500;

int Index(int x, int y, int z) { return (y * kZ + z) * kX + x; }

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

btVector3 BlockPosition(int i) {
    const int x = i % kX, z = (i / kX) % kZ, y = i / (kX * kZ);
    return btVector3(x - kX / 2.0f, 0.5f + y, z - kZ / 2.0f);
}

// The slab through our layer: components on game objects, the world stepped as the runtime steps it.
struct OurSlab {
    std::unique_ptr<engine::PhysicsWorld> world;
    int joints = 0;
    OurSlab() {
        using namespace engine;
        Runtime::Get().Shutdown();
        world = std::make_unique<PhysicsWorld>();
        world->solverIterations = kIterations;
        GameObject* floor = GameObject::Create("Floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = Vec3(100, 1, 100);
        std::vector<Rigidbody*> blocks;
        for (int i = 0; i < kX * kY * kZ; ++i) {
            GameObject* go = GameObject::Create("Block");
            const btVector3 p = BlockPosition(i);
            go->transform()->SetPosition({p.x(), p.y(), p.z()});
            go->AddComponent<BoxCollider>();
            auto* rb = go->AddComponent<Rigidbody>();
            rb->sleepThreshold = 0;  // the slab stays awake, as a machine in play does
            blocks.push_back(rb);
        }
        ForEachNeighbourPair([&](int a, int b) {
            auto* j = blocks[static_cast<size_t>(b)]->gameObject()->AddComponent<FixedJoint>();
            j->connectedBody = blocks[static_cast<size_t>(a)];
            j->breakForce = kBreakForce;
            ++joints;
        });
        world->Step(kDt);  // builds the joints
    }
    void Step() { world->Step(kDt); }
};

// The same slab written against Bullet directly.
struct PlainSlab {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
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
            body->setSleepingThresholds(0, 0);
            world.addRigidBody(body.get());
            blocks.push_back(std::move(body));
        }
        ForEachNeighbourPair([&](int a, int b) {
            btRigidBody& rb = *blocks[static_cast<size_t>(b)];
            btRigidBody& ra = *blocks[static_cast<size_t>(a)];
            const btTransform frameB = btTransform::getIdentity();
            const btTransform frameA = ra.getWorldTransform().inverse() * rb.getWorldTransform();
            auto c = std::make_unique<btFixedConstraint>(rb, ra, frameB, frameA);
            c->setBreakingImpulseThreshold(kBreakForce * kDt);
            world.addConstraint(c.get(), true);
            joints.push_back(std::move(c));
        });
        world.stepSimulation(kDt, 0, kDt);
    }
    ~PlainSlab() {
        for (auto& c : joints) world.removeConstraint(c.get());
        for (auto& b : blocks) world.removeRigidBody(b.get());
        world.removeRigidBody(floor.get());
    }
    void Step() { world.stepSimulation(kDt, 0, kDt); }
};

using Clock = std::chrono::steady_clock;

void BM_SlabOursVsPlain(benchmark::State& state) {
    OurSlab ours;
    PlainSlab plain;
    double oursSeconds = 0, plainSeconds = 0;
    long steps = 0;
    for (auto _ : state) {
        // One step each, in turn, the order swapped every round: both see the same machine load.
        for (int side = 0; side < 2; ++side) {
            const bool oursNow = (side == 0) == (steps % 2 == 0);
            const auto t0 = Clock::now();
            if (oursNow) ours.Step();
            else plain.Step();
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            (oursNow ? oursSeconds : plainSeconds) += s;
        }
        ++steps;
    }
    const double oursRate = steps / oursSeconds;
    const double plainRate = steps / plainSeconds;
    state.counters["ours_steps_per_s"] = oursRate;
    state.counters["plain_steps_per_s"] = plainRate;
    state.counters["ratio_ours_over_plain"] = oursSeconds / plainSeconds;
    state.counters["joints"] = ours.joints;
    std::printf("slab: %d blocks, %d fixed joints, %d iterations: ours %.1f steps/s, plain Bullet %.1f steps/s, "
                "step time ratio ours/plain = %.3f (over %ld steps each)\n",
                kX * kY * kZ, ours.joints, kIterations, oursRate, plainRate, oursSeconds / plainSeconds, steps);
    auto contacts = [](btDynamicsWorld* w, int& manifolds) {
        int points = 0;
        manifolds = w->getDispatcher()->getNumManifolds();
        for (int i = 0; i < manifolds; ++i) points += w->getDispatcher()->getManifoldByIndexInternal(i)->getNumContacts();
        return points;
    };
    int enabled = 0;
    for (auto& c : plain.joints) enabled += c->isEnabled() ? 1 : 0;
    int om = 0, pm = 0;
    const int op = contacts(ours.world->bulletWorld(), om), pp = contacts(&plain.world, pm);
    std::printf("  ours: %d joints held, %d manifolds, %d points; plain: %d joints held, %d manifolds, %d points\n",
                ours.world->bulletConstraintCount(), om, op, enabled, pm, pp);
}
BENCHMARK(BM_SlabOursVsPlain)->Unit(benchmark::kMillisecond)->MinTime(10.0);

}  // namespace

BENCHMARK_MAIN();
