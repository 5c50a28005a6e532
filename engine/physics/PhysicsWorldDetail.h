#pragma once
// What the parts of PhysicsWorld share: the Bullet plumbing, the pools that own every Bullet object, the contact
// bookkeeping and small helpers. Internal to the physics layer.
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorldMt.h>
#include <BulletDynamics/Dynamics/btSimulationIslandManagerMt.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SoftRows.h"

namespace engine::detail {

// What a Bullet collision object stands for, in its user index.
enum ObjectKind { kQueryObject = 0, kBodyObject = 1, kColliderObject = 2 };

constexpr float kFriction = 0.6f;
constexpr float kTouchDistance = 1e-3f;  // overlap queries count shapes this close as touching

inline uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

// Changes whenever any transform from `t` to the root changes its local pose, or the chain itself changes.
inline uint64_t PoseStamp(const Transform* t) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (; t; t = t->parent()) {
        h = Mix(h, reinterpret_cast<uintptr_t>(t));
        h = Mix(h, t->changeCount());
    }
    return h;
}

// A full handle as one number: the pools' key, and the contact pairs' order.
inline uint64_t Key(ObjectId id) { return (uint64_t(id.index) << 32) | id.generation; }

inline Vec3 Abs(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// A collider pair by both full ids: a collider made in a freed slot differs from the old one by its generation.
struct PairKey {
    uint64_t a = 0, b = 0;
    bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
    bool operator<(const PairKey& o) const { return a < o.a || (a == o.a && b < o.b); }
};

// The Bullet objects of one component. The world owns them here, keyed by the component's handle; the
// component holds plain views (Rigidbody::body_, shape_; Collider::staticObject_; Joint::constraint_) that the
// world sets and clears with the entry.
struct BodyObjects {
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;             // when the shape is not one child at the origin
    std::vector<std::unique_ptr<btConvexShape>> children;  // by child index
};
struct ColliderObjects {  // a static collider, or a trigger of a body
    std::unique_ptr<btConvexShape> shape;
    std::unique_ptr<btCollisionObject> object;
};
struct JointObjects {
    std::unique_ptr<btJointFeedback> feedback;
    std::unique_ptr<btTypedConstraint> constraint;
};

}  // namespace engine::detail

namespace engine {

struct PhysicsWorld::PairState {
    detail::PairKey key;     // the collider pair
    ObjectId a, b;           // colliders, a < b by key
    Collider* ca = nullptr;  // the same, valid until the first callback of the step
    Collider* cb = nullptr;
    Rigidbody* bodyA = nullptr;
    Rigidbody* bodyB = nullptr;
    // The colliders' and bodies' objects, so an exit still reaches them after a collider went away.
    ObjectId objectA, objectB, bodyObjectA, bodyObjectB;
    bool trigger = false;
    Vec3 impulse{0.0f};     // acting on a
    Vec3 relVel{0.0f};      // b minus a
    bool swapped = false;   // a is the manifold's second object
    const btPersistentManifold* manifold = nullptr;  // valid until the first callback of the step
    size_t firstPoint = 0, pointCount = 0;
};

struct PhysicsWorld::Impl {
    // Pairs of shapes that can never produce a callback or a contact response are dropped in the broadphase.
    struct Filter final : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
        static void Describe(const btCollisionObject* o, Rigidbody*& body, bool& trigger);
    };

    // The world steps its islands on Bullet's task scheduler (Physics::SetThreadCount). Results never depend on
    // the thread count: each island is solved by one solver whose order of rows is fixed, and the parts of the
    // step that would order contacts by which thread found them first (narrow phase, continuous collision) stay
    // on the calling thread.
    class World final : public btDiscreteDynamicsWorldMt {
    public:
        World(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolverPoolMt* pool,
              btConstraintSolver* batched, btCollisionConfiguration* config);
        void SetBatchingSolver(btConstraintSolver* solver) { m_constraintSolverMt = solver; }

    protected:
        void createPredictiveContacts(btScalar dt) override { btDiscreteDynamicsWorld::createPredictiveContacts(dt); }
        void integrateTransforms(btScalar dt) override { btDiscreteDynamicsWorld::integrateTransforms(dt); }
    };
    // Each island gets its joints and touching pairs in the order the sequential manager gives them, so a small
    // island is solved exactly as before. One whose bodies are each static or kinematic lies in no island: the
    // sequential manager leaves it unsolved, Bullet's threaded one would look up island -1.
    class Islands final : public btSimulationIslandManagerMt {
    protected:
        void addManifoldsToIslands(btDispatcher* dispatcher) override;
        void addConstraintsToIslands(btAlignedObjectArray<btTypedConstraint*>& constraints) override;

    private:
        btAlignedObjectArray<btPersistentManifold*> manifolds_;
        btAlignedObjectArray<btTypedConstraint*> constraints_;
    };
    // An island of at least this many bodies, joints and touching pairs (a big machine) goes to the batching
    // solver, one after the other, each spread over the threads; the rest are solved side by side, an island per
    // thread, in the sequential solver's order. Batches hold 50 rows and more, laid out on a grid of the bodies:
    // a smaller island, or a heap of a few dozen bodies, gives too few of them to share. Fixed, so the choice of
    // solver, and with it every result, is the same for any thread count.
    static constexpr int kBatchedBodies = 100;
    static constexpr int kBatchedRows = 400;
    static void DispatchIslands(btAlignedObjectArray<btSimulationIslandManagerMt::Island*>* islands,
                                const btSimulationIslandManagerMt::SolverParams& params);

    // Bullet sets aside, and writes through, room for 4096 touching pairs and their algorithms: 3.6 MB held all
    // game long. Most scenes touch far fewer pairs; past the pools (a big machine lying on the ground, a heap of
    // crates) Bullet takes the rest from the heap.
    static btDefaultCollisionConstructionInfo Pools() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 1024;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
        return info;
    }
    btDefaultCollisionConfiguration config{Pools()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    // Springs, drives and round limits are rows of every solver's own.
    detail::SoftRowSolverMt batchedSolver;
    std::unique_ptr<btConstraintSolverPoolMt> solverPool;  // owns a detail::SoftRowSolver per thread
    World* world = nullptr;                                 // PhysicsWorld::world_
    Filter filter;

    // Every Bullet object of the components in this world.
    std::unordered_map<uint64_t, detail::BodyObjects> bodies;
    std::unordered_map<uint64_t, detail::ColliderObjects> colliders;
    std::unordered_map<uint64_t, detail::JointObjects> joints;

    // Touching pairs of this step and the last, sorted by key; the points of a pair form one run.
    std::vector<PairState> pairs;
    std::vector<ContactPoint> points;
    std::vector<PairState> previous;
    std::vector<std::pair<detail::PairKey, uint32_t>> order;
    std::vector<PairState> gathered;
    enum class EventKind { Enter, Stay, Exit };
    struct Event {
        EventKind kind;
        bool trigger;
        size_t pair;  // into pairs (enter, stay) or previous (exit)
    };
    std::vector<Event> events;
    std::vector<std::pair<Component*, ObjectId>> receivers;
    bool dispatching = false;  // callbacks that step the world do not dispatch again
};

}  // namespace engine
