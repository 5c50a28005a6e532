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
#include "bench/common/PlainSlab.h"

namespace {

using namespace bench;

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
